#include "track/qcClientTrack.h"

void qcClientTrack::Update(const float& dt) {}
bool qcClientTrack::AdvancePlaybackClock(qcBladeProxy* proxy) { return false; }
void qcClientTrack::ReversePlaybackClock() {}
void qcClientTrack::SortBladeProxies(qcBladeProxy** blades, u32 n) {}
void qcClientTrack::CastBladeShadows(qcBladeProxy** blades, u32 n) {}
void qcClientTrack::PublishTriggers() {}
void qcClientTrack::UpdateCrowdSound(float dt) {}
