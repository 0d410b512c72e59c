#include "graphics/xbox/particles/fcParticleBillboardRenderableXbox.h"

#include "graphics/particles/FsBillboardSettings.h"
#include "graphics/xbox/device/fcTextureXbox.h"

FC_DEFINE_CLASS(fcParticleBillboardRenderableXbox, fiParticleRenderableXbox, GetGraphicsDeviceXboxModule) {}

FiClass* fcParticleBillboardRenderableXbox::GetSettingsClass() const
{
    return FsBillboardSettings::GetStaticClass();
}
