#pragma once

// The generated oval on the client with blades on its grid, drawn through
// the client track's Render into a console render list: what the race
// picture test and the benchmark share.
#include "blades/qcBladeProxy.h"
#include "core/time/FcFrameClock.h"

#include <string>
#include <vector>

class FiGraphicsDevice;
class fcRenderListXbox;
class qcClientTrack;
class qcServerTrack;

class tRaceScene {
public:
    // Loads the oval (client and server parts, its render list and sky
    // dome), the shared engine resources and blade proxies on the first grid
    // places, with their hulls. The content volume must be mounted. Ok() says whether all
    // of it loaded; Error() why not.
    // device becomes the application's graphics device meanwhile (the
    // cones and trails make their renderables through it).
    tRaceScene(u32 blades, FiGraphicsDevice* device);
    ~tRaceScene();
    tRaceScene(const tRaceScene&) = delete;
    tRaceScene& operator=(const tRaceScene&) = delete;

    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

    // Moves every blade forward along its grid heading at the speed with
    // the throttle and rpm given, as keyframes of a server in this program,
    // and runs the client track's frame.
    void Step(float dt, float speed, float throttle, float rpm);
    // The camera behind the first blade, a little above it.
    FsCameraFrame ChaseCamera() const;

    qcClientTrack* track = nullptr;
    qcServerTrack* server = nullptr;
    fcRenderListXbox* list = nullptr;
    std::vector<qcBladeProxy*> proxies;
    std::vector<qsBladeState> states;
    float clock = 0.0f;

private:
    std::string m_error;
    FiGraphicsDevice* m_previousDevice = nullptr;
    FcFrameClock m_clock;
};
