// When does the software renderer make the calling thread wait? Each case
// queues small pieces of work like the end of 3D's passes (160 x 120
// targets of a 640 x 480 device, headless), then times one call on the
// calling thread: `probe_ms` is that call's wall time, `probe_cpu_ms` the
// calling thread's processor time in it (a wait shows as wall time without
// processor time). The whole iteration is the benchmark's time.
//
// The device binds a draw's textures when it draws, so a wait for a
// sampled texture lands in the draw, never in SetTexture.
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/GraphicsSystem.h"
#include "tests/support/ScreenPassVertex.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;
constexpr std::uint32_t kPass = 160; // a quarter target's width
constexpr std::uint32_t kPassHeight = 120;
constexpr std::uint32_t kTargets = 8;

double ThreadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double WallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class Probe {
public:
    bool Open(std::string& error)
    {
        m_system = GraphicsSystem::Create("headless", error);
        if (m_system == nullptr) {
            return false;
        }
        PresentParameters p;
        p.width = kWidth;
        p.height = kHeight;
        p.auto_depth_stencil = true;
        m_device = m_system->CreateDevice(p, error);
        if (m_device == nullptr) {
            return false;
        }
        std::vector<std::uint32_t> texels(kPass * kPassHeight);
        for (std::size_t i = 0; i < texels.size(); ++i) {
            texels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u);
        }
        m_still = m_device->CreateTexture(kPass, kPassHeight, PixelFormat::LinearA8R8G8B8, texels.data());
        for (TextureHandle& t : m_targets) {
            t = m_device->CreateTexture(kPass, kPassHeight, PixelFormat::LinearA8R8G8B8);
            if (t == 0) {
                error = "a target could not be made";
                return false;
            }
        }
        m_device->SetVertexProgram(9);
        m_device->SetScreenSpaceOffset(-0.5f, -0.5f);
        m_device->SetRenderState(RenderState::DepthEnable, 0);
        for (std::uint32_t s = 0; s < kTextureStages; ++s) {
            m_device->SetTextureStageState(s, TextureStageState::AddressU, AddressClamp);
            m_device->SetTextureStageState(s, TextureStageState::AddressV, AddressClamp);
        }
        return true;
    }

    GraphicsDevice& Device() { return *m_device; }
    TextureHandle Target(std::uint32_t i) const { return m_targets[i]; }
    TextureHandle Still() const { return m_still; }

    void SetTarget(TextureHandle texture)
    {
        const SurfaceHandle surface = m_device->GetTextureSurface(texture);
        m_device->SetRenderTarget(surface, 0);
        m_device->ReleaseSurface(surface);
        m_device->SetViewport(0, 0, kPass, kPassHeight, 0.0f, 1.0f);
    }

    // One pass over the bound target (or its top left corner, side x side
    // pixels), reading source.
    void Pass(TextureHandle source, std::uint32_t side = 0)
    {
        for (std::uint32_t s = 0; s < kTextureStages; ++s) {
            m_device->SetTexture(s, s == 0 ? source : 0);
        }
        const float w = static_cast<float>(side != 0 ? side : kPass);
        const float h = static_cast<float>(side != 0 ? side : kPassHeight);
        const ScreenPassVertex quad[4] = {{0, 0, 0, 0}, {w, 0, 1, 0}, {w, h, 1, 1}, {0, h, 0, 1}};
        m_device->DrawVertices(PrimitiveType::QuadList, quad, 4, ScreenPassLayout());
    }

    // Everything queued done, and the back buffer bound.
    void Settle()
    {
        m_device->SetRenderTarget(m_device->GetBackBuffer(), m_device->GetDepthBuffer());
        m_device->SetTexture(0, 0);
        m_device->BlockOnFence(m_device->InsertFence());
    }

private:
    std::unique_ptr<GraphicsSystem> m_system;
    std::unique_ptr<GraphicsDevice> m_device;
    TextureHandle m_still = 0;
    TextureHandle m_targets[kTargets] = {};
};

