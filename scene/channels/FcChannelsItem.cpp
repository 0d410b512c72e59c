/*
 * Keeps a map from channel names to values and expression chains. Update evaluates the chains
 * against the nearest driver table and puts the item into the context, so that later lookups start
 * here and climb through the parents. The rest is mostly about chain ownership: channels may share
 * a chain within one item, so the destructor, SetChannel and ReadChannels look for other holders
 * before letting one go. The field type at the top connects the map to the archive through
 * ReadChannels and WriteChannels.
 */
#include "scene/channels/FcChannelsItem.h"

#include "core/archive/FiArchive.h"
#include "core/object/fields/FcFieldDescriptor.h"
#include "scene/SceneModules.h"
#include "scene/nodes/FsSceneUpdateContext.h"

namespace {

// Field type of the channel map: its archive form, no text form.
class FcChannelMapField final : public FcFieldDescriptor {
public:
    using Value = FcChannelsItem::tChannelMap;
    using FcFieldDescriptor::FcFieldDescriptor;

    void ParseText(void* object, FcTextSource& source) const override {}
    void Read(void* object, FiInputArchive& archive) const override
    {
        archive.FieldName(GetName());
        Item(object)->ReadChannels(archive);
    }
    void PrintText(const void* object, FcTextSink& sink) const override {}
    void Write(const void* object, FiOutputArchive& archive) const override
    {
        // Item takes a non-const pointer; WriteChannels is const, so the object is not changed.
        Item(const_cast<void*>(object))->WriteChannels(archive);
    }
    const char* TypeName() const override { return "unknown"; }

private:
    // The descriptor's object is the FiObject part.
    static FcChannelsItem* Item(void* object) { return static_cast<FcChannelsItem*>(static_cast<FiObject*>(object)); }
};

} // namespace

FC_DEFINE_CLASS(FcChannelsItem, FiSceneItem, GetSceneGraphModule)
{
    FC_FIELD_AS(channels, FcChannelMapField);
}

FcChannelsItem::FcChannelsItem()
{
    channels.Init(kChannelBuckets);
}

// The source's m_replaced chains are not copied; they stay with the source alone.
FcChannelsItem::FcChannelsItem(const FcChannelsItem& other)
    : FiSceneItem(other), p_parent_channels(other.p_parent_channels), p_driver_table(other.p_driver_table)
{
    if (!channels.CopyFrom(other.channels)) {
        m_copiedWhole = false;
        return;
    }
    // The map copy holds the source's chains: each is replaced by a copy,
    // and none is left pointing at the source's should a copy fail.
    for (tChannelMap::Iterator it = channels.Begin(); it.node != nullptr; channels.Next(it)) {
        const FiExpression* source = it.node->value.chain;
        // Cleared before copying, and the loop goes on after a failure. If the second of three
        // copies fails, the first entry keeps its copy and the other two hold null, so the
        // destructor touches nothing of the source's. A chain that two channels share in the
        // source becomes two separate copies.
        it.node->value.chain = nullptr;
        if (m_copiedWhole && source != nullptr) {
            it.node->value.chain = CopyExpressionTree(source);
            m_copiedWhole = it.node->value.chain != nullptr;
        }
    }
}

FcChannelsItem::~FcChannelsItem()
{
    for (tChannelMap::Iterator it = channels.Begin(); it.node != nullptr; channels.Next(it)) {
        FiExpression* chain = it.node->value.chain;
        if (chain == nullptr) {
            continue;
        }
        // A chain that a later channel holds too is destroyed there.
        tChannelMap::Iterator later = it;
        channels.Next(later);
        while (later.node != nullptr && later.node->value.chain != chain) {
            channels.Next(later);
        }
        // Only the last holder destroys. If channels A and B share a chain, the search from A
        // finds B and skips it; from B it finds none and destroys it.
        if (later.node == nullptr) {
            chain->Destroy();
        }
    }
    for (FiExpression* chain : m_replaced) {
        chain->Destroy();
    }
}

void FcChannelsItem::Update(FsSceneUpdateContext* context, float time_step)
{
    // Taken before the context is pointed at this item below. In the other order the item would
    // become its own parent, and the lookups that climb the parents could loop forever.
    p_parent_channels = context->p_channels;
    const tDriverTable* table = p_driver_table;
    if (table == nullptr && p_parent_channels != nullptr) {
        table = p_parent_channels->GetDriverTable();
    }
    for (tChannelMap::Iterator it = channels.Begin(); it.node != nullptr; channels.Next(it)) {
        sExpression& channel = it.node->value;
        // This comes before the chain test, so without a table even a channel with no chain loses
        // its value, and a chain's next evaluation starts from a previous value of 0.
        if (table == nullptr) {
            channel.value = 0.0f;
        } else if (channel.chain != nullptr) {
            channel.value = channel.chain->Evaluate(table, channel.value);
        }
    }
    context->p_channels = this;
}

