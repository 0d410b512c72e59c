/*
 * Fills in the objects of a scene tree and runs the recipes that turn such trees into files. A
 * failed step clears the builder's m_ok flag and building goes on, since the item and expression
 * makers accept the nulls that earlier steps return. WriteRecipes tests the flag once per scene,
 * after the recipe's build function has returned.
 */
#include "tools/mkcontent/common/SceneBuilder.h"

#include "core/text/CrcOfName.h"
#include "scene/channels/FcChannelDriver.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/channels/expressions/FcConstantExpression.h"
#include "scene/channels/expressions/FcGameTimeExpression.h"
#include "scene/items/FcBookmarkItem.h"

#include <cstdio>

FcBookmarkItem* SceneBuilder::Bookmark(FiSceneNode* node, u32 type)
{
    FcBookmarkItem* bookmark = Item<FcBookmarkItem>(node);
    if (bookmark != nullptr) {
        bookmark->type = type;
    }
    return bookmark;
}

FiExpression* SceneBuilder::Constant(float value)
{
    FcConstantExpression* e = Make<FcConstantExpression>();
    if (e != nullptr) {
        e->constant_value = value;
    }
    return e;
}

FiExpression* SceneBuilder::Driver(const char* name)
{
    FcChannelDriver* e = Make<FcChannelDriver>();
    if (e != nullptr) {
        e->hashed_name = CrcOfName(name);
    }
    return e;
}

FiExpression* SceneBuilder::GameTime()
{
    return Make<FcGameTimeExpression>();
}

void SceneBuilder::Channel(FcChannelsItem* item, const char* name, FiExpression* chain, float value)
{
    // The null tests come first, so SetChannel is not reached without an item and a chain; Drop
    // accepts a null chain.
    if (item == nullptr || chain == nullptr || !item->SetChannel(CrcOfName(name), {value, chain})) {
        m_ok = false;
        Drop(chain);
    }
}

void SceneBuilder::Motion(FiSceneNode* node, FcTransformEnvelope& motion, u16 mask, u8 endBehaviour,
                          std::initializer_list<float> times, std::initializer_list<float> values)
{
    // Empties both lists first, so a second call replaces the old keys instead of adding to them.
    motion.keyframes.FreeItems();
    motion.Values.FreeItems();
    for (float time : times) {
        FcTransformEnvelope::sKeyframeHeader key;
        key.time = time;
        m_ok = m_ok && motion.keyframes.Add(key) != nullptr;
    }
    for (float value : values) {
        m_ok = m_ok && motion.Values.Add(value) != nullptr;
    }
    // Counts the set bits of mask: 0x0005 selects channels 0 and 2 and gives 2, so three times
    // call for six values.
    u8 count = 0;
    for (u32 k = 0; k < FcTransformEnvelope::kChannels; ++k) {
        count = static_cast<u8>(count + ((mask >> k) & 1u));
        motion.InitialChannel[k] = k >= 3 && k <= 5 ? 1.0f : 0.0f;
    }
    // Overwrites the zeros that the loop has just put in channels 0 to 2, so this must stay after
    // it.
    const FcVector& place = node->transform.translation;
    motion.InitialChannel[0] = place.x;
    motion.InitialChannel[1] = place.y;
    motion.InitialChannel[2] = place.z;
    motion.channel_mask = mask;
    motion.channel_count = count;
    motion.end_behaviour = endBehaviour;
}

void SceneBuilder::Drop(FiExpression* e)
{
    if (e != nullptr) {
        e->Destroy();
    }
}

bool WriteRecipes(const std::string& dir, tContentWriter write, const sSceneRecipe* begin, const sSceneRecipe* end)
{
    bool ok = true;
    for (const sSceneRecipe* scene = begin; scene != end; ++scene) {
        // A fresh builder per scene keeps one scene's failure from marking the next.
        SceneBuilder builder;
        FiSceneNode* root = scene->build(builder);
        if (root == nullptr || !builder.Ok()) {
            std::fprintf(stderr, "mkcontent: %s: out of memory\n", scene->name);
            ok = false;
        } else {
            // The write stands before ok so that later scenes are still written after a failure.
            ok = write(dir, scene->name, root) && ok;
        }
        // A failed build can still return a root, so the tree is destroyed on both paths.
        if (root != nullptr) {
            root->Destroy();
        }
    }
    return ok;
}

std::vector<std::string> RecipeNames(const sSceneRecipe* begin, const sSceneRecipe* end)
{
    std::vector<std::string> names;
    for (const sSceneRecipe* scene = begin; scene != end; ++scene) {
        names.emplace_back(scene->name);
    }
    return names;
}
