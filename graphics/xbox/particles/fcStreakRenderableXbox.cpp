#include "graphics/xbox/particles/fcStreakRenderableXbox.h"

#include "graphics/particles/FsStreakSettings.h"
#include "graphics/xbox/device/fcTextureXbox.h"

FC_DEFINE_CLASS(fcStreakRenderableXbox, fiParticleRenderableXbox, GetGraphicsDeviceXboxModule) {}

FiClass* fcStreakRenderableXbox::GetSettingsClass() const
{
    return FsStreakSettings::GetStaticClass();
}
