#include "tools/mkcontent/blades/BladeProxyContent.h"

#include "blades/qcBladeProxy.h"
#include "blades/qcCharacter.h"
#include "scene/items/lights/FcLensFlareItem.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcVelocityNode.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "tools/mkcontent/blades/BladeCameraContent.h"
#include "tools/mkcontent/common/DrawableContent.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "tools/mkcontent/blades/PilotContent.h"
#include "tools/mkcontent/common/SceneBuilder.h"
#include "tools/mkcontent/effects/MotionEffectContent.h"
#include "tools/mkcontent/effects/RaceLookContent.h"
#include "track/effects/qcDamageIncrementExplosion.h"

#include <cstdio>

namespace {

// The engine flare's colour and options, by which the proxy finds it.
constexpr u32 kEngineFlareColour = 0xFFCCC17F;
// Where the pilot's own origin sits on the hull, its seat on the deck:
// the deck is at 0.5, the cowl spans z -0.6 to 0.4.
const FcVector kPilotSeat{0.0f, 0.13f, -1.05f};

// The spots of the hull where damage bursts, on the hull's surface: the
// body's nose, tail, flanks and canopy, and the outer side of each pod. Each
// takes the paint of its part, the colour its flakes fly in.
struct sDamageSpot {
    FcVector place;
    bool pod;
};
const sDamageSpot kDamageSpots[] = {
    {{0.0f, 0.3f, 2.0f}, false},   {{0.0f, 0.3f, -2.0f}, false}, {{-0.6f, 0.3f, 1.0f}, false},
    {{0.6f, 0.3f, -1.0f}, false},  {{0.0f, 0.8f, 0.0f}, false},  {{-1.6f, 0.2f, 0.8f}, true},
    {{1.6f, 0.2f, -0.6f}, true},
};

void AddDamageMarkers(SceneBuilder& b, FiSceneNode* hull, u32 blade)
{
    for (const sDamageSpot& spot : kDamageSpots) {
        qcDamageIncrementExplosion* marker = b.Node<qcDamageIncrementExplosion>(hull, spot.place);
        if (marker != nullptr) {
            marker->colour = BladePaint(blade, spot.pod);
        }
    }
}

FiSceneNode* BuildAvatar(SceneBuilder& b, u32 blade)
{
    FcVelocityNode* root = b.Node<FcVelocityNode>(nullptr, {});
    // The hull sits on the avatar's origin, nose along +z, the pilot's seat
    // on its back; the proxy carries its own copy, so a blade loads in one
    // read and a blade's look (the ghost's) can change without touching
    // the others.
    FcSceneNode* hull = b.Node(root, {});
    FcModelItem* model = b.Item<FcModelItem>(hull);
    if (model != nullptr) {
        fcModelXbox* made = MakeBladeHull(blade);
        if (made == nullptr) {
            b.Fail();
        }
        model->p_model = made;
    }
    AddDamageMarkers(b, hull, blade);

    FcSceneNode* engine = b.Node(root, {0.0f, 0.0f, -4.0f});
    FcLensFlareItem* flare = b.Item<FcLensFlareItem>(engine);
    if (flare != nullptr) {
        if (flare->lens_flare.intensity.AddKeyframe(0.0f, 0.18f) == nullptr) {
            b.Fail();
        }
        flare->lens_flare.intensity.changed = false;
        flare->lens_flare.nominal_distance = 1.0f;
        flare->lens_flare.options = 1;
        flare->lens_flare.argb = kEngineFlareColour;
    }

    AddBladeEngine(b, root);

    const float lift = static_cast<float>(blade % 3) * 0.1f;
    AddBladeCameras(b, root, lift);
    AddBladeTrails(b, root);
    return root;
}

// The blade's pilot: it sits astride the hull's back behind the cowl, its
// legs along the deck and its hands on the cowl's rear edge. Stored as the
// avatar's first child, where the proxy's load would link it, so that a
// loaded proxy saves as it was read.
qcCharacter* SeatPilot(SceneBuilder& b, FiSceneNode* avatar, u32 blade)
{
    qcCharacter* pilot = MakePilot(blade);
    if (pilot == nullptr || avatar == nullptr || !FiSceneNode::AddChild(avatar, pilot)) {
        if (pilot != nullptr) {
            pilot->Destroy();
        }
        b.Fail();
        return nullptr;
    }
    pilot->transform.translation = kPilotSeat;
    return pilot;
}

} // namespace

bool WriteBladeProxies(const std::string& dir, tContentWriter write)
{
    bool ok = true;
    for (u32 blade = 0; blade < qcBladeCatalogue::kBladeCount; ++blade) {
        const char* name = qcBladeCatalogue::GetProxyFileName(blade);
        SceneBuilder b;
        qcBladeProxy* proxy = b.Make<qcBladeProxy>();
        if (proxy != nullptr) {
            proxy->p_avatar = BuildAvatar(b, blade);
            proxy->p_character = SeatPilot(b, proxy->p_avatar, blade);
        }
        if (!b.Ok()) {
            std::fprintf(stderr, "mkcontent: %s: out of memory\n", name);
            ok = false;
        } else {
            ok = write(dir, name, proxy) && ok;
        }
        if (proxy != nullptr) {
            proxy->Destroy();
        }
    }
    // Each character's pilot, in a file of its own beside the proxy.
    return WritePilotFiles(dir, write) && ok;
}

std::vector<std::string> BladeProxyFileNames()
{
    std::vector<std::string> names;
    for (u32 blade = 0; blade < qcBladeCatalogue::kBladeCount; ++blade) {
        names.emplace_back(qcBladeCatalogue::GetProxyFileName(blade));
    }
    return names;
}
