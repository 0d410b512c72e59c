#pragma once

// Fixtures of the blade tests: a physics model of the test's own, a scripted
// controller standing in for the AI driver, and blades made and loaded the
// way the catalogue makes them.
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "sim/blade/qiBladeController.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/physics/qcPhysicsModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Seeds the shared generator for a repeatable run. The global handle is made
// first: making it re-seeds the generator.
inline void SeedSharedRandom(u32 seed)
{
    FcRandom::Global();
    FcRandomGenerator::Shared().Reset(seed);
}

// A fresh model with the defaults is the physics model for the fixture's
// lifetime; the global one is put back after.
class ScopedPhysicsModel {
public:
    ScopedPhysicsModel() : m_previous(PhysicsModel), m_model(qcPhysicsModel::Create()) { PhysicsModel = m_model; }
    ~ScopedPhysicsModel()
    {
        PhysicsModel = m_previous;
        m_model->Destroy();
    }
    ScopedPhysicsModel(const ScopedPhysicsModel&) = delete;
    ScopedPhysicsModel& operator=(const ScopedPhysicsModel&) = delete;

    qcPhysicsModel* operator->() const { return m_model; }
    qcPhysicsModel& operator*() const { return *m_model; }

private:
    qcPhysicsModel* m_previous;
    qcPhysicsModel* m_model;
};

// A controller whose Think runs a script: the script fills the yoke from the
// blade. Counts its live instances so that tests can see who owns what.
class ScriptedController : public qiBladeController {
public:
    using Script = std::function<void(qcBladeSim&, qcYoke&)>;

    explicit ScriptedController(Script script = {}) : m_script(std::move(script))
    {
        m_yoke.Reset();
        ++s_live;
    }
    ~ScriptedController() override { --s_live; }

    void Think(qcBladeSim& sim, const qsSimFrame&, const qcYoke&) override
    {
        ++thinks;
        if (m_script) {
            m_script(sim, m_yoke);
        }
    }
    qcYoke& GetYoke() override { return m_yoke; }

    void SetScript(Script script) { m_script = std::move(script); }

    u32 thinks = 0;
    static inline int s_live = 0;

private:
    Script m_script;
    qcYoke m_yoke;
};

// Installs the scripted controller as the blades' AI driver for the
// fixture's lifetime.
class ScopedScriptedDrivers {
public:
    ScopedScriptedDrivers() : m_previous(BladeAIDriverFactory)
    {
        BladeAIDriverFactory = [](qcBladeSim&) -> qiBladeController* { return new ScriptedController(); };
    }
    ~ScopedScriptedDrivers() { BladeAIDriverFactory = m_previous; }
    ScopedScriptedDrivers(const ScopedScriptedDrivers&) = delete;
    ScopedScriptedDrivers& operator=(const ScopedScriptedDrivers&) = delete;

private:
    qtBladeControllerFactory m_previous;
};

inline ScriptedController* DriverOf(qcBladeSim& blade)
{
    return static_cast<ScriptedController*>(blade.ai_driver);
}

// A blade as the catalogue makes one: created, post-loaded (default hull,
// pads), not held on the grid.
struct BladeDeleter {
    void operator()(qcBladeSim* blade) const
    {
        if (blade != nullptr) {
            blade->Destroy();
        }
    }
};
using BladePtr = std::unique_ptr<qcBladeSim, BladeDeleter>;

inline BladePtr MakeLoadedBlade()
{
    BladePtr blade(qcBladeSim::Create());
    if (blade) {
        blade->PostLoad();
        // Past the grid: not held, and the release already happened.
        blade->held_last_step = false;
        blade->drop_stage = 3;
    }
    return blade;
}

// Puts the blade at p with orientation q moving with velocity v (through the
// state, as the integration does), with its ground record.
inline void PlaceBlade(qcBladeSim& blade, const FcVector& p, const FcQuaternion& q, const FcVector& v,
                       float groundDistance)
{
    qsSimState s;
    blade.GetState(s);
    s.position = p;
    s.orientation = q;
    s.linear_momentum = v * blade.mass;
    s.angular_momentum = {};
    s.ground_distance = groundDistance;
    blade.SetState(s);
}

// A neutral yoke with the given values.
inline qcYoke MakeYoke(float throttle, float brake = 0.0f, float steer = 0.0f)
{
    qcYoke y;
    y.Reset();
    y.throttle.value = throttle;
    y.brake.value = brake;
    y.steer.value = steer;
    return y;
}

// A quaternion turning by angle (radians) about the world's y axis.
inline FcQuaternion Heading(float angle)
{
    FcQuaternion q;
    q.SetFromEuler(angle, 0.0f, 0.0f);
    return q;
}

inline void ExpectVectorNear(const FcVector& actual, const FcVector& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
