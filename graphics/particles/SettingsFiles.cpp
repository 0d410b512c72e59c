#include "graphics/particles/SettingsFiles.h"

#include "core/files/FilePaths.h"
#include "core/object/FiObject.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "core/objectfile/FcXmlObjectReader.h"

#include <string>

namespace {

template <typename Load>
FiObject* LoadOwned(FiClass* c, Load load)
{
    FcObjectLoadScope own;
    FiObject* object = load();
    if (object != nullptr && !object->IsA(c)) {
        // Left to the scope, which destroys what the file made.
        return nullptr;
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
    return LoadOwned(c, [&] { return LoadBinaryObjectFile(file.GetChars(), c); });
}

FiObject* LoadTextSettingsObject(const FcString& name, FiClass* c)
{
    const FcString file = SettingsFileName(name, ".xml");
    return LoadOwned(c, [&] { return LoadXmlObjectFile(file.GetChars(), c); });
}
