/*
 * Loads scenes from files and accepts them by counting. ValidateSceneTree walks the tree and notes
 * the address of every node, item, expression, emitter object and loaded model it meets; the notes
 * must then be free of duplicates and as many as the objects the load made. Pending nodes and
 * expressions wait on explicit stacks, so a deep tree does not deepen the call stack.
 * LoadSceneFile and ReadSceneFile differ only in their source and share the check.
 */
#include "scene/nodes/SceneFiles.h"

#include "core/files/FiInputFile.h"
#include "core/objectfile/CheckedObjectLoad.h"
#include "core/objectfile/ObjectFileForms.h"
#include "core/string/FcString.h"
#include "graphics/interfaces/FiModel.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/items/FiParticleEmitterItem.h"
#include "scene/items/FiSceneItem.h"
#include "scene/items/models/FiModelItem.h"
#include "scene/nodes/FiSceneNode.h"

#include <algorithm>
#include <functional>

namespace {

// The objects of a tree as a walk meets them, refusing the walk once it
// meets more than the limit.
class SeenObjects {
public:
    SeenObjects(u32 limit, FcString& reason) : m_limit(limit), m_reason(reason) {}

    bool Note(const FiObject* object)
    {
        // Repeats are noted again rather than filtered out, so a walk caught in a cycle keeps
        // adding until it hits this limit. With a limit of 5, the sixth object is refused.
        if (m_objects.count >= m_limit) {
            m_reason = "objects of the scene are linked in a cycle or more than once";
            return false;
        }
        if (m_objects.Add(object) == nullptr) {
            m_reason = "out of memory while checking the scene";
            return false;
        }
        return true;
    }

    u32 Count() const { return m_objects.count; }

