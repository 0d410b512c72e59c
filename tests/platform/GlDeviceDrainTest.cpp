// The draws that make the caller wait for everything the renderer has
// queued (the device's count of drains), on the OpenGL device headless:
// which reads of drawn storages count, and that passes in any order still
// read what the passes before them drew.
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/GraphicsSystem.h"
#include "tests/support/HeadlessPixelDevice.h"
#include "tests/support/ScreenPassVertex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr std::uint32_t kSide = 16;

// One step of a case: a pass into a target from a source, a copy of a
// source's texels into a target, or a wait for everything queued. Targets
// and sources: 0 the still picture, 1-3 the three targets, 4 a region of
// target 1's storage.
struct Step {
    enum Kind { Pass, Copy, WaitForAll } kind;
    int target;
    int source;
};

class GlDeviceDrains : public ::testing::Test {
protected:
    // A fresh device for each case: the renderer's ring keeps naming what
    // earlier cases drew.
    void Open()
    {
        m_device.reset();
        m_system.reset();
        std::string error;
        ASSERT_TRUE(OpenHeadlessPixelDevice(64, m_system, m_device, error)) << error;
        m_device->SetVertexProgram(9);
        for (std::uint32_t s = 0; s < kTextureStages; ++s) {
            m_device->SetTextureStageState(s, TextureStageState::MinFilter, FilterPoint);
            m_device->SetTextureStageState(s, TextureStageState::MagFilter, FilterPoint);
            m_device->SetTextureStageState(s, TextureStageState::AddressU, AddressClamp);
            m_device->SetTextureStageState(s, TextureStageState::AddressV, AddressClamp);
        }
        std::vector<std::uint32_t> still(kSide * kSide);
        for (std::uint32_t i = 0; i < still.size(); ++i) {
            still[i] = 0xFF000000u | (i * 40503u & 0xFFFFFFu);
        }
        m_textures[0] = m_device->CreateTexture(kSide, kSide, PixelFormat::LinearA8R8G8B8, still.data());
        for (int t = 1; t <= 3; ++t) {
            m_textures[t] = m_device->CreateTexture(kSide, kSide, PixelFormat::LinearA8R8G8B8);
        }
        // A storage of two rectangles: target 1's own, and one beside it.
        m_atlas = m_device->CreateTexture(2 * kSide + 2, kSide, PixelFormat::LinearA8R8G8B8);
        m_textures[1] = m_device->CreateTextureRegion(m_atlas, 0, 0, kSide, kSide);
        m_textures[4] = m_device->CreateTextureRegion(m_atlas, kSide + 2, 0, kSide, kSide);
        for (TextureHandle t : m_textures) {
            ASSERT_NE(t, 0u);
        }
    }

    void Run(const Step& step)
    {
        if (step.kind == Step::WaitForAll) {
            m_device->BlockOnFence(m_device->InsertFence());
            return;
        }
        if (step.kind == Step::Copy) {
            EXPECT_TRUE(m_device->CopyTexels(m_textures[step.source], m_textures[step.target]));
            return;
        }
        const SurfaceHandle surface = m_device->GetTextureSurface(m_textures[step.target]);
        m_device->SetRenderTarget(surface, 0);
        m_device->ReleaseSurface(surface);
        m_device->SetViewport(0, 0, kSide, kSide, 0.0f, 1.0f);
        m_device->SetTexture(0, m_textures[step.source]);
        const float s = static_cast<float>(kSide);
        const ScreenPassVertex quad[4] = {{0, 0, 0, 0}, {s, 0, s, 0}, {s, s, s, s}, {0, s, 0, s}};
        m_device->DrawVertices(PrimitiveType::QuadList, quad, 4, ScreenPassLayout());
    }

    std::vector<std::uint32_t> Read(int texture)
    {
        const SurfaceHandle surface = m_device->GetTextureSurface(m_textures[texture]);
        std::vector<std::uint32_t> pixels;
        EXPECT_TRUE(m_device->ReadColour(surface, pixels));
        m_device->ReleaseSurface(surface);
        return pixels;
    }

    std::unique_ptr<GraphicsSystem> m_system;
    std::unique_ptr<GraphicsDevice> m_device;
    TextureHandle m_atlas = 0;
    TextureHandle m_textures[5] = {};
};

} // namespace