// The first holder wins even when its value is 0. At each level a channel hides a driver value of
// the same name, and both hide whatever the parents hold.
float FcChannelsItem::GetChannelValue(u32 name) const
{
    for (const FcChannelsItem* item = this; item != nullptr; item = item->p_parent_channels) {
        if (const sExpression* channel = item->channels.Find(name)) {
            return channel->value;
        }
        if (item->p_driver_table != nullptr) {
            if (const float* value = item->p_driver_table->Find(name)) {
                return *value;
            }
        }
    }
    return 0.0f;
}

// Tables are not merged. Update evaluates against the nearest one alone, so a driver whose name is
// missing there reads 0 even if a parent's table has it.
const tDriverTable* FcChannelsItem::GetDriverTable() const
{
    for (const FcChannelsItem* item = this; item != nullptr; item = item->p_parent_channels) {
        if (item->p_driver_table != nullptr) {
            return item->p_driver_table;
        }
    }
    return nullptr;
}

// Compares root pointers in the map only; chains kept in m_replaced are not searched.
bool FcChannelsItem::HoldsChain(const FiExpression* chain) const
{
    for (tChannelMap::Iterator it = channels.Begin(); it.node != nullptr; channels.Next(it)) {
        if (it.node->value.chain == chain) {
            return true;
        }
    }
    return false;
}

bool FcChannelsItem::SetChannel(u32 name, const sExpression& record)
{
    sExpression* existing = channels.Find(name);
    if (existing == nullptr) {
        return channels.Set(name, record) != nullptr;
    }
    FiExpression* replaced = existing->chain;
    *existing = record;
    // Tested after the record is overwritten, so the map shows who still holds the old chain.
    // Setting a channel again with the chain it already has therefore keeps that chain alive. On
    // success the item owns record.chain; when Set fails above, it has not taken it.
    if (replaced != nullptr && !HoldsChain(replaced)) {
        replaced->Destroy();
    }
    return true;
}

void FcChannelsItem::ReadChannels(FiInputArchive& archive)
{
    if (archive.ClearsFields()) {
        // The load that made the chains destroys them itself.
        channels.Clear();
        m_replaced.FreeItems();
        return;
    }
    if (!archive.BeginBlock("FcMap")) {
        return;
    }
    u32 count = 0;
    archive.FieldName("item_count");
    archive.Nat32(&count);
    // A count that CheckReadCount turns down is treated as no entries, but the block is still
    // closed below.
    const u32 entries = CheckReadCount(archive, count) ? count : 0;
    for (u32 i = 0; i < entries; ++i) {
        u32 key = 0;
        archive.FieldName("key");
        archive.Nat32(&key);
        // Starts as value 0 with no chain, and is stored that way if the sExpression block does
        // not open and the archive has not failed.
        sExpression record;
        archive.FieldName("item");
        if (archive.BeginBlock("sExpression")) {
            FiObject* chain = nullptr;
            archive.FieldName("chain");
            archive.Object(FiExpression::GetStaticClass(), &chain);
            record.chain = CastObject<FiExpression>(chain);
            archive.FieldName("value");
            archive.Float32(&record.value);
            archive.EndBlock();
        }
        // Drops the entry being read but keeps those already stored; break rather than return, so
        // that EndBlock still runs.
        if (archive.Failed()) {
            break;
        }
        sExpression* existing = channels.Find(key);
        if (existing == nullptr) {
            if (channels.Set(key, record) == nullptr) {
                archive.Fail("out of memory for the channels read");
            }
            continue;
        }
        // A name repeated: the later channel stands. The chain it replaces
        // belongs to the load until the load has succeeded, so it is kept
        // rather than destroyed here.
        FiExpression* replaced = existing->chain;
        *existing = record;
        // If key 7 comes twice, with chain A and then chain B, the channel ends up with B and A
        // moves to m_replaced, unless another channel still holds A.
        if (replaced != nullptr && !HoldsChain(replaced) && m_replaced.Add(replaced) == nullptr) {
            archive.Fail("out of memory for the channels read");
        }
    }
    archive.EndBlock();
}

// The order must match ReadChannels: the count, then for each entry the key, the chain and the
// value. The chain goes before the value, unlike the members of sExpression. Replaced chains are
// not written.
void FcChannelsItem::WriteChannels(FiOutputArchive& archive) const
{
    archive.BeginBlock("FcMap");
    archive.Nat32(channels.GetCount());
    for (tChannelMap::Iterator it = channels.Begin(); it.node != nullptr; channels.Next(it)) {
        archive.Nat32(it.node->key);
        archive.BeginBlock("sExpression");
        archive.Object(FiExpression::GetStaticClass(), it.node->value.chain);
        archive.Float32(it.node->value.value);
        archive.EndBlock();
    }
    archive.EndBlock();
}