    // True when no object was met twice.
    bool AllDistinct()
    {
        // Sorting brings equal addresses together, so comparing neighbours is enough. It loses the
        // order of the walk, which nothing needs afterwards.
        std::sort(m_objects.begin(), m_objects.end(), std::less<const FiObject*>());
        return std::adjacent_find(m_objects.begin(), m_objects.end()) == m_objects.end();
    }

private:
    u32 m_limit;
    FcString& m_reason;
    FcArray<const FiObject*> m_objects;
};

template <typename T>
bool Push(FcArray<const T*>& stack, const T* object, FcString& reason)
{
    if (stack.Add(object) == nullptr) {
        reason = "out of memory while checking the scene";
        return false;
    }
    return true;
}

bool Refuse(const FcString& reason, FcString& why)
{
    // Returns false so that a caller can set the reason and fail in one expression.
    why = reason;
    return false;
}

bool ValidateExpressions(FcArray<const FiExpression*>& pending, SeenObjects& seen, FcString& reason)
{
    while (pending.count != 0) {
        // The expressions on the stack were noted when they were pushed, so only their operands
        // are noted here. Null operands are skipped.
        const FiExpression* node = pending[--pending.count];
        const FiExpression* operands[2] = {};
        const u32 count = GetExpressionOperands(node, operands);
        for (u32 i = 0; i < count; ++i) {
            if (operands[i] != nullptr && !(seen.Note(operands[i]) && Push(pending, operands[i], reason))) {
                return false;
            }
        }
    }
    return true;
}

bool CheckSceneTree(const FiSceneNode& root, const FcObjectLoadScope& made, FcString& reason)
{
    // The number of adopted objects serves as both the limit of the walk and the total it must
    // reach.
    return ValidateSceneTree(&root, made.GetAdoptedCount(), reason, &made);
}

// Notes, once each, the models in held that the load made.
bool NoteLoadedModels(FcArray<const FiModel*>& held, const FcObjectLoadScope* load, SeenObjects& seen)
{
    // Several items may share a model, and noting it for each would look like a double link to
    // AllDistinct. If the items hold M1, M2 and M1, and only M1 is from this load, M1 is noted
    // once and M2 not at all.
    std::sort(held.begin(), held.end(), std::less<const FiModel*>());
    const FiModel* const* end = std::unique(held.begin(), held.end());
    for (const FiModel* const* model = held.begin(); model != end; ++model) {
        if (load != nullptr && load->Holds(*model) && !seen.Note(*model)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool ValidateSceneTree(const FiSceneNode* root, u32 made, FcString& reason, const FcObjectLoadScope* load)
{
    if (root == nullptr) {
        return Refuse("no scene", reason);
    }
    // The walk starts at root and goes down, so it would never meet a parent or sibling of root.
    if (root->p_parent != nullptr || root->p_next_sibling != nullptr) {
        return Refuse("the top node has a parent or siblings", reason);
    }
    SeenObjects seen(made, reason);
    FcArray<const FiSceneNode*> nodes;
    FcArray<const FiExpression*> expressions;
    FcArray<const FiModel*> models;
    // Nodes are noted when pushed, not when popped; the loop below keeps to this, so each link to
    // a node counts once.
    if (!seen.Note(root) || !Push(nodes, root, reason)) {
        return false;
    }
    bool ok = true;
    while (ok && nodes.count != 0) {
        const FiSceneNode* node = nodes[--nodes.count];
        for (const FiSceneItem* item = node->p_item; ok && item != nullptr; item = item->p_next) {
            if (item->p_node != node) {
                return Refuse("an item does not name the node that lists it", reason);
            }
            ok = seen.Note(item);
            // Testing ok first keeps a refused item from adding its models; the models themselves
            // are noted after the walk, once the list is complete.
            if (const FiModelItem* holder = CastObject<FiModelItem>(item); ok && holder != nullptr) {
                ok = holder->AddModelsTo(models) || Refuse("out of memory while checking the scene", reason);
            }
            if (const FcChannelsItem* channels = CastObject<FcChannelsItem>(item)) {
                channels->ForEachOwnedChain([&](const FiExpression* chain) {
                    // The callback cannot stop the enumeration, so after a failure the test of ok
                    // turns the remaining calls into no-ops and keeps the first reason.
                    ok = ok && seen.Note(chain) && Push(expressions, chain, reason);
                });
            }
            if (const FiParticleEmitterItem* emitter = CastObject<FiParticleEmitterItem>(item)) {
                const FiObject* stored[3] = {};
                const u32 n = emitter->GetStoredObjects(stored);
                for (u32 i = 0; i < n; ++i) {
                    ok = ok && seen.Note(stored[i]);
                }
            }
        }
        for (const FiSceneNode* child = node->p_first_child; ok && child != nullptr; child = child->p_next_sibling) {
            if (child->p_parent != node) {
                return Refuse("a child node does not name the node that lists it as its parent", reason);
            }
            ok = seen.Note(child) && Push(nodes, child, reason);
        }
    }
    // Runs only after the node walk has gathered all expression roots and models. Each step sets
    // its own reason when it fails.
    if (!ok || !ValidateExpressions(expressions, seen, reason) || !NoteLoadedModels(models, load, seen)) {
        return false;
    }
    // Must come before the comparison of counts, since a duplicate can hide a stray object: of 5
    // objects made, 4 in the tree with one linked twice also give 5 notes.
    if (!seen.AllDistinct()) {
        return Refuse("an object is linked into the scene more than once", reason);
    }
    // The limit keeps the count from exceeding made, so a difference means objects were left out:
    // 6 made and 5 noted leaves one that the tree does not own.
    if (seen.Count() != made) {
        return Refuse("the file holds objects that are not part of its scene tree", reason);
    }
    return true;
}

FiSceneNode* LoadSceneFile(const char* name, FcString& error)
{
    // The reader is passed as a callable, and CheckSceneTree decides whether its result is
    // accepted.
    return LoadCheckedTopObject<FiSceneNode>(
        name, "a scene node",
        [&](FcString& message) { return LoadObjectFileOfEitherForm(name, FiSceneNode::GetStaticClass(), message); },
        CheckSceneTree, error);
}

FiSceneNode* ReadSceneFile(FiInputFile* file, const char* name, FcString& error)
{
    return LoadCheckedTopObject<FiSceneNode>(
        name, "a scene node",
        [&](FcString& message) { return ReadObjectOfEitherForm(file, FiSceneNode::GetStaticClass(), name, message); },
        CheckSceneTree, error);
}
