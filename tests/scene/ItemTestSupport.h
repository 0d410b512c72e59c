#pragma once

// Helpers of the tests of the drawing and sounding items: a channels scope
// over driver values, and shared models held by the test.
#include "core/text/CrcOfName.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/items/models/FcModelPtr.h"
#include "scene/nodes/FsSceneUpdateContext.h"
#include "tests/support/tsRecordingModel.h"

// A channels item of its own over a driver table: the value of every name
// set here is what an item resolving a channel of that name reads.
class tChannelScope {
public:
    tChannelScope() : m_table(17), m_item(FcChannelsItem::Create()) { m_item->p_driver_table = &m_table; }
    ~tChannelScope() { m_item->Destroy(); }
    tChannelScope(const tChannelScope&) = delete;
    tChannelScope& operator=(const tChannelScope&) = delete;

    void Set(const char* name, float value) { m_table.Set(CrcOfName(name), value); }
    FsSceneUpdateContext Context(float timeStep = 0.02f) const { return {m_item, timeStep}; }

private:
    tDriverTable m_table;
    FcChannelsItem* m_item;
};

// A recording model that the test holds one reference on (the holder lets
// go of it, and so destroys it once nothing else holds it).
inline tsRecordingModel* HeldModel(FcModelPtr& holder, float radius = 1.0f, u32 bones = 0)
{
    tsRecordingModel* model = tsRecordingModel::Create();
    model->radius = radius;
    model->bone_count = bones;
    holder = model;
    return model;
}
