#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

class FiMovie;
class FiMovieDevice;

// One pending movie: its name under the movie folder without extension, the
// decoder choice handed to the device, and whether a flush or Stop may end
// it early.
struct qsVideoRequest {
    FcString name;
    u8 open_flag = 0;
    u8 interruptible = 0;
};

// Serialises the menus' full-screen movies: screens queue names, the GUI
// advances the queue once a frame, opening the oldest request when nothing
// plays, and draws the playing movie's frame. A ring of five requests.
class qcGUIVideoQueue {
public:
    static constexpr u32 kCapacity = 5;
    static constexpr const char* kMovieModule = "FMovieDeviceXbox";

    // Makes the movie device of kMovieModule (kept and destroyed with the
    // queue); the queue works without one.
    qcGUIVideoQueue();
    // Over a device the caller keeps (null: none).
    explicit qcGUIVideoQueue(FiMovieDevice* device);
    ~qcGUIVideoQueue();
    qcGUIVideoQueue(const qcGUIVideoQueue&) = delete;
    qcGUIVideoQueue& operator=(const qcGUIVideoQueue&) = delete;

    // flush: the playing movie ends when it may be interrupted (or has
    // ended) and the pending requests are dropped; then the request is
    // pushed. Without flush a full queue refuses (false) rather than lose its
    // oldest request.
    bool Enqueue(bool flush, const FcString& name, u8 openFlag, u8 interruptible);
    // Appends without a check: with five pending the oldest is overwritten.
    void Push(const qsVideoRequest& request);
    // Once a frame: ends a finished movie, advances the playing one, or opens
    // the oldest request that opens (in that order, one step a frame).
    void Update(float dt);
    // Ends the movie when it may be interrupted or has ended; true when
    // nothing plays afterwards. Pending requests stay.
    bool Stop();
    // Idle: no request, no movie, nothing playing.
    bool IsIdle() const { return count == 0 && movie == nullptr && playing == 0; }
    // The oldest pending request (count must not be 0).
    const qsVideoRequest& Oldest() const { return requests[(write + capacity - count) % capacity]; }

    u32 count = 0;
    u32 capacity = kCapacity;
    u32 write = 0;
    qsVideoRequest requests[kCapacity];
    FiMovie* movie = nullptr;
    FiMovieDevice* device = nullptr;
    u8 playing = 0;
    u8 movie_interruptible = 0;
    // The name of the film opened last while it plays (empty: none).
    FcString playing_name;

private:
    void EndMovie();

    bool m_ownsDevice = false;
};
