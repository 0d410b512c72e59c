// The ghost's proxy and its look: the ghost is its character's blade drawn
// in the ghost shader, pilot and all, so it reads as a translucent, glowing
// copy of the player's own blade.
#include "client/replay/qcTimeTrial.h"

#include "blades/BladeSetUp.h"
#include "blades/qcBladeProxy.h"
#include "blades/qcCharacter.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/text/CrcOfName.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSoftModelXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "graphics/xbox/resources/fiModelXbox.h"
#include "graphics/xbox/resources/fiShaderXbox.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "scene/nodes/FiSceneNode.h"
#include "server/race/qiPlayer.h"
#include "sim/catalogue/qcBladeCatalogue.h"

#include <cstdio>
#include <string>

namespace {

// "blades/<name>/<name>_hull.fab" beside the blade's simulation file.
std::string HullFileName(u32 blade)
{
    const char* simulation = qcBladeCatalogue::GetSimulationFileName(blade);
    if (simulation == nullptr) {
        return std::string();
    }
    std::string name = simulation;
    const std::string suffix = "_sim.fab";
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::string();
    }
    return name.substr(0, name.size() - suffix.size()) + "_hull.fab";
}

// The hull's place in a blade's avatar: its first model item in walk order
// (the proxy file carries the hull there).
// The first model item of the blade's scene outside its pilot, whose body
// keeps its own skinned pass.
FcModelItem* FindHullItem(FiSceneNode* root, const FiSceneNode* pilot)
{
    for (FcSceneNodeIterator it(root); it.current != nullptr; it.Next()) {
        bool inPilot = false;
        for (const FiSceneNode* n = it.current; n != nullptr && n != root && !inPilot; n = n->p_parent) {
            inPilot = n == pilot;
        }
        if (inPilot) {
            continue;
        }
        for (FiSceneItem* item = it.current->p_item; item != nullptr; item = item->p_next) {
            if (FcModelItem* model = CastObject<FcModelItem>(item)) {
                return model;
            }
        }
    }
    return nullptr;
}

// The hull file of the blade, for a proxy whose model item came empty.
fiModelXbox* LoadHull(u32 blade)
{
    const std::string name = HullFileName(blade);
    if (name.empty()) {
        return nullptr;
    }
    FiObject* loaded = LoadBinaryObjectFile(name.c_str(), FiModel::GetStaticClass());
    fiModelXbox* hull = CastObject<fiModelXbox>(loaded);
    if (hull == nullptr) {
        if (loaded != nullptr) {
            loaded->Destroy();
        }
        std::fprintf(stderr, "quintavale: the ghost has no hull: %s cannot be read\n", name.c_str());
    }
    return hull;
}

}  // namespace

bool qcTimeTrial::CreateGhostProxy()
{
    if (p_player == nullptr) {
        return false;
    }
    const u32 blade = p_player->profile.character % qcBladeCatalogue::kBladeCount;
    FcString error;
    qcBladeProxy* proxy = SetUpBladeProxyVisuals(blade, kGhostControlMethod, error);
    if (proxy == nullptr) {
        std::fprintf(stderr, "quintavale: no ghost: %s\n", error.GetChars());
    }
    SetGhostProxy(proxy);
    if (proxy != nullptr) {
        // The ghost shows recorded frames through the playback clock.
        proxy->prediction = true;
        proxy->CollectCameras();
        DressGhost(blade);
    }
    m_ghostVisible = 0;
    return proxy != nullptr && proxy->p_avatar != nullptr;
}

void qcTimeTrial::DressGhost(u32 blade)
{
    fiShaderXbox* shader = CastObject<fiShaderXbox>(GetGhostShader());
    if (m_ghost == nullptr || m_ghost->p_avatar == nullptr || shader == nullptr) {
        return;
    }
    FcModelItem* place = FindHullItem(m_ghost->p_avatar, m_ghost->p_character);
    if (place == nullptr) {
        return;
    }
    // The ghost's proxy was loaded for the ghost alone: its hull is a copy of
    // its own, so the ghost pass goes on it without changing the racing
    // blades' hulls.
    fiModelXbox* hull = CastObject<fiModelXbox>(place->GetModel());
    if (hull == nullptr) {
        if (place->GetModel() != nullptr) {
            return;
        }
        hull = LoadHull(blade);
        if (hull == nullptr) {
            return;
        }
        place->p_model = hull;
    }
    // Every surface in the one shared ghost pass (each takes a counted
    // reference; their own passes go with the last reference).
    for (u32 i = 0; i < hull->surfaces.count; ++i) {
        if (fcSurfaceXbox* surface = hull->surfaces.items[i]) {
            surface->SetShader(shader);
        }
    }
    // The glow follows the channel the time trial refreshes every frame.
    place->glow_channel.crc = CrcOfName("glow");
    DressGhostPilot(shader);
}

void qcTimeTrial::DressGhostPilot(fiShaderXbox* shader)
{
    qcCharacter* pilot = m_ghost->p_character;
    if (pilot == nullptr) {
        return;
    }
    // The pilot's body, a skinned model of the ghost's own proxy, goes
    // through the same passes in the skinned program, so that it is as
    // see-through and glows as the hull does. The copy is held by the
    // body's surfaces alone and goes with the last of them.
    fcShaderXbox* skinned = CastObject<fcShaderXbox>(shader) != nullptr
                                ? static_cast<fcShaderXbox*>(static_cast<FiObject*>(shader)->Clone())
                                : nullptr;
    if (skinned == nullptr) {
        return;
    }
    if (!skinned->CopiedWhole()) {
        skinned->Destroy();
        return;
    }
    for (fiShaderXbox* pass = skinned; pass != nullptr; pass = pass->p_next_shader) {
        fcShaderXbox* x = CastObject<fcShaderXbox>(pass);
        if (fcVertexShader* vs = x != nullptr ? CastObject<fcVertexShader>(x->p_vertex_shader) : nullptr) {
            vs->program = kSkinnedProgram;
        }
    }
    skinned->AddReference();
    for (u32 m = 0; m < pilot->models.Count(); ++m) {
        fcSoftModelXbox* body = CastObject<fcSoftModelXbox>(pilot->models[m]);
        for (u32 i = 0; body != nullptr && i < body->surfaces.count; ++i) {
            if (fcSurfaceXbox* surface = body->surfaces.items[i]) {
                surface->SetShader(skinned);
            }
        }
    }
    skinned->ReleaseReference();
}
