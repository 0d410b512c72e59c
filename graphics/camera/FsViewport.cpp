/*
 * Resets a viewport from its member initialisers, which hold the defaults.
 */
#include "graphics/camera/FsViewport.h"

void FsViewport::SetDefaults(FsViewport& viewport)
{
    viewport = FsViewport{};
}
