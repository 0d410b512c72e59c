// The renderer's queued work as the device follows it: barriers, the ring of
// pieces of work, flushes, visibility tests and fences.
#include "platform/opengl/GlDevice.h"

#include <algorithm>

namespace platform {

bool GlDevice::NeedsBarrier(const Rect& write, std::span<const Rect> reads, bool selfRead) const
{
    if (!m_hasBarrier || m_copyReadTargets) {
        return false;
    }
    if (selfRead) {
        return true;
    }
    for (const Rect& r : m_sceneReads) {
        if (r.Overlaps(write)) {
            return true;
        }
    }
    for (const Rect& w : m_sceneWrites) {
        for (const Rect& r : reads) {
            if (w.Overlaps(r)) {
                return true;
            }
        }
    }
    return false;
}

void GlDevice::NoteAccess(const Rect& write, std::span<const Rect> reads)
{
    if (!m_hasBarrier || m_copyReadTargets) {
        return;
    }
    if (write.w > 0 && write.h > 0) {
        m_sceneWrites.push_back(write);
    }
    m_sceneReads.insert(m_sceneReads.end(), reads.begin(), reads.end());
}

void GlDevice::NoteDrain(std::uint32_t targetStorage, bool barrier)
{
    // Mesa's llvmpipe keeps each piece of work (scene) in a ring after it
    // has finished it, still naming its target storages, until it starts a
    // new piece in that slot; it starts each piece in the lowest slot whose
    // work is finished. When a draw binds its textures it finishes
    // everything queued if one of them is the bound framebuffer's, or is
    // named as a target by any piece of the ring, finished or not; a texture
    // barrier finishes everything too. Nothing else waits: a change of
    // target, a flush or a fence. So a storage drawn into makes its sampler
    // wait until a later piece has taken its slot, however long ago the
    // renderer finished it; a finish with nothing queued costs nothing.
    bool drains = barrier;
    bool finishes = barrier;
    for (std::uint32_t s = 0; s < kTextureStages; ++s) {
        const std::uint32_t storage = Resolve(m_stageTextures[s]);
        if (storage == 0 || ((m_sampledStages >> s) & 1u) == 0) {
            continue;
        }
        if (storage == targetStorage || storage == m_boundDepth) {
            drains = finishes = true;
        } else if (Named(storage)) {
            finishes = true;
            drains = drains || AnyQueued();
        }
    }
    if (finishes) {
        FinishPieces(m_piecesStarted);
    }
    if (drains) {
        ++m_counters.drains;
    }
    OpenPiece();
}

void GlDevice::OpenPiece()
{
    if (m_openPiece != kNoPiece) {
        return;
    }
    // The renderer is taken to have caught up with all but the last piece
    // handed over to it: which pieces it has finished depends on its
    // threads, and the count must not.
    std::uint64_t last = 0;
    for (const Piece& piece : m_ring) {
        if (piece.queued) {
            last = std::max(last, piece.order);
        }
    }
    for (Piece& piece : m_ring) {
        piece.queued = piece.queued && piece.order == last;
    }
    std::size_t slot = 0;
    while (slot < m_ring.size() && m_ring[slot].queued) {
        ++slot;
    }
    if (slot == m_ring.size()) {
        if (m_ring.size() < kRingSlots) {
            m_ring.emplace_back();
        } else {
            slot = 0;
            FinishPieces(m_ring[0].order);
        }
    }
    m_ring[slot] = Piece{m_boundColour, m_boundDepth, ++m_piecesStarted, true};
    m_openPiece = slot;
}

void GlDevice::FinishPieces(std::uint64_t upTo)
{
    for (Piece& piece : m_ring) {
        if (piece.order <= upTo) {
            piece.queued = false;
        }
    }
    if (m_openPiece != kNoPiece && m_ring[m_openPiece].order <= upTo) {
        m_openPiece = kNoPiece;
    }
}

bool GlDevice::Named(std::uint32_t storage) const
{
    if (storage == 0) {
        return false;
    }
    for (const Piece& piece : m_ring) {
        if (piece.colour == storage || piece.depth == storage) {
            return true;
        }
    }
    return false;
}

bool GlDevice::AnyQueued() const
{
    for (const Piece& piece : m_ring) {
        if (piece.queued) {
            return true;
        }
    }
    return false;
}

void GlDevice::Barrier()
{
    glTextureBarrier();
    FinishPieces(m_piecesStarted);
    ++m_counters.scenes;
    m_sceneWrites.clear();
    m_sceneReads.clear();
}

void GlDevice::KickOff()
{
    glFlush();
    ClosePiece();
    ++m_counters.flushes;
}

void GlDevice::BeginVisibilityTest(std::uint32_t index)
{
    if (m_queryRunning) {
        EndVisibilityTest();
    }
    GLuint& query = m_queries[index];
    if (query == 0) {
        glGenQueries(1, &query);
    }
    glBeginQuery(GL_SAMPLES_PASSED, query);
    m_queryRunning = true;
    m_queryFrames[index] = m_presents;
}

void GlDevice::EndVisibilityTest()
{
    if (m_queryRunning) {
        glEndQuery(GL_SAMPLES_PASSED);
        m_queryRunning = false;
    }
}

bool GlDevice::GetVisibilityTestResult(std::uint32_t index, std::uint32_t& pixels)
{
    const auto it = m_queries.find(index);
    if (it == m_queries.end() || it->second == 0) {
        return false;
    }
    // A test of an earlier frame is answered, waiting if the renderer has
    // not got to it yet: its frame has been handed over whole, so the wait
    // is short. A test of this frame is never answered, even when the
    // renderer has finished it: whether it had would depend on the
    // renderer's threads, so one run would draw its flares differently from
    // the next (and asking would hand the renderer the frame so far).
    const auto frame = m_queryFrames.find(index);
    const bool earlierFrame = frame != m_queryFrames.end() && frame->second < m_presents;
    if (!earlierFrame) {
        return false;
    }
    ++m_counters.waits;
    GLuint samples = 0;
    glGetQueryObjectuiv(it->second, GL_QUERY_RESULT, &samples);
    pixels = samples;
    return true;
}

std::uint32_t GlDevice::InsertFence()
{
    const std::uint32_t fence = m_nextFence++;
    m_fences[fence] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    ClosePiece();
    m_fencePieces[fence] = m_piecesStarted;
    ++m_counters.flushes;
    return fence;
}

bool GlDevice::IsFencePending(std::uint32_t fence)
{
    auto it = m_fences.find(fence);
    if (it == m_fences.end()) {
        return false;
    }
    GLint status = GL_SIGNALED;
    glGetSynciv(it->second, GL_SYNC_STATUS, 1, nullptr, &status);
    if (status == GL_SIGNALED) {
        FinishPieces(m_fencePieces[fence]);
        m_fencePieces.erase(fence);
        glDeleteSync(it->second);
        m_fences.erase(it);
        return false;
    }
    return true;
}

void GlDevice::BlockOnFence(std::uint32_t fence)
{
    auto it = m_fences.find(fence);
    if (it == m_fences.end()) {
        return;
    }
    while (glClientWaitSync(it->second, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull) == GL_TIMEOUT_EXPIRED) {
    }
    ++m_counters.waits;
    // What was queued before the fence is finished; what came after it may
    // not be.
    FinishPieces(m_fencePieces[fence]);
    m_fencePieces.erase(fence);
    glDeleteSync(it->second);
    m_fences.erase(it);
}

} // namespace platform
