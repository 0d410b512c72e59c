/*
 * A graphics system whose devices log their calls instead of drawing; its mode list comes from
 * FixedDisplayModes, and CreateDevice does not hold a requested size to that list.
 */
#pragma once

#include "platform/graphics/GraphicsSystem.h"

namespace platform {

// The fixed console modes and recording devices.
class RecordingGraphicsSystem final : public GraphicsSystem {
public:
    std::string GetAdapterDescription() override { return "recording device"; }
    std::vector<DisplayModeDesc> GetDisplayModes() override { return FixedDisplayModes(); }
    std::unique_ptr<GraphicsDevice> CreateDevice(const PresentParameters& parameters, std::string& error) override;
    const char* GetBackendName() const override { return "recording"; }
};

} // namespace platform
