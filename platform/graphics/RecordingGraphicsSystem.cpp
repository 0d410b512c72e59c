/*
 * Makes recording devices for a caller's display parameters; a width or height of zero gives null
 * and a message in error, while a successful call leaves error as it was.
 */
#include "platform/graphics/RecordingGraphicsSystem.h"

#include "platform/graphics/RecordingDevice.h"

namespace platform {

std::unique_ptr<GraphicsDevice> RecordingGraphicsSystem::CreateDevice(const PresentParameters& parameters,
                                                                      std::string& error)
{
    if (parameters.width == 0 || parameters.height == 0) {
        error = "the display size " + std::to_string(parameters.width) + " x " + std::to_string(parameters.height) +
                " cannot be made";
        return nullptr;
    }
    return std::make_unique<RecordingDevice>(parameters);
}

} // namespace platform
