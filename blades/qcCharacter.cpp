/*
 * Prepares a character's skeleton for animation and checks that its loaded data fits the
 * fixed-size tables. After loading, PostLoad first maps bones, the two arm chains, parents and
 * morph targets, then checks the data and keeps the verdict in m_usable. The mapping therefore
 * runs on unchecked data and bounds its own indexes and walks. Inputs arrive through SetInputs and
 * are held for later use, while Update resets the evaluated flag. The current radio chatter is
 * kept once for all characters, not per character.
 */
#include "blades/qcCharacter.h"

#include "core/random/FcRandom.h"
#include "core/text/CrcOfName.h"
#include "scene/nodes/FcBoneItem.h"
#include "scene/nodes/FcSceneCopyMap.h"

FC_DEFINE_CLASS(qcCharacter, FiSkeletonNode, GetGameModule)
{
    FC_FIELD(named_bone_indices);
    FC_FIELD(indices_for_named_bones);
    FC_FIELD(animations);
    FC_FIELD(animation_lengths);
    FC_FIELD(morph_envelopes);
    FC_FIELD(poses);
    FC_FIELD(models);
    FC_FIELD(hair_low_frequency);
    FC_FIELD(hair_high_frequency);
}

namespace {

// Each row is one morph target and its columns are alternative spellings; unused columns are null.
// The row number is also the index into morph_slots, so reordering rows changes which slot means
// what.
const char* const kAliasNames[qcCharacter::kAliasRows][qcCharacter::kAliasColumns] = {
    {"Hair1", "EarsBack1"},
    {"Hair2", "EarsBack2"},
    {"EyeLidsClosed", "EyesCLosed", "Eyelids Closed"},
    {"Angry"},
    {"Smile"},
    {"Mouth OOOh", "Mouthooh", "MouthOoh", "Mouth Ooh", "MouthOOO", "Mouth OOO"},
    {"MouthAAH", "MouthAah", "Mouth Aah", "MouthAAA"},
    {"Mouth MMM", "MouthMmm", "MouthMMM"},
    {"HandsFist", "HandsClosed", "Hands fist"},
    {"HandsOpen", "Hands Open"},
};

// Builds the alias table during static initialisation, ahead of the first character load.
// kAliasNames holds only literals, so it is ready by then, and an earlier caller would simply
// cause the table to be built sooner.
struct sStartup {
    sStartup()
    {
        FcRandom::Global();
        qcCharacter::AliasTable();
    }
};
const sStartup gStartup;

// The first bone item on a node (the class or one derived from it).
// Walks run before a file's links are checked: every loop over a list has
// a bound, so that a looped list in a damaged file cannot hang the load.
constexpr u32 kListLimit = 4096;

// Accepts a null node and returns null for it, so callers can pass a parent without testing it.
FcBoneItem* FirstBone(const FiSceneNode* node)
{
    u32 guard = 0;
    for (FiSceneItem* item = node != nullptr ? node->p_item : nullptr; item != nullptr && guard++ < kListLimit;
         item = item->p_next) {
        if (FcBoneItem* bone = CastObject<FcBoneItem>(item)) {
            return bone;
        }
    }
    return nullptr;
}

// Depth-first walk of root's subtree, root included, never leaving it.
template <typename Visit>
void WalkSubtree(FiSceneNode* root, Visit visit)
{
    FiSceneNode* node = root;
    u32 guard = 0;
    // The limit counts steps back up as well as visits. Reaching it ends the walk quietly with
    // part of the tree unvisited.
    while (node != nullptr && guard++ < 100000) {
        visit(node);
        if (node->p_first_child != nullptr) {
            node = node->p_first_child;
            continue;
        }
        // Climbs until a node has a next sibling or the root is reached. Stopping at the root
        // keeps the walk away from the root's own siblings.
        while (node != nullptr && node != root && node->p_next_sibling == nullptr && guard++ < 100000) {
            node = node->p_parent;
        }
        if (node == nullptr || node == root) {
            return;
        }
        node = node->p_next_sibling;
    }
}

// Returns the shallowest node that carries a bone, with its depth below node. budget is shared by
// the whole recursion and level caps the stack depth. A depth of 0 also goes with a null result,
// so the pointer must be tested, not the depth.
FiSceneNode* FindRoot(FiSceneNode* node, u32& depth, u32 level, u32& budget)
{
    if (node == nullptr || level > 256 || budget == 0) {
        return nullptr;
    }
    --budget;
    u32 guard = 0;
    for (FiSceneItem* item = node->p_item; item != nullptr && guard++ < kListLimit; item = item->p_next) {
        // Wants the exact class, while FirstBone also takes derived ones, so a node with only a
        // derived bone item cannot become the root.
        if (item->GetClass() == FcBoneItem::GetStaticClass()) {
            depth = 0;
            return node;
        }
    }
    FiSceneNode* best = nullptr;
    u32 bestDepth = 0;
    for (FiSceneNode* child = node->p_first_child; child != nullptr && budget > 0; child = child->p_next_sibling) {
        u32 d = 0;
        FiSceneNode* found = FindRoot(child, d, level + 1, budget);
        // A bone 3 levels down the first child loses to one 1 level down the second. On a tie the
        // earlier child stays, since the comparison is strict.
        if (found != nullptr && (best == nullptr || d + 1 < bestDepth)) {
            best = found;
            bestDepth = d + 1;
        }
    }
    depth = bestDepth;
    return best;
}

template <typename Array>
bool CopyNested(Array& out, const Array& from)
{
    out.count = 0;
    if (!out.SetCapacity(from.count)) {
        return false;
    }
    for (u32 i = 0; i < from.count; ++i) {
        if (out.Add(from[i]) == nullptr || out[i].count != from[i].count) {
            return false;
        }
    }
    return true;
}

// One pair for the whole program: a new speaker replaces the one before.
const qiProxy* gChatterSpeaker = nullptr;
s32 gChatterKind = qcCharacter::kNoChatter;

} // namespace

