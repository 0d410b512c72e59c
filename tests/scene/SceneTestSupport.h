#pragma once

// Registered classes and helpers of the scene tests: an item that records
// what happens to it, and makers of small trees.
#include "core/object/fields/FcChannel.h"
#include "scene/items/FiSceneItem.h"
#include "scene/nodes/FcSceneNode.h"

#include <string>
#include <vector>

class FcChannelsItem;

// "FSceneTests": the module of the test classes.
FcModule* GetSceneTestModule();

// An item that writes "update <label>" and "submit <label>" into a shared
// log, keeps what its last update saw and resolves its channel there. It
// can unlink itself from its node during its update, and answers a radius.
class tsProbeItem : public FiSceneItem {
    FC_DECLARE_CLASS(tsProbeItem);

public:
    void Update(FsSceneUpdateContext* context, float time_step) override;
    void Submit(FiRenderList* list) override;
    float GetRadius() const override { return radius; }

    u32 label = 0;
    float radius = 0.0f;
    bool unlink_on_update = false;
    FcChannel channel;
    FcChannelsItem* seen_channels = nullptr;
    float seen_time_step = -1.0f;
    u32 updates = 0;

    // The shared log; tests clear it before use.
    static std::vector<std::string>& Log();
};

// A plain node under parent (a root when null) with the local translation.
FcSceneNode* MakeNode(FiSceneNode* parent, const FcVector& translation = {});
// A probe attached to node (at the head of its list).
tsProbeItem* AttachProbe(FiSceneNode* node, u32 label, float radius = 0.0f);

// An object tree as a binary or a text object file.
std::vector<u8> WriteBinaryBytes(FiObject* object);
std::vector<u8> WriteXmlBytes(FiObject* object);
// An object tree read back from either form (null when the read fails).
FiObject* ReadBinaryBytes(const std::vector<u8>& bytes, FiClass* expected);
FiObject* ReadXmlBytes(const std::vector<u8>& bytes, FiClass* expected);
std::vector<u8> Bytes(const std::string& text);

// Live instances of a registered class.
template <typename T>
u32 LiveCount()
{
    return T::GetStaticClass()->GetLiveInstances();
}
