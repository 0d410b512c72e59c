/*
 * Loads a blade proxy from an open file or by name and has its references checked before the
 * caller gets it. The two entry points differ only in the lambda that produces the object; both
 * pass it to LoadCheckedTopObject along with CheckProxy. That check looks at the track, the avatar
 * tree and then the pilot, and stops at the first failure with the field's name in the reason.
 */
#include "blades/BladeProxyFiles.h"

#include "blades/qcBladeProxy.h"
#include "blades/qcCharacter.h"
#include "core/files/FiInputFile.h"
#include "core/objectfile/CheckedObjectLoad.h"
#include "core/objectfile/ObjectFileForms.h"
#include "track/ClientTrackFiles.h"

#include <algorithm>
#include <functional>

namespace {

bool CheckProxy(const qcBladeProxy& proxy, const FcObjectLoadScope& load, FcString& reason)
{
    const u32 made = load.GetAdoptedCount();
    if (proxy.p_track != nullptr) {
        reason = "p_track: a proxy file names no track";
        return false;
    }
    FcArray<const FiObject*> avatar;
    FcString why;
    if (!CollectSceneTree(proxy.p_avatar, made, avatar, why)) {
        reason = FcString("p_avatar: ") + why;
        return false;
    }
    const qcCharacter* pilot = proxy.p_character;
    // A proxy without a pilot is accepted; both pilot checks are skipped for null.
    if (pilot != nullptr && !pilot->CheckData(why)) {
        reason = FcString("p_character: ") + why;
        return false;
    }
    // Binary search needs the avatar list in the same address order that std::less gives. A pilot
    // found in it was already covered by the avatar's walk.
    if (pilot != nullptr &&
        !std::binary_search(avatar.begin(), avatar.end(), static_cast<const FiObject*>(pilot),
                            std::less<const FiObject*>())) {
        FcArray<const FiObject*> apart;
        if (!CollectSceneTree(pilot, made, apart, why)) {
            reason = FcString("p_character: ") + why;
            return false;
        }
        // A pilot outside the avatar must be wholly outside it: one object in both trees is enough
        // to refuse the file.
        for (const FiObject* object : apart) {
            if (std::binary_search(avatar.begin(), avatar.end(), object, std::less<const FiObject*>())) {
                reason = "p_character: the pilot shares nodes with the avatar";
                return false;
            }
        }
    }
    return true;
}

} // namespace

qcBladeProxy* ReadBladeProxyFile(FiInputFile* file, const char* name, FcString& error)
{
    return LoadCheckedTopObject<qcBladeProxy>(
        name, "a blade proxy",
        [&](FcString& message) { return ReadObjectOfEitherForm(file, qcBladeProxy::GetStaticClass(), name, message); },
        CheckProxy, error);
}

qcBladeProxy* LoadBladeProxyFile(const char* name, FcString& error)
{
    return LoadCheckedTopObject<qcBladeProxy>(
        name, "a blade proxy",
        [&](FcString& message) { return LoadObjectFileOfEitherForm(name, qcBladeProxy::GetStaticClass(), message); },
        CheckProxy, error);
}