// The null test matters because gChatterSpeaker is null when nobody speaks, and a null proxy would
// otherwise match it.
s32 CurrentChatterKind(const qiProxy* proxy)
{
    return proxy != nullptr && gChatterSpeaker == proxy ? gChatterKind : qcCharacter::kNoChatter;
}

// The speaker is kept as a bare address and is only compared here, never followed.
void qcCharacter::SetRadioChatter(s32 kind, const qiProxy* speaker)
{
    gChatterKind = kind;
    gChatterSpeaker = speaker;
}

// Checksums of kAliasNames, made on the first call and shared by all characters. 0 marks an empty
// column, and MapSkeleton skips it.
const u32 (&qcCharacter::AliasTable())[kAliasRows][kAliasColumns]
{
    static u32 table[kAliasRows][kAliasColumns];
    static bool built = false;
    if (!built) {
        for (u32 r = 0; r < kAliasRows; ++r) {
            for (u32 c = 0; c < kAliasColumns; ++c) {
                table[r][c] = kAliasNames[r][c] != nullptr ? CrcOfName(kAliasNames[r][c]) : 0;
            }
        }
        built = true;
    }
    return table;
}

// Gives a new character the outer sizes CheckData insists on: kAnimations gesture entries, each
// empty, which counts as no animation, and kPoses poses with a transform for every possible bone.
qcCharacter::qcCharacter()
{
    pose_rotation_cache.Init(3);
    animations.SetCapacity(kAnimations);
    morph_envelopes.SetCapacity(kAnimations);
    for (u32 i = 0; i < kAnimations; ++i) {
        animations.Add(FcArray<FcTransformEnvelope>());
        morph_envelopes.Add(FcArray<FcEnvelope>());
        animation_lengths.Add(0.0f);
    }
    poses.SetCapacity(kPoses);
    const FcArray<FcTransform> noPose;
    for (u32 p = 0; p < kPoses; ++p) {
        FcArray<FcTransform>* pose = poses.Add(noPose);
        // Add and SetCapacity can both fail, and a pose that could not be made stays short or
        // absent; CheckData counts both the poses and their transforms.
        if (pose != nullptr && pose->SetCapacity(kMaxBones)) {
            for (u32 b = 0; b < kMaxBones; ++b) {
                pose->Add(FcTransform());
            }
        }
    }
    // -1 means no parent, so index 0 stays free for a real bone.
    for (s8& p : parent_bones) {
        p = -1;
    }
}

