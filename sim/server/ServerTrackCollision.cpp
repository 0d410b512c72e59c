#include "sim/server/qcServerTrack.h"

void qcServerTrack::CollideSims() {}

void qcServerTrack::CollideWithTrack(float) {}

u32 qcServerTrack::BuildSweepRays(const qiSim&, FcArray<FsRay>&)
{
    return 0;
}
