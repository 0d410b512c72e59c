#pragma once

#include "core/envelopes/FcTransformEnvelope.h"
#include "scene/nodes/FcSceneNode.h"
#include "tools/mkcontent/common/ContentFiles.h"

#include <initializer_list>
#include <string>
#include <vector>

class FcBookmarkItem;
class FcChannelsItem;
class FiExpression;

// Makes the objects of one scene. Every maker answers null once memory has
// run out (and frees what it was handed), so a scene is built to its end and
// then either written whole or not at all.
class SceneBuilder {
public:
    bool Ok() const { return m_ok; }
    // Memory ran out somewhere outside the makers.
    void Fail() { m_ok = false; }

    template <typename T>
    T* Make()
    {
        T* object = T::Create();
        m_ok = m_ok && object != nullptr;
        return object;
    }

    // A node under parent (a root when parent is null), placed by
    // translation, heading (radians about y) and scaling.
    template <typename T = FcSceneNode>
    T* Node(FiSceneNode* parent, const FcVector& translation, float heading = 0.0f,
            const FcVector& scaling = {1.0f, 1.0f, 1.0f})
    {
        T* node = Make<T>();
        if (node == nullptr) {
            return nullptr;
        }
        node->transform.translation = translation;
        node->transform.rotation.SetRotationY(heading);
        node->transform.scaling = scaling;
        if (parent != nullptr && !FiSceneNode::AddChild(parent, node)) {
            m_ok = false;
            node->Destroy();
            return nullptr;
        }
        return node;
    }

    // An item at the head of node's list: add a node's items last to first.
    template <typename T>
    T* Item(FiSceneNode* node)
    {
        T* item = node != nullptr ? Make<T>() : nullptr;
        if (item != nullptr && !FiSceneNode::AddItem(node, item)) {
            m_ok = false;
            item->Destroy();
            return nullptr;
        }
        m_ok = m_ok && item != nullptr;
        return item;
    }

    // Items and expression leaves with their one setting.
    FcBookmarkItem* Bookmark(FiSceneNode* node, u32 type);
    FiExpression* Constant(float value);
    FiExpression* Driver(const char* name);
    FiExpression* GameTime();

    template <typename T>
    T* Unary(FiExpression* operand)
    {
        T* e = operand != nullptr ? Make<T>() : nullptr;
        if (e == nullptr) {
            Drop(operand);
            return nullptr;
        }
        e->p_next = operand;
        return e;
    }

    template <typename T>
    T* Binary(FiExpression* left, FiExpression* right)
    {
        T* e = left != nullptr && right != nullptr ? Make<T>() : nullptr;
        if (e == nullptr) {
            Drop(left);
            Drop(right);
            return nullptr;
        }
        e->p_left = left;
        e->p_right = right;
        return e;
    }

    // Unary nodes with a range (clamp, ramp).
    template <typename T>
    T* Ranged(FiExpression* operand, float min, float max)
    {
        T* e = Unary<T>(operand);
        if (e != nullptr) {
            e->min = min;
            e->max = max;
        }
        return e;
    }

    // The named channel of the item computed by chain (which the item then
    // owns, or which is destroyed when it cannot be added).
    void Channel(FcChannelsItem* item, const char* name, FiExpression* chain, float value = 0.0f);

    // Linear keys at times, each with the values of the channels in mask
    // (lowest channel first); the other channels hold the node's place,
    // unscaled and unturned.
    void Motion(FiSceneNode* node, FcTransformEnvelope& motion, u16 mask, u8 endBehaviour,
                std::initializer_list<float> times, std::initializer_list<float> values);

private:
    static void Drop(FiExpression* e);

    bool m_ok = true;
};


// One scene file: its name and what builds its tree.
struct sSceneRecipe {
    const char* name;
    FiSceneNode* (*build)(SceneBuilder&);
};

// Builds each scene and writes it whole (or reports that memory ran out);
// false when one could not be made or written.
bool WriteRecipes(const std::string& dir, tContentWriter write, const sSceneRecipe* begin, const sSceneRecipe* end);

// The file names of the recipes, in order.
std::vector<std::string> RecipeNames(const sSceneRecipe* begin, const sSceneRecipe* end);