// Plain values are copied in the initialiser list. The arrays are assigned in the body, where each
// copy reports whether it succeeded, and pointers into the node tree are matched up last.
qcCharacter::qcCharacter(const qcCharacter& other)
    : FiSkeletonNode(other), models(other.models), hair_low_frequency(other.hair_low_frequency),
      hair_high_frequency(other.hair_high_frequency), gesture_time(other.gesture_time),
      current_gesture(other.current_gesture), lean(other.lean), glance_yaw(other.glance_yaw),
      glance_pitch(other.glance_pitch), next_blink_time(other.next_blink_time), excitement(other.excitement),
      idle_action(other.idle_action), idle_time_left(other.idle_time_left), idle_duration(other.idle_duration),
      mouth_time_left(other.mouth_time_left), mouth_duration(other.mouth_duration),
      current_mouth_row(other.current_mouth_row), current_mouth_weight(other.current_mouth_weight),
      previous_mouth_row(other.previous_mouth_row), previous_mouth_weight(other.previous_mouth_weight),
      chatter_row(other.chatter_row), chatter_weight(other.chatter_weight),
      idle_look_target(other.idle_look_target), idle_look(other.idle_look), idle_look_timer(other.idle_look_timer),
      evaluated(other.evaluated), chain_a_count(other.chain_a_count), chain_b_count(other.chain_b_count),
      inputs(other.inputs), has_inputs(other.has_inputs), m_usable(other.m_usable),
      m_chainTooLong(other.m_chainTooLong)
{
    // The chain stops at the first copy that fails. models was already copied above without a
    // result to test, so comparing the counts is how a short copy of it is noticed.
    const bool whole = named_bone_indices.Assign(other.named_bone_indices) &&
                       indices_for_named_bones.Assign(other.indices_for_named_bones) &&
                       animations.Assign(other.animations) && animation_lengths.Assign(other.animation_lengths) &&
                       morph_envelopes.Assign(other.morph_envelopes) && poses.Assign(other.poses) &&
                       pose_rotation_cache.CopyFrom(other.pose_rotation_cache) &&
                       morph_crcs.Assign(other.morph_crcs) && morph_values.Assign(other.morph_values) &&
                       models.Count() == other.models.Count();
    if (!whole) {
        CopyFailed();
    }
    active_bone_count = other.active_bone_count;
    for (u32 i = 0; i < kMaxBones; ++i) {
        rest_lengths[i] = other.rest_lengths[i];
        parent_bones[i] = other.parent_bones[i];
        bone_transforms[i] = other.bone_transforms[i];
        m_local[i] = other.m_local[i];
    }
    for (u32 i = 0; i < kAliasRows; ++i) {
        morph_slots[i] = other.morph_slots[i];
    }
    for (u32 i = 0; i < kMaxChain; ++i) {
        chain_a[i] = other.chain_a[i];
        chain_b[i] = other.chain_b[i];
    }
    // The skeleton root and the bone list must name this copy's own nodes
    // and items, not the source's. The node copy is complete here (items
    // and children are copied by the base), so pair the two subtrees.
    skeleton_root = nullptr;
    FcSceneCopyMap map;
    if (map.Build(&other, this)) {
        if (other.skeleton_root != nullptr) {
            // The map is asked for items, so the copied root is reached through its bone item and
            // that item's node. If the map cannot be built, skeleton_root stays null.
            const FiSceneItem* sourceBone = FirstBone(other.skeleton_root);
            const FiSceneItem* copied = map.Find(sourceBone);
            skeleton_root = copied != nullptr ? copied->p_node : nullptr;
        }
        if (bones.SetCapacity(other.bones.count)) {
            for (u32 i = 0; i < other.bones.count; ++i) {
                // Entries are added in source order, because parent_bones is indexed by position
                // in this list.
                bones.Add(static_cast<FcBoneItem*>(map.Find(other.bones[i])));
            }
        }
    }
}

qcCharacter::~qcCharacter()
{
    pose_rotation_cache.Clear();
}

// Capped at kMaxBones because MapSkeleton uses it before CheckData has had a chance to refuse a
// longer list.
s32 qcCharacter::BoneCount() const
{
    return static_cast<s32>(bones.count < kMaxBones ? bones.count : kMaxBones);
}

// Gives -1 for an unknown slot, an unset one or a bone index out of range. The range test is
// needed because MapSkeleton calls this before the data is checked.
s32 qcCharacter::SlotBone(s32 slot) const
{
    if (slot < 0 || static_cast<u32>(slot) >= named_bone_indices.count) {
        return -1;
    }
    const s32 bone = named_bone_indices[slot];
    return bone >= 0 && bone < static_cast<s32>(kMaxBones) ? bone : -1;
}

FiSceneNode* qcCharacter::FindSkeletonRoot(FiSceneNode* node)
{
    u32 depth = 0;
    u32 budget = 100000;
    return FindRoot(node, depth, 0, budget);
}

