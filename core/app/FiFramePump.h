#pragma once

// Keeps frames going from inside a load that takes longer than a frame: the
// loader pumps, begins a frame, draws its progress and ends the frame, on
// the program's one thread.
class FiFramePump {
public:
    virtual ~FiFramePump() = default;
    // One frame's pumping (window, clocks, services, the race wiring); false
    // when the program is to end.
    virtual bool PumpFrame() = 0;
    // Begins drawing a frame; false: draw nothing this frame.
    virtual bool BeginFrame() = 0;
    virtual void EndFrame() = 0;
};
