#include "graphics/particles/SettingsFiles.h"

#include "core/files/FilePaths.h"
#include "core/object/FiObject.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "services/resource/FiResource.h"

#include <string>

namespace {

// The settings the file holds; null when it holds none of the class. A file
// that is there but cannot be used is said: its owner goes on with the
// defaults.
template <typename Load>
FiObject* LoadOwned(const FcString& file, FiClass* c, Load load)
{
    FcObjectLoadScope own;
    FsXmlLoadReport report;
    FiObject* object = load(report);
    if (object != nullptr && !object->IsA(c)) {
        // Left to the scope, which destroys what the file made.
        WarnContentUnusable(file.GetChars(), "damaged", (std::string("it holds no ") + c->GetName().GetChars()).c_str());
        return nullptr;
    }
    if (object == nullptr && report.status != FsObjectLoadReport::kNotFound) {
        WarnContentUnusable(file.GetChars(), report);
    }
    own.Release();
    return object;
}

} // namespace

FcString SettingsFileName(const FcString& name, const char* extension)
{
    std::string file = StripExtension(name).GetChars();
    file += extension;
    NormalisePath(file.data());
    return FcString(file.c_str());
}

FiObject* LoadSettingsObject(const FcString& name, FiClass* c)
{
    const FcString file = SettingsFileName(name);
    return LoadOwned(file, c, [&](FsXmlLoadReport& report) { return LoadBinaryObjectFile(file.GetChars(), c, report); });
}

FiObject* LoadTextSettingsObject(const FcString& name, FiClass* c)
{
    const FcString file = SettingsFileName(name, ".xml");
    return LoadOwned(file, c, [&](FsXmlLoadReport& report) { return LoadXmlObjectFile(file.GetChars(), c, report); });
}