// Fills chain with bone indexes from the topmost bone down to the asked one and returns their
// number. The climb ends at the first parent without a bone, not at root. Returns 0, leaving chain
// untouched, if the bone is missing, the parents loop or the chain is too long.
u32 qcCharacter::BuildBoneChain(FiSceneNode* root, s32 bone, s32 (&chain)[kMaxChain], bool* overflow)
{
    FcBoneItem* found = nullptr;
    WalkSubtree(root, [&](FiSceneNode* node) {
        u32 guard = 0;
        for (FiSceneItem* item = node->p_item; item != nullptr && guard++ < kListLimit; item = item->p_next) {
            FcBoneItem* b = CastObject<FcBoneItem>(item);
            if (b != nullptr && b->bone_index == bone) {
                // The walk goes on after a match, so the last item with this index wins.
                found = b;
            }
        }
    });
    if (found == nullptr) {
        return 0;
    }
    s32 reversed[kMaxChain];
    u32 count = 0;
    reversed[count++] = found->bone_index;
    for (FiSceneNode* node = found->p_node != nullptr ? found->p_node->p_parent : nullptr; node != nullptr;
         node = node->p_parent) {
        // Catches a loop that comes back to the starting node. A loop further up never meets it
        // and is ended by the length limit below.
        if (node == found->p_node) {
            return 0; // a looped chain of parents
        }
        const FcBoneItem* b = FirstBone(node);
        if (b == nullptr) {
            break;
        }
        // Tested before the write, so reversed cannot overrun.
        if (count == kMaxChain) {
            if (overflow != nullptr) {
                *overflow = true; // longer than an arm chain may be: no chain
            }
            return 0;
        }
        reversed[count++] = b->bone_index;
    }
    // The climb collects from the bone upwards: bone 7 under 4 under 0 gives 7, 4, 0, which is
    // turned round to 0, 4, 7.
    for (u32 i = 0; i < count; ++i) {
        chain[i] = reversed[count - 1 - i];
    }
    return count;
}

// Looks only at the direct parent node, so a plain node in between gives -1. The result is the
// parent's bone_index, not its position in bones.
s32 qcCharacter::GetParentBoneIndex(const FcBoneItem* bone)
{
    if (bone == nullptr || bone->p_node == nullptr || bone->p_node->p_parent == nullptr) {
        return -1;
    }
    const FcBoneItem* parent = FirstBone(bone->p_node->p_parent);
    return parent != nullptr ? parent->bone_index : -1;
}

void qcCharacter::PostLoad()
{
    // Mapping must come first, because CheckData reads m_chainTooLong, which is set while the
    // chains are built.
    MapSkeleton();
    FcString reason;
    m_usable = CheckData(reason);
}

void qcCharacter::MapSkeleton()
{
    // Searches the first child and everything below it, but not that child's siblings.
    skeleton_root = FindSkeletonRoot(p_first_child);
    if (skeleton_root != nullptr) {
        WalkSubtree(skeleton_root, [&](FiSceneNode* node) {
            u32 guard = 0;
            for (FiSceneItem* item = node->p_item; item != nullptr && guard++ < kListLimit; item = item->p_next) {
                const FcBoneItem* b = CastObject<FcBoneItem>(item);
                // Without this test a bad index would write past rest_lengths, since the bones are
                // not checked yet.
                if (b != nullptr && b->bone_index < kMaxBones) {
                    rest_lengths[b->bone_index] = b->rest_length;
                }
            }
        });
    }
    chain_a_count = 0;
    chain_b_count = 0;
    // BuildBoneChain only ever sets this flag, so it is cleared once here and either chain can
    // raise it.
    m_chainTooLong = false;
    // Slots 3 and 6 name the bones where the two arm chains end. An unset slot leaves its chain
    // empty.
    if (SlotBone(3) >= 0 && skeleton_root != nullptr) {
        chain_a_count = BuildBoneChain(skeleton_root, SlotBone(3), chain_a, &m_chainTooLong);
    }
    if (SlotBone(6) >= 0 && skeleton_root != nullptr) {
        chain_b_count = BuildBoneChain(skeleton_root, SlotBone(6), chain_b, &m_chainTooLong);
    }
    const s32 count = BoneCount();
    for (s32 i = 0; i < static_cast<s32>(kMaxBones); ++i) {
        // Positions past the bone list are reset to -1. A signed byte is enough for valid indexes,
        // which stop at 59.
        parent_bones[i] = i < count ? static_cast<s8>(GetParentBoneIndex(bones[i])) : -1;
    }
    const auto& table = AliasTable();
    for (u32 r = 0; r < kAliasRows; ++r) {
        morph_slots[r] = -1;
        // The limit of 128 keeps j within the signed byte that stores it.
        for (u32 j = 0; j < morph_crcs.count && j < 128; ++j) {
            for (u32 c = 0; c < kAliasColumns; ++c) {
                // An empty column names no target.
                if (table[r][c] != 0 && table[r][c] == morph_crcs[j]) {
                    // There is no early exit, so if two targets match one row the later one is
                    // kept: matches at 5 and 9 leave 9.
                    morph_slots[r] = static_cast<s8>(j);
                }
            }
        }
    }
}

