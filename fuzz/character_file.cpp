// A pilot character file comes from the content volumes inside a blade's
// proxy file or on its own. The reader refuses a damaged file with an error,
// leaving nothing behind, or hands over a character that keeps to its
// limits: it is then evaluated a few frames, gestures and glances included,
// and destroyed.
#include "blades/CharacterFiles.h"
#include "blades/qcCharacter.h"
#include "blades/qiProxy.h"
#include "core/files/FcMemoryInputFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

class FuzzProxy : public qiProxy {
public:
    FiObject* Clone() const override { return nullptr; }
    void Update(const float*) override {}
    const qsCameraContext* GetCameraContext() const override { return nullptr; }
    const FcVector* GetVelocity() const override { return &zero; }
    const FcVector* GetPosition() const override { return &zero; }
    const FcQuaternion* GetOrientation() const override { return &orientation; }
    qsAISegmentCursor* GetTrackPosition() override { return &cursor; }
    void UpdateHover() override {}
    qiCameraItem* FindCamera(const FcString&, FiClass*, qiProxy*) override { return nullptr; }

    FcVector zero;
    FcQuaternion orientation;
    qsAISegmentCursor cursor;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const u32 before = qcCharacter::GetStaticClass()->GetLiveInstances();
    FcMemoryInputFile file(data, static_cast<u32>(size));
    FcString error;
    qcCharacter* pilot = ReadCharacterFile(&file, "fuzz.fab", error);
    if (pilot == nullptr) {
        if (error.IsEmpty() || qcCharacter::GetStaticClass()->GetLiveInstances() != before) {
            std::abort(); // a refusal says why and leaves nothing behind
        }
        return 0;
    }
    FuzzProxy proxy;
    for (s32 i = 0; i < 8; ++i) {
        qsCharacterInputs in;
        in.proxy = &proxy;
        in.gesture = i % 8;
        in.steer = 0.3f * static_cast<float>(i - 4);
        in.glance_yaw = 0.5f * static_cast<float>(i - 4);
        in.acceleration = {50.0f, 0.0f, -80.0f};
        in.velocity = {0.0f, 0.0f, 300.0f};
        in.dt = 0.4f;
        pilot->SetInputs(in);
        pilot->EvaluatePose();
    }
    pilot->Destroy();
    return 0;
}
