#include "blades/BladeProxyFiles.h"

#include "blades/qcBladeProxy.h"
#include "blades/qcCharacter.h"
#include "core/files/FiInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/ObjectFileForms.h"
#include "track/ClientTrackFiles.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <strings.h>

namespace {

bool Check(const qcBladeProxy& proxy, u32 made, FcString& reason)
{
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
    if (pilot != nullptr && !pilot->CheckData(why)) {
        reason = FcString("p_character: ") + why;
        return false;
    }
    if (pilot != nullptr &&
        !std::binary_search(avatar.begin(), avatar.end(), static_cast<const FiObject*>(pilot),
                            std::less<const FiObject*>())) {
        FcArray<const FiObject*> apart;
        if (!CollectSceneTree(pilot, made, apart, why)) {
            reason = FcString("p_character: ") + why;
            return false;
        }
        for (const FiObject* object : apart) {
            if (std::binary_search(avatar.begin(), avatar.end(), object, std::less<const FiObject*>())) {
                reason = "p_character: the pilot shares nodes with the avatar";
                return false;
            }
        }
    }
    return true;
}

template <typename Read>
qcBladeProxy* ReadChecked(const char* name, Read read, FcString& error)
{
    FcObjectLoadScope made;
    FcString message;
    FiObject* top = read(message);
    if (top == nullptr) {
        error = message.IsEmpty() ? FcString(name) + ": no object in the file" : message;
        return nullptr;
    }
    qcBladeProxy* proxy = CastObject<qcBladeProxy>(top);
    FcString reason;
    if (proxy == nullptr) {
        reason = "the top object is not a blade proxy";
    } else if (Check(*proxy, made.GetAdoptedCount(), reason)) {
        made.Commit(proxy);
        return proxy;
    }
    error = FcString(name) + ": " + reason;
    return nullptr;
}

} // namespace

qcBladeProxy* ReadBladeProxyFile(FiInputFile* file, const char* name, FcString& error)
{
    return ReadChecked(
        name,
        [&](FcString& message) { return ReadObjectOfEitherForm(file, qcBladeProxy::GetStaticClass(), name, message); },
        error);
}

qcBladeProxy* LoadBladeProxyFile(const char* name, FcString& error)
{
    const size_t length = std::strlen(name);
    const bool text = length >= 4 && strcasecmp(name + length - 4, ".xml") == 0;
    return ReadChecked(
        name,
        [&](FcString& message) -> FiObject* {
            if (text) {
                FsXmlLoadReport report;
                FiObject* object = LoadXmlObjectFile(name, qcBladeProxy::GetStaticClass(), report);
                message = report.message;
                return object;
            }
            FsObjectLoadReport report;
            FiObject* object = LoadBinaryObjectFile(name, qcBladeProxy::GetStaticClass(), report);
            message = report.message;
            return object;
        },
        error);
}