// Stops at the first broken rule and puts its description in reason, which is left alone when
// everything passes. The character itself is not changed.
bool qcCharacter::CheckData(FcString& reason) const
{
    const auto fail = [&](const char* why) {
        reason = why;
        return false;
    };
    if (bones.count > kMaxBones) {
        return fail("more than 60 bones");
    }
    // One bit per bone index, so a repeat shows as a bit already set. The range test above must
    // come first, as shifting a 64-bit value by 64 or more is undefined.
    u64 seen = 0;
    for (u32 i = 0; i < bones.count; ++i) {
        if (bones[i] == nullptr || bones[i]->bone_index >= kMaxBones) {
            return fail("a bone without an item or with an index beyond 59");
        }
        const u64 bit = u64(1) << bones[i]->bone_index;
        if ((seen & bit) != 0) {
            return fail("two bones with one bone index");
        }
        seen |= bit;
    }
    if (active_bone_count > kMaxBones) {
        return fail("active_bone_count beyond 60");
    }
    // kMaxSlot is the last slot number, so the list may hold one more entry than that.
    if (named_bone_indices.count > static_cast<u32>(kMaxSlot) + 1) {
        return fail("named_bone_indices: slots beyond 17");
    }
    for (u32 i = 0; i < named_bone_indices.count; ++i) {
        // -1 is allowed and means that the slot has no bone.
        if (named_bone_indices[i] < -1 || named_bone_indices[i] >= static_cast<s32>(kMaxBones)) {
            return fail("named_bone_indices: a bone index beyond 59");
        }
    }
    if (indices_for_named_bones.count > kMaxBones) {
        return fail("indices_for_named_bones: more than 60 bones");
    }
    for (u32 i = 0; i < indices_for_named_bones.count; ++i) {
        if (indices_for_named_bones[i] < -1 || indices_for_named_bones[i] > kMaxSlot) {
            return fail("indices_for_named_bones: a slot beyond 17");
        }
    }
    if (m_chainTooLong) {
        return fail("an arm chain longer than 12 bones");
    }
    if (animations.count != kAnimations || animation_lengths.count != kAnimations ||
        morph_envelopes.count != kAnimations) {
        return fail("not 6 gesture animations");
    }
    if (poses.count != kPoses) {
        return fail("not 14 poses");
    }
    // Longer lists were refused above, so this is the full number of bones and the cap has no
    // effect.
    const u32 boneCount = static_cast<u32>(BoneCount());
    for (u32 p = 0; p < kPoses; ++p) {
        if (poses[p].count < boneCount) {
            return fail("a pose with fewer transforms than bones");
        }
    }
    for (u32 a = 0; a < kAnimations; ++a) {
        // An empty gesture is accepted as absent. One that has envelopes needs at least one for
        // each bone, and the morph envelopes follow the same rule per target.
        if (animations[a].count != 0 && animations[a].count < boneCount) {
            return fail("a gesture animation without one envelope per bone");
        }
        if (morph_envelopes[a].count != 0 && morph_envelopes[a].count < GetMorphCount()) {
            return fail("a gesture animation without one morph envelope per target");
        }
        // Written as a negated range so that NaN, which fails every comparison, is refused as
        // well.
        if (!(animation_lengths[a] >= 0.0f && animation_lengths[a] < 1e6f)) {
            return fail("a gesture animation length that is not a time");
        }
    }
    return true;
}

// Takes a copy, so DrivePilot can pass a local variable. The newest call replaces the one before,
// and the proxy pointer inside is held until then.
void qcCharacter::SetInputs(const qsCharacterInputs& in)
{
    inputs = in;
    has_inputs = true;
}

void qcCharacter::Update(FsSceneUpdateContext context)
{
    FiSceneNode::Update(context);
    // Cleared after the base update, so a result worked out for an earlier update no longer counts
    // as current.
    evaluated = false;
}