// Runs set-up, then times probe, each iteration; the renderer is idle at
// each iteration's start.
template <typename SetUp, typename Timed>
void RunProbe(benchmark::State& state, SetUp setUp, Timed timed)
{
    Probe probe;
    std::string error;
    if (!probe.Open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    double wall = 0.0;
    double cpu = 0.0;
    for (auto _ : state) {
        setUp(probe);
        const double w0 = WallMs();
        const double c0 = ThreadMs();
        timed(probe);
        cpu += ThreadMs() - c0;
        wall += WallMs() - w0;
        probe.Settle();
    }
    const double n = state.iterations() != 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["probe_ms"] = wall / n;
    state.counters["probe_cpu_ms"] = cpu / n;
}

// Target 0 bound and drawn: its piece of work is open.
void DrawZero(Probe& p)
{
    p.SetTarget(p.Target(0));
    p.Pass(p.Still());
}

// Target 0 drawn, then target 1 bound: target 0's piece of work is handed
// to the renderer and target 1 is the open one.
void DrawZeroOpenOne(Probe& p)
{
    DrawZero(p);
    p.SetTarget(p.Target(1));
}

// The reference: a pass that reads nothing pending, after a change of
// target that handed work over.
void IndependentPass(benchmark::State& state)
{
    RunProbe(state, DrawZeroOpenOne, [](Probe& p) { p.Pass(p.Still()); });
}

// Reading what the piece of work just handed over wrote.
void SampleJustHandedOver(benchmark::State& state)
{
    RunProbe(state, DrawZeroOpenOne, [](Probe& p) { p.Pass(p.Target(0)); });
}

// Reading what a piece of work two changes back wrote.
void SampleTwoBack(benchmark::State& state)
{
    RunProbe(
        state,
        [](Probe& p) {
            DrawZeroOpenOne(p);
            p.Pass(p.Still());
            p.SetTarget(p.Target(2));
        },
        [](Probe& p) { p.Pass(p.Target(0)); });
}

// Reading what a finished piece of work wrote (waited for by a fence).
void SampleFinishedFenced(benchmark::State& state)
{
    RunProbe(
        state,
        [](Probe& p) {
            DrawZeroOpenOne(p);
            p.Device().BlockOnFence(p.Device().InsertFence());
        },
        [](Probe& p) { p.Pass(p.Target(0)); });
}

// Reading what a piece of work that has had time to finish wrote, with
// other work queued behind it (does a finished piece still count?).
void SampleFinishedThenQueued(benchmark::State& state)
{
    RunProbe(
        state,
        [](Probe& p) {
            DrawZeroOpenOne(p);
            p.Device().KickOff();
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            p.Pass(p.Still());
            p.SetTarget(p.Target(2));
            p.Pass(p.Still());
            p.SetTarget(p.Target(3));
        },
        [](Probe& p) { p.Pass(p.Target(0)); });
}

// Reading a texture that nothing pending writes, while other work is
// queued: does the wait depend on the texture or on the queue?
void SampleUnrelatedWhileQueued(benchmark::State& state)
{
    RunProbe(
        state,
        [](Probe& p) {
            DrawZeroOpenOne(p);
            p.Pass(p.Target(0));
            p.SetTarget(p.Target(2));
        },
        [](Probe& p) { p.Pass(p.Target(3)); });
}

// Reading the open target itself (a self-read: the device puts a barrier
// before it).
void SampleOpenTarget(benchmark::State& state)
{
    RunProbe(
        state,
        [](Probe& p) {
            DrawZeroOpenOne(p);
            p.Pass(p.Still());
        },
        [](Probe& p) { p.Pass(p.Target(1)); });
}

// A change of target alone.
void TargetChange(benchmark::State& state)
{
    RunProbe(state, DrawZero, [](Probe& p) { p.SetTarget(p.Target(1)); });
}

void Flush(benchmark::State& state)
{
    RunProbe(state, DrawZero, [](Probe& p) { p.Device().KickOff(); });
}

void Fence(benchmark::State& state)
{
    RunProbe(state, DrawZero, [](Probe& p) { p.Device().InsertFence(); });
}

// A fence waited for at once: one whole round trip through the renderer.
void FenceWaited(benchmark::State& state)
{
    RunProbe(state, DrawZero, [](Probe& p) { p.Device().BlockOnFence(p.Device().InsertFence()); });
}

// The round trip for a pass of side x side pixels (reading one texture),
// from a few pixels to a quarter target's 160 x 120 (side 0): what a
// piece of work costs besides its pixels.
void RoundTrip(benchmark::State& state)
{
    const auto side = static_cast<std::uint32_t>(state.range(0));
    RunProbe(
        state,
        [side](Probe& p) {
            p.SetTarget(p.Target(0));
            p.Pass(p.Still(), side);
        },
        [](Probe& p) { p.Device().BlockOnFence(p.Device().InsertFence()); });
}

// Independent passes into n targets in turn, none reading another: does
// the number of pieces of work queued at once ever make the caller wait?
void PiecesInFlight(benchmark::State& state)
{
    const auto n = static_cast<std::uint32_t>(state.range(0));
    RunProbe(
        state, [](Probe&) {},
        [n](Probe& p) {
            for (std::uint32_t i = 0; i < n; ++i) {
                p.SetTarget(p.Target(i));
                p.Pass(p.Still());
            }
            p.SetTarget(p.Target(0));
        });
}

// The same passes, each reading the one before it: what the waits add to
// the pieces of work themselves (compare the iteration times).
void ChainInFlight(benchmark::State& state)
{
    const auto n = static_cast<std::uint32_t>(state.range(0));
    RunProbe(
        state, [](Probe&) {},
        [n](Probe& p) {
            for (std::uint32_t i = 0; i < n; ++i) {
                p.SetTarget(p.Target(i));
                p.Pass(i == 0 ? p.Still() : p.Target(i - 1));
            }
            p.SetTarget(p.Target(0));
        });
}

// The same round trip with nothing queued.
void FenceWaitedIdle(benchmark::State& state)
{
    RunProbe(
        state, [](Probe&) {}, [](Probe& p) { p.Device().BlockOnFence(p.Device().InsertFence()); });
}

} // namespace

BENCHMARK(IndependentPass)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SampleJustHandedOver)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SampleTwoBack)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SampleFinishedFenced)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SampleFinishedThenQueued)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SampleUnrelatedWhileQueued)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SampleOpenTarget)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(TargetChange)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Flush)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Fence)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(FenceWaited)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(RoundTrip)->Arg(4)->Arg(32)->Arg(64)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PiecesInFlight)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(ChainInFlight)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(FenceWaitedIdle)->Unit(benchmark::kMicrosecond)->UseRealTime();
