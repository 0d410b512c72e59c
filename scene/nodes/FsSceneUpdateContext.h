#pragma once

class FcChannelsItem;

// What a scene update hands down the tree, by value: the channels item in
// effect for the part of the walk that follows (not owned; null at a root
// unless the caller supplies one) and the frame's time step in seconds.
// Items get a pointer to their node's own copy, in which a channels item
// puts itself for the items after it and the node's subtree.
struct FsSceneUpdateContext {
    FcChannelsItem* p_channels = nullptr;
    float time_step = 0.0f;
};
