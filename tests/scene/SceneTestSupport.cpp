/*
 * Supplies the scene tests with small node trees, an item that records its calls, and object files
 * held in memory. A test builds a tree with MakeNode and AttachProbe, runs a walk over it and
 * reads the order of calls from the one log that the probes share. That log lives as long as the
 * program, so it has to be cleared between tests. The write helpers turn an object tree into bytes
 * which the matching read helpers turn back into objects.
 */
#include "tests/scene/SceneTestSupport.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/object/FcModule.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/FcXmlObjectWriter.h"

FC_DEFINE_MODULE(GetSceneTestModule, "FSceneTests")

FC_DEFINE_CLASS(tsProbeItem, FiSceneItem, GetSceneTestModule) {}

std::vector<std::string>& tsProbeItem::Log()
{
    static std::vector<std::string> log;
    return log;
}

void tsProbeItem::Update(FsSceneUpdateContext* context, float time_step)
{
    Log().push_back("update " + std::to_string(label));
    ++updates;
    seen_channels = context->p_channels;
    seen_time_step = time_step;
    channel.Resolve(*context);
    // Unlinking comes last because RemoveItem clears p_node and p_next; by then the probe has
    // recorded all it saw.
    if (unlink_on_update) {
        FiSceneNode::RemoveItem(p_node, this);
    }
}

void tsProbeItem::Submit(FiRenderList* list)
{
    Log().push_back("submit " + std::to_string(label));
}

FcSceneNode* MakeNode(FiSceneNode* parent, const FcVector& translation)
{
    FcSceneNode* node = FcSceneNode::Create();
    node->transform.translation = translation;
    if (parent != nullptr) {
        // Head insertion: the newest child comes first. Once linked the node belongs to its
        // parent, while a node without one is the caller's to destroy.
        FiSceneNode::AddChild(parent, node);
    }
    return node;
}

tsProbeItem* AttachProbe(FiSceneNode* node, u32 label, float radius)
{
    tsProbeItem* probe = tsProbeItem::Create();
    probe->label = label;
    probe->radius = radius;
    FiSceneNode::AddItem(node, probe);
    return probe;
}

std::vector<u8> WriteBinaryBytes(FiObject* object)
{
    FcMemoryOutputFile file;
    if (!WriteBinaryObject(&file, object, FiObject::GetStaticClass())) {
        // An empty vector stands for a failed write.
        return {};
    }
    // The bytes are copied into the vector before the file object goes out of scope.
    return {file.GetData(), file.GetData() + file.GetSize()};
}

std::vector<u8> WriteXmlBytes(FiObject* object)
{
    FcMemoryOutputFile file;
    if (!WriteXmlObject(&file, object, FiObject::GetStaticClass())) {
        return {};
    }
    return {file.GetData(), file.GetData() + file.GetSize()};
}

FiObject* ReadBinaryBytes(const std::vector<u8>& bytes, FiClass* expected)
{
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    return ReadBinaryObject(&file, expected);
}

FiObject* ReadXmlBytes(const std::vector<u8>& bytes, FiClass* expected)
{
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    return ReadXmlObject(expected, &file);
}

std::vector<u8> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}