// The software renderer finishes everything queued before a draw that
// samples the storage it draws into, or one that a piece of work in its
// ring still names as a target (finished pieces keep naming theirs until a
// new piece takes their slot, the lowest one finished); with nothing queued
// that finish costs nothing.
// Every pass copies its source, so the last target shows the still
// picture whatever waited.
TEST_F(GlDeviceDrains, ADrawWaitsWhenItSamplesAStorageTheRingStillNamesWhileWorkIsQueued)
{
    using S = Step;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::uint64_t drains;
    };
    const Case cases[] = {
        {"passes that read nothing drawn", {{S::Pass, 1, 0}, {S::Pass, 2, 0}, {S::Pass, 3, 0}}, 0},
        {"a pass reading the pass before", {{S::Pass, 1, 0}, {S::Pass, 2, 1}}, 1},
        {"a pass reading one two back", {{S::Pass, 1, 0}, {S::Pass, 2, 0}, {S::Pass, 3, 1}}, 1},
        {"a chain of three", {{S::Pass, 1, 0}, {S::Pass, 2, 1}, {S::Pass, 3, 2}}, 2},
        // The wait for target 1 finishes target 2's pass too, but that pass's
        // slot still names target 2 (target 3's pass took the first slot):
        // reading it with target 3's pass queued waits again.
        {"one wait finishes all queued before it, not what the ring still names",
         {{S::Pass, 1, 0}, {S::Pass, 2, 0}, {S::Pass, 3, 1}, {S::Pass, 3, 2}},
         2},
        {"reading what was drawn before a fence waited for",
         {{S::Pass, 1, 0}, {S::WaitForAll, 0, 0}, {S::Pass, 2, 1}},
         0},
        {"reading the target, even finished", {{S::Pass, 2, 0}, {S::WaitForAll, 0, 0}, {S::Pass, 2, 2}}, 1},
        {"reading another rectangle of the storage drawn into",
         {{S::Pass, 4, 0}, {S::WaitForAll, 0, 0}, {S::Pass, 1, 4}, {S::Pass, 2, 1}},
         2},
        {"reading a rectangle of a storage drawn since, elsewhere",
         {{S::Pass, 1, 0}, {S::WaitForAll, 0, 0}, {S::Pass, 4, 0}, {S::Pass, 2, 0}, {S::Pass, 3, 1}},
         1},
        // Target 1's pass went into the second slot (target 2's was queued
        // in the first); after the wait the next pass takes the first slot
        // again, so target 1 stays named, and reading it while that pass is
        // queued waits, long after the renderer finished drawing it.
        {"reading what a finished piece still names, with other work queued",
         {{S::Pass, 2, 0}, {S::Pass, 1, 0}, {S::WaitForAll, 0, 0}, {S::Pass, 3, 0}, {S::Pass, 2, 1}},
         1},
        // Drawn alone after a wait, target 1's pass takes the first slot, and
        // the next pass started after it finished takes that slot again.
        {"reading what a piece drew after its slot was taken again",
         {{S::Pass, 1, 0}, {S::WaitForAll, 0, 0}, {S::Pass, 2, 0}, {S::Pass, 3, 1}},
         0},
        // A frame's shape: a view (target 2), a small picture drawn for later
        // (target 1), two passes that each read the one before, then a draw
        // of the small picture. Drawn while the view was queued, the small
        // picture's piece takes the second slot, the waiting passes keep
        // taking the first, and the last draw waits again.
        {"a picture drawn while other work is queued, read after a chain of passes",
         {{S::Pass, 2, 0}, {S::Pass, 1, 0}, {S::Pass, 3, 2}, {S::Pass, 2, 3}, {S::Pass, 3, 1}},
         3},
        // Drawn once everything queued is finished, it takes the first slot,
        // which the chain takes again: the last draw reads it freely.
        {"a picture drawn after a wait, read after a chain of passes",
         {{S::Pass, 2, 0}, {S::WaitForAll, 0, 0}, {S::Pass, 1, 0}, {S::Pass, 3, 2}, {S::Pass, 2, 3}, {S::Pass, 3, 1}},
         1},
        // A copy is made at once, after the renderer has finished what it
        // queued: the copy is no storage the ring names, and passes read
        // it freely, whatever is queued.
        {"passes reading a copy of what was drawn, with work queued",
         {{S::Pass, 1, 0}, {S::Copy, 3, 1}, {S::Pass, 2, 3}, {S::Pass, 1, 3}},
         0},
        {"a copy between two rectangles of one storage",
         {{S::Pass, 4, 0}, {S::Copy, 1, 4}, {S::Pass, 2, 0}, {S::Copy, 3, 1}, {S::Pass, 2, 3}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Open());
        const DeviceCounters before = m_device->Counters();
        for (const Step& step : c.steps) {
            Run(step);
        }
        EXPECT_EQ(m_device->Counters().drains - before.drains, c.drains);
        const Step& last = c.steps.back();
        EXPECT_EQ(Read(last.target), Read(0));
    }
}

// A copy needs a destination of the source's size and format, and a copy
// within one storage rectangles that do not overlap; else nothing is
// copied.
TEST_F(GlDeviceDrains, CopiesBetweenTexturesThatDifferAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const TextureHandle grey = m_device->CreateTexture(kSide, kSide, PixelFormat::LinearL8);
    const TextureHandle wide = m_device->CreateTexture(kSide + 1, kSide, PixelFormat::LinearA8R8G8B8);
    const TextureHandle overlapping = m_device->CreateTextureRegion(m_atlas, 1, 0, kSide, kSide);
    ASSERT_NE(grey, 0u);
    ASSERT_NE(wide, 0u);
    ASSERT_NE(overlapping, 0u);
    Run({Step::Pass, 1, 0});
    const std::vector<std::uint32_t> before = Read(1);
    ASSERT_EQ(before, Read(0));
    struct Case {
        const char* name;
        TextureHandle source;
        TextureHandle destination;
    };
    const Case cases[] = {
        {"another format", grey, m_textures[1]},
        {"another size", wide, m_textures[1]},
        {"an overlapping rectangle of the same storage", overlapping, m_textures[1]},
        {"itself", m_textures[1], m_textures[1]},
        {"an unknown source", 9999, m_textures[1]},
        {"no source", 0, m_textures[1]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(m_device->CopyTexels(c.source, c.destination));
        EXPECT_EQ(Read(1), before);
    }
    EXPECT_FALSE(m_device->CopyTexels(m_textures[1], 9999));
}
