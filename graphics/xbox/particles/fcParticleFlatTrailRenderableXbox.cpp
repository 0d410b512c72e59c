#include "graphics/xbox/particles/fcParticleFlatTrailRenderableXbox.h"

#include "graphics/particles/FsFlatTrailSettings.h"
#include "graphics/xbox/device/fcTextureXbox.h"

FC_DEFINE_CLASS(fcParticleFlatTrailRenderableXbox, fiParticleRenderableXbox, GetGraphicsDeviceXboxModule) {}

FiClass* fcParticleFlatTrailRenderableXbox::GetSettingsClass() const
{
    return FsFlatTrailSettings::GetStaticClass();
}
