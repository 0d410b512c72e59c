/*
 * Plays queued movies one at a time. Requests enter the ring through Push and leave it oldest
 * first in Update, which opens them on the device. When the playing movie reports its end, playing
 * drops to 0 and the movie object stays until the next Update, a flush or Stop destroys it.
 */
#include "gui/qcGUIVideoQueue.h"

#include "services/device/TcDeviceHolder.h"
#include "services/movie/FiMovie.h"
#include "services/movie/FiMovieDevice.h"

qcGUIVideoQueue::qcGUIVideoQueue()
{
    device = CreateMovieDevice(kMovieModule);
    if (device != nullptr) {
        m_ownsDevice = true;
        device->Init();
    }
}

qcGUIVideoQueue::qcGUIVideoQueue(FiMovieDevice* given) : device(given) {}

qcGUIVideoQueue::~qcGUIVideoQueue()
{
    // The movie goes before the device that opened it is shut down.
    EndMovie();
    if (m_ownsDevice) {
        device->Shutdown();
        DestroyDevice(device, kMovieModule);
    }
}

void qcGUIVideoQueue::EndMovie()
{
    if (movie != nullptr) {
        movie->Destroy();
        movie = nullptr;
    }
    playing = 0;
    playing_name = FcString();
}

void qcGUIVideoQueue::Push(const qsVideoRequest& request)
{
    requests[write] = request;
    write += 1;
    if (write == capacity) {
        write = 0;
    }
    // With the ring full, count stays and write moves on, which drops the oldest: at write 2 the
    // new request takes slot 2 and Oldest becomes slot 3.
    if (count != capacity) {
        count += 1;
    }
}

bool qcGUIVideoQueue::Enqueue(bool flush, const FcString& name, u8 openFlag, u8 interruptible)
{
    if (!flush && count >= capacity) {
        return false;
    }
    if (flush) {
        // A movie that may not be interrupted plays on; the flush then drops only the waiting
        // requests.
        if (movie_interruptible != 0 || playing == 0) {
            EndMovie();
        }
        count = 0;
    }
    qsVideoRequest request;
    request.name = name;
    request.open_flag = openFlag;
    request.interruptible = interruptible;
    Push(request);
    return true;
}

void qcGUIVideoQueue::Update(float dt)
{
    if (playing == 0 && movie != nullptr) {
        EndMovie();
    } else if (movie != nullptr) {
        playing = movie->Update(dt) ? 1 : 0;
    } else if (count == 0) {
        playing = 0;
    } else {
        // A film that cannot be opened (or any, without a device) is passed
        // over: the next request is tried in the same step.
        while (movie == nullptr && count != 0) {
            const qsVideoRequest& next = Oldest();
            movie = device != nullptr ? device->OpenMovie(next.name, next.open_flag != 0) : nullptr;
            movie_interruptible = next.interruptible;
            playing_name = next.name;
            count -= 1;
        }
        playing = movie != nullptr ? 1 : 0;
        if (movie == nullptr) {
            playing_name = FcString();
        }
    }
}

bool qcGUIVideoQueue::Stop()
{
    if (movie != nullptr && (movie_interruptible != 0 || playing == 0)) {
        EndMovie();
    }
    return playing == 0;
}
