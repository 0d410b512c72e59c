/*
 * Loads a track's client part and refuses it unless its object links form the expected trees.
 * ReadClientTrack and LoadClientTrack pass CheckClientPart to the loader, which confirms the class
 * and calls ValidateClientTrack. That in turn flattens the scene and each sky with
 * CollectSceneTree into pointer arrays and compares them. The arrays must be sorted before
 * Contains or the duplicate checks use them. Each refusal adds its field name in front of the
 * reason on the way out.
 */
#include "track/ClientTrackFiles.h"

#include "core/objectfile/FcObjectLoadScope.h"
#include "scene/items/FiSceneItem.h"
#include "scene/nodes/FiSceneNode.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/TrackLoading.h"
#include "sim/track/qcCommonTrack.h"
#include "track/qcClientTrack.h"
#include "track/crowds/qcCrowdItem.h"
#include "track/qcSkyNode.h"

#include <algorithm>
#include <functional>

namespace {

// Answers false so that a check can set its reason and fail in one return statement.
bool Refuse(FcString& reason, const char* why)
{
    reason = why;
    return false;
}

// Binary search, valid only on an array sorted with std::less, as CollectSceneTree leaves it on
// success.
bool Contains(const FcArray<const FiObject*>& sorted, const FiObject* object)
{
    return std::binary_search(sorted.begin(), sorted.end(), object, std::less<const FiObject*>());
}

// The generated camera PostLoad puts in the scene is not the file's: the
// walk allows for it.
constexpr u32 kObjectsAddedByPostLoad = 1;

bool CheckClientPart(const FiObject* client, u32 made, FcString& reason)
{
    const qcClientTrack* track = CastObject<qcClientTrack>(client);
    if (track == nullptr) {
        return Refuse(reason, "p_client_track: the file holds no client track");
    }
    // Made bounds the walk, raised by one for the camera; without that allowance a scene using
    // every object of the file would be refused as a cycle.
    if (!ValidateClientTrack(*track, made + kObjectsAddedByPostLoad, reason)) {
        reason = FcString("p_client_track.") + reason;
        return false;
    }
    return true;
}

} // namespace

// Walks the tree with its own stack of pending nodes, so depth costs no call stack. A null root is
// an empty tree and passes. After a failure seen may be partly filled and unsorted.
bool CollectSceneTree(const FiSceneNode* root, u32 limit, FcArray<const FiObject*>& seen, FcString& reason)
{
    if (root == nullptr) {
        return true;
    }
    if (root->p_parent != nullptr || root->p_next_sibling != nullptr) {
        return Refuse(reason, "the top node has a parent or siblings");
    }
    // The limit counts only objects added by this call, though the final sort and duplicate check
    // cover everything already in seen.
    const u32 first = seen.count;
    FcArray<const FiSceneNode*> pending;
    const auto note = [&](const FiObject* object) {
        // Ends a walk round a cycle, which would otherwise never stop. With a limit of 5, the
        // sixth object met is refused, even if it is a repeat.
        if (seen.count - first >= limit) {
            return Refuse(reason, "objects of the scene are linked in a cycle or more than once");
        }
        return seen.Add(object) != nullptr || Refuse(reason, "out of memory while checking the scene");
    };
    if (!note(root) || pending.Add(root) == nullptr) {
        return false;
    }
    while (pending.count != 0) {
        // Takes the last entry off the stack, so the children noted last are visited first.
        const FiSceneNode* node = pending[--pending.count];
        for (const FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
            if (item->p_node != node) {
                return Refuse(reason, "an item does not name the node that lists it");
            }
            if (!note(item)) {
                return false;
            }
        }
        for (const FiSceneNode* child = node->p_first_child; child != nullptr; child = child->p_next_sibling) {
            if (child->p_parent != node) {
                return Refuse(reason, "a child node does not name the node that lists it as its parent");
            }
            if (!note(child) || pending.Add(child) == nullptr) {
                return false;
            }
        }
    }
    std::sort(seen.begin(), seen.end(), std::less<const FiObject*>());
    // Sorting puts equal pointers side by side: A, B, A becomes A, A, B, and the pair is found.
    if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) {
        return Refuse(reason, "an object is linked into the scene more than once");
    }
    return true;
}

