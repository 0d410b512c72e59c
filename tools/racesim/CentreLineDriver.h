#pragma once

#include "sim/controls/qcYoke.h"
#include "sim/blade/qiBladeController.h"

// The harness's own driver: full throttle, steering for a point on its lane
// of the track a little ahead (along the AI sections' base line), and braking
// when the bend ahead is too tight for the blade's speed. Deterministic: it
// reads only the blade and the track.
class CentreLineDriver : public qiBladeController {
public:
    CentreLineDriver() { m_yoke.Reset(); }

    void Think(qcBladeSim& blade, const qsSimFrame& frame, const qcYoke& input) override;
    qcYoke& GetYoke() override { return m_yoke; }

    // The lateral offset of the driver's lane from the base line (track
    // units; the demo tracks' floors are about 0.17 wide).
    float lane = 0.0f;

private:
    qcYoke m_yoke;
};

// Installs a CentreLineDriver as every new blade's driver while it lives,
// and puts the previous maker back after.
class ScopedCentreLineDrivers {
public:
    ScopedCentreLineDrivers();
    ~ScopedCentreLineDrivers();
    ScopedCentreLineDrivers(const ScopedCentreLineDrivers&) = delete;
    ScopedCentreLineDrivers& operator=(const ScopedCentreLineDrivers&) = delete;

private:
    qiBladeController* (*m_previous)(qcBladeSim&);
};
