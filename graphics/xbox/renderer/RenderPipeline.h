#pragma once

// What the device asks of each of the render list's pipelines: made ready
// when the device opens, its surfaces and textures released when it closes.
class RenderPipeline {
public:
    bool Init()
    {
        m_ready = true;
        return true;
    }
    void Release() { m_ready = false; }
    bool IsReady() const { return m_ready; }

private:
    bool m_ready = false;
};
