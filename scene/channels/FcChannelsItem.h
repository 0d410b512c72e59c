#pragma once

#include "core/containers/FcArray.h"
#include "core/containers/FcMap.h"
#include "scene/channels/expressions/FiExpression.h"
#include "scene/items/FiSceneItem.h"

// One channel of a channels item: its current value (also the previous
// value handed to the chain at the next evaluation) and the root of the
// expression tree that computes it, owned by the item.
struct sExpression {
    float value = 0.0f;
    FiExpression* chain = nullptr;
};

// An item that recomputes named channels once a frame during the scene
// update, each by its expression tree over the driver table in effect, and
// then answers their values to the items after it in its node and to the
// node's subtree (FcChannel::Resolve). Channels items nest: a name that an
// item does not hold is looked up in its own driver table, then in the
// channels item that was in effect where it stands (its parent), and so on.
//
// The driver table is assigned by the object that publishes the values (or
// inherited from the parent); without one in scope every channel reads 0.
class FcChannelsItem : public FiSceneItem {
    FC_DECLARE_CLASS(FcChannelsItem);

public:
    using tChannelMap = FcMap<u32, sExpression>;
    // Every channel of an item lives in this many buckets.
    static constexpr u32 kChannelBuckets = 3;

    FcChannelsItem();
    // Detached; every channel with its value and a copy of its own of the
    // chain (chains are never shared between items, so each is destroyed
    // once); the same parent and driver table.
    FcChannelsItem(const FcChannelsItem& other);
    // Destroys every chain (one that several channels hold, once).
    ~FcChannelsItem() override;

    // Evaluates every channel (bucket by bucket, newest first) with the
    // driver table in effect and its value as the previous value, then puts
    // itself into the context for the rest of the walk. A channel without a
    // chain keeps its value. time_step is not used.
    void Update(FsSceneUpdateContext* context, float time_step) override;

    // The value of the named channel or driver value as seen from here: own
    // channels, own driver table, then the parent's view; 0 when none.
    float GetChannelValue(u32 name) const;
    // The first driver table from this item up its chain of parents; null
    // when none has one.
    const tDriverTable* GetDriverTable() const;
    // Adds the channel, or replaces the value and chain of the one of that
    // name; a replaced chain that no other channel holds is destroyed. False
    // when memory runs out (nothing changed).
    bool SetChannel(u32 name, const sExpression& record);

    // The channel map's archive form (the channels field).
    void ReadChannels(FiInputArchive& archive);
    void WriteChannels(FiOutputArchive& archive) const;

    // Calls visit(chain) for every chain the item owns, those of its
    // channels and those a file replaced (which it keeps until it is
    // destroyed); a chain that several channels hold comes once per channel.
    template <typename Visit>
    void ForEachOwnedChain(Visit&& visit) const
    {
        for (tChannelMap::Iterator it = channels.Begin(); it.node != nullptr; channels.Next(it)) {
            if (it.node->value.chain != nullptr) {
                visit(it.node->value.chain);
            }
        }
        for (const FiExpression* chain : m_replaced) {
            visit(chain);
        }
    }

    // False when the copy constructor could not copy every chain
    // (FcCloneObject then destroys the copy).
    bool CopiedWhole() const { return m_copiedWhole; }

    tChannelMap channels;
    // Not reflected: the channels item in effect where this one last
    // updated, and the driver table its owner assigned (not owned).
    FcChannelsItem* p_parent_channels = nullptr;
    const tDriverTable* p_driver_table = nullptr;

private:
    bool HoldsChain(const FiExpression* chain) const;

    // Chains that a repeated name in a file replaced. They were made by the
    // load, which destroys them should it fail; once it has succeeded they
    // are the item's, until it is destroyed.
    FcArray<FiExpression*> m_replaced;
    bool m_copiedWhole = true;
};
