#include "graphics/xbox/particles/fcParticleTrailRenderableXbox.h"

#include "graphics/particles/FsTrailSettings.h"
#include "graphics/xbox/device/fcTextureXbox.h"

FC_DEFINE_CLASS(fcParticleTrailRenderableXbox, fiParticleRenderableXbox, GetGraphicsDeviceXboxModule) {}

FiClass* fcParticleTrailRenderableXbox::GetSettingsClass() const
{
    return FsTrailSettings::GetStaticClass();
}
