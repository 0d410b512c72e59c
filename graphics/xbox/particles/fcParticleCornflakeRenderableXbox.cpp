#include "graphics/xbox/particles/fcParticleCornflakeRenderableXbox.h"

#include "graphics/particles/FsCornflakeSettings.h"
#include "graphics/xbox/device/fcTextureXbox.h"

FC_DEFINE_CLASS(fcParticleCornflakeRenderableXbox, fiParticleRenderableXbox, GetGraphicsDeviceXboxModule) {}

FiClass* fcParticleCornflakeRenderableXbox::GetSettingsClass() const
{
    return FsCornflakeSettings::GetStaticClass();
}
