#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "scene/nodes/FiSceneNode.h"

void qcBladeProxy::PostLoad() {}
void qcBladeProxy::Update(const float* frame) {}
const qsCameraContext* qcBladeProxy::GetCameraContext() const
{
    const qsCameraContext* director = GetDirectorContext();
    return director != nullptr ? director : own_context;
}
void qcBladeProxy::UpdateHover() {}
void qcBladeProxy::SetTrack(qcClientTrack* track)
{
    qiProxy::SetTrack(track);
}
qiCameraItem* qcBladeProxy::FindCamera(const FcString& typeName, FiClass* requiredClass, qiProxy* target)
{
    return DirectorFindCamera(typeName, requiredClass, target);
}
bool qcBladeProxy::IsActive(u32 tagCrc, FcControlledParticleEmitterItem* item) { return false; }
const FcVector* qcBladeProxy::GetLocalOffset(u32 tagCrc) { return nullptr; }
const FcVector* qcBladeProxy::GetWorldOffset(u32 tagCrc) { return nullptr; }
const FcMatrix3x3* qcBladeProxy::GetEmissionFrame(u32 tagCrc) { return nullptr; }
void qcBladeProxy::ReceiveState(const qsBladeState& state, float serverTime) {}
void qcBladeProxy::ResetToState(const qsBladeState& state, float serverTime) {}
void qcBladeProxy::SetLocalSim(qcBladeSim* sim) { local_sim = sim; }
void qcBladeProxy::PredictLocalBlade(const float* frame) {}
void qcBladeProxy::LocalStep(bool resolveGround, qcBladeSim& sim, const qcYoke& controls, const float* frame,
                             qsBladeSnapshot& out) {}
void qcBladeProxy::InterpolatePose(float displayTime, float alpha, qsBladeState& out) {}
void qcBladeProxy::SetCharacterVisible(bool visible) {}
void qcBladeProxy::CollectCameras() {}
void qcBladeProxy::UpdateGlance(float dt) {}
void qcBladeProxy::StopEffects() { fade_pulse = 0.0f; }
float qcBladeProxy::GetFadePulse() const { return 0.0f; }
