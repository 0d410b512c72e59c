/*
 * Holds the device interface's one out-of-line definition.
 */
#include "platform/graphics/GraphicsDevice.h"

namespace platform {

// Deleting through this base runs the derived destructor first.
GraphicsDevice::~GraphicsDevice() = default;

} // namespace platform
