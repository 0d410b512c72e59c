#pragma once

// The generated demo scenes as the scene tests read them.
#include "core/files/FcMemoryInputFile.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "scene/nodes/FiSceneNode.h"
#include "scene/nodes/SceneFiles.h"
#include "tests/sim/GeneratedTrackSupport.h"

#include <gtest/gtest.h>

#include <vector>

// The items of class T (or derived from it) in the subtree, node by node in
// walk order.
template <typename T>
std::vector<T*> ItemsOf(FiSceneNode* root)
{
    std::vector<T*> found;
    for (FcSceneNodeIterator it(root); it.current != nullptr; it.Next()) {
        for (FiSceneItem* item = it.current->p_item; item != nullptr; item = item->p_next) {
            if (T* typed = CastObject<T>(item)) {
                found.push_back(typed);
            }
        }
    }
    return found;
}

inline FiSceneNode* ReadScene(const std::vector<u8>& bytes, const char* name, FcString& error)
{
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    return ReadSceneFile(&file, name, error);
}

// A generated scene, read and checked; destroyed with the object.
class DemoScene {
public:
    explicit DemoScene(const char* name)
    {
        FcString error;
        root = ReadScene(ReadContentFile(name), name, error);
        EXPECT_NE(root, nullptr) << error.GetChars();
    }
    ~DemoScene()
    {
        if (root != nullptr) {
            root->Destroy();
        }
    }
    DemoScene(const DemoScene&) = delete;
    DemoScene& operator=(const DemoScene&) = delete;

    // What an owner of a driver table does: the first channels item of the
    // root gets the table.
    FcChannelsItem* ChannelsOfRoot() const
    {
        for (FiSceneItem* item = root->p_item; item != nullptr; item = item->p_next) {
            if (FcChannelsItem* channels = CastObject<FcChannelsItem>(item)) {
                return channels;
            }
        }
        return nullptr;
    }

    template <typename T>
    std::vector<T*> Nodes() const
    {
        std::vector<T*> found;
        for (FcSceneNodeIterator it(root); it.current != nullptr; it.Next()) {
            if (T* node = CastObject<T>(it.current)) {
                found.push_back(node);
            }
        }
        return found;
    }

    template <typename T>
    std::vector<T*> Items() const
    {
        return ItemsOf<T>(root);
    }

    FiSceneNode* root = nullptr;
};