// Checks the scene first, because the sky and crowd checks search its sorted list. A missing scene
// passes as empty, but then no crowd marker can be accepted.
bool ValidateClientTrack(const qcClientTrack& track, u32 limit, FcString& reason)
{
    if (track.proxies.count != 0) {
        return Refuse(reason, "proxies: a track file lists no proxies");
    }
    FcArray<const FiObject*> scene;
    FcString why;
    if (!CollectSceneTree(track.p_scene, limit, scene, why)) {
        reason = FcString("p_scene: ") + why;
        return false;
    }
    FcArray<const FiObject*> skies;
    for (u32 i = 0; i < track.skies.count; ++i) {
        const qcSkyNode* sky = track.skies.items[i];
        if (sky == nullptr) {
            return Refuse(reason, "skies: a sky is missing");
        }
        if (Contains(scene, sky)) {
            return Refuse(reason, "skies: a sky is part of the track's scene");
        }
        FcArray<const FiObject*> tree;
        if (!CollectSceneTree(sky, limit, tree, why)) {
            reason = FcString("skies: ") + why;
            return false;
        }
        for (const FiObject* object : tree) {
            // Skies gathers the objects of all skies so far, so each new tree is compared with the
            // scene here and with the earlier skies after the sort.
            if (Contains(scene, object) || skies.Add(object) == nullptr) {
                return Refuse(reason, "skies: a sky shares nodes with the scene or another sky");
            }
        }
        std::sort(skies.begin(), skies.end(), std::less<const FiObject*>());
        if (std::adjacent_find(skies.begin(), skies.end()) != skies.end()) {
            return Refuse(reason, "skies: a sky is listed twice or shares nodes with another");
        }
    }
    // No sky in use is allowed; one that is set must be in the list, since only listed skies have
    // had their trees checked.
    if (track.p_sky != nullptr) {
        bool listed = false;
        for (u32 i = 0; i < track.skies.count; ++i) {
            listed = listed || track.skies.items[i] == track.p_sky;
        }
        if (!listed) {
            return Refuse(reason, "p_sky: the sky in use is not one of the skies");
        }
    }
    FcArray<const FiObject*> markers;
    for (u32 i = 0; i < track.crowds.count; ++i) {
        if (track.crowds.items[i] == nullptr || !Contains(scene, track.crowds.items[i])) {
            return Refuse(reason, "crowds: a crowd marker is not an item of the track's scene");
        }
        if (markers.Add(track.crowds.items[i]) == nullptr) {
            return Refuse(reason, "crowds: out of memory while checking the crowd markers");
        }
    }
    // The crowd manager builds and frees one crowd per entry.
    std::sort(markers.begin(), markers.end(), std::less<const FiObject*>());
    if (std::adjacent_find(markers.begin(), markers.end()) != markers.end()) {
        return Refuse(reason, "crowds: a crowd marker is listed twice");
    }
    return true;
}

qcClientTrack* ReadClientTrack(FiInputFile* file, const FcString& trackName, FcString& error)
{
    sTrackParts parts;
    if (!ReadTrack(file, trackName, qcClientTrack::GetStaticClass(), qcServerTrack::GetStaticClass(), parts, error,
                   CheckClientPart)) {
        return nullptr;
    }
    // CheckClientPart has already refused any other class, so the cast only restores the type.
    return CastObject<qcClientTrack>(parts.client_track);
}

qcClientTrack* LoadClientTrack(const FcString& trackName, FcString& error)
{
    sTrackParts parts;
    if (!LoadTrack(trackName, qcClientTrack::GetStaticClass(), qcServerTrack::GetStaticClass(), parts, error,
                   CheckClientPart)) {
        return nullptr;
    }
    // The caller takes over the track and must destroy it.
    return CastObject<qcClientTrack>(parts.client_track);
}
