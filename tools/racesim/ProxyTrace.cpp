/*
 * Drives client-side blade proxies with the race's keyframes and writes where they show each blade
 * beside where the server last put it. Open comes first; Initialise and Receive add missing
 * proxies and hand them their states, Frame moves them and writes the rows, and Close commits the
 * file. The steps that run proxies share one saved copy of the random generator, so their guards
 * must not be nested.
 */
#include "tools/racesim/ProxyTrace.h"

#include "blades/qcBladeProxy.h"
#include "core/random/FcRandomGenerator.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcVelocityNode.h"
#include "sim/state/qsServerKeyframe.h"
#include "track/qcClientTrack.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace {

// Keeps the shared generator's state for the scope's length.
class GeneratorKept {
public:
    // A null saved generator makes the guard do nothing at both ends, which covers keyframes that
    // arrive without a completed Open.
    explicit GeneratorKept(FcRandomGenerator* saved) : m_saved(saved)
    {
        if (m_saved != nullptr) {
            m_saved->CopyStateFrom(FcRandomGenerator::Shared());
        }
    }
    ~GeneratorKept()
    {
        if (m_saved != nullptr) {
            FcRandomGenerator::Shared().CopyStateFrom(*m_saved);
        }
    }
    GeneratorKept(const GeneratorKept&) = delete;
    GeneratorKept& operator=(const GeneratorKept&) = delete;

private:
    FcRandomGenerator* m_saved;
};

} // namespace

// Closing here commits a trace the caller did not close, though its result is then lost. The
// pointers in m_proxies are not deleted one by one, because the track takes them along.
ProxyTrace::~ProxyTrace()
{
    Close();
    if (m_track != nullptr) {
        m_track->Destroy();  // with its proxies
    }
    delete m_newest;
    delete m_saved;
}

// A failure may leave some members allocated; the destructor frees them. A header that cannot be
// written does not fail Open: it is remembered in m_failed and told by Close.
bool ProxyTrace::Open(const std::string& path, FcString& error)
{
    if (!m_file.Open(path)) {
        error = FcString(path.c_str()) + ": " + std::strerror(m_file.GetError());
        return false;
    }
    m_track = qcClientTrack::Create();
    m_newest = new (std::nothrow) qsServerKeyframe();
    m_saved = new (std::nothrow) FcRandomGenerator();
    if (m_track == nullptr || m_newest == nullptr || m_saved == nullptr) {
        error = "out of memory for the proxy trace";
        return false;
    }
    m_track->p_scene = FcSceneNode::Create();
    m_failed = !m_file.Print("frame,time,blade,shown_x,shown_y,shown_z,server_x,server_y,server_z,server_time\n");
    return true;
}

// Only adds proxies, up to the eight that m_proxies holds: with three present and a count of five
// it makes numbers 3 and 4. A proxy's index is also its blade's index in the keyframe. When one
// cannot be made, the next keyframe tries again.
void ProxyTrace::EnsureProxies(u32 count)
{
    while (m_count < count && m_count < 8 && m_track != nullptr) {
        qcBladeProxy* proxy = qcBladeProxy::Create();
        if (proxy == nullptr) {
            return;
        }
        proxy->prediction = true;
        proxy->player_index = static_cast<u8>(m_count);
        proxy->p_avatar = FcVelocityNode::Create();
        m_track->AddProxy(proxy);
        m_proxies[m_count++] = proxy;
    }
}

void ProxyTrace::Initialise(const qsServerKeyframe& keyframe)
{
    GeneratorKept kept(m_saved);
    EnsureProxies(keyframe.blade_count);
    for (u32 i = 0; i < m_count && i < keyframe.blade_count; ++i) {
        m_proxies[i]->ResetToState(keyframe.blades[i], keyframe.server_time);
    }
    if (m_newest != nullptr) {
        *m_newest = keyframe;
    }
}

void ProxyTrace::Receive(const qsServerKeyframe& keyframe)
{
    GeneratorKept kept(m_saved);
    EnsureProxies(keyframe.blade_count);
    for (u32 i = 0; i < m_count && i < keyframe.blade_count; ++i) {
        m_proxies[i]->ReceiveState(keyframe.blades[i], keyframe.server_time);
    }
    if (m_newest != nullptr) {
        *m_newest = keyframe;
    }
}

// Before the first keyframe there are no proxies, so no rows are written, yet the frame number
// still advances. All rows of one call share that number.
void ProxyTrace::Frame(double time, float dt)
{
    if (!m_file.IsOpen() || m_track == nullptr || m_newest == nullptr) {
        return;
    }
    GeneratorKept kept(m_saved);
    m_track->Update(dt);
    for (u32 i = 0; i < m_count && i < m_newest->blade_count; ++i) {
        const FcVector& shown = *m_proxies[i]->GetPosition();
        const FcVector& server = m_newest->blades[i].position;
        if (!m_file.Print("%llu,%.6f,%u,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.6f\n",
                           static_cast<unsigned long long>(m_frame), time, i, static_cast<double>(shown.x),
                           static_cast<double>(shown.y), static_cast<double>(shown.z), static_cast<double>(server.x),
                           static_cast<double>(server.y), static_cast<double>(server.z),
                           static_cast<double>(m_newest->server_time))) {
            m_failed = true;
        }
    }
    ++m_frame;
}

bool ProxyTrace::Close()
{
    if (!m_file.IsOpen()) {
        return !m_failed;
    }
    // Commit stands first so that it is called even when an earlier write failed; either failure
    // makes the result false.
    m_failed = !m_file.Commit() || m_failed;
    return !m_failed;
}
