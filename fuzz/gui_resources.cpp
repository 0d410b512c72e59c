// The GUI's resource file "graphics/gui.fab": whatever the bytes, a read
// either fails leaving nothing behind or gives a resource set that the
// media manager takes over as it does on entering the menus (textures,
// preview scenes by slot, shaders) and gives up again on entering a race,
// with every texture, scene and shader gone afterwards.
#include "core/files/FcMemoryInputFile.h"
#include "core/object/FcModuleRegistry.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "graphics/interfaces/FiShader.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qcGUIResourceSet.h"
#include "scene/items/FiSceneItem.h"
#include "scene/nodes/FiSceneNode.h"
#include "services/resource/FcResourceClass.h"

#include <cstdint>
#include <cstdlib>

namespace {

u32 CountLive()
{
    FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass());
    u32 live = 0;
    for (FiClass* c = FcModuleRegistry::Instance()->GetClasses(); c != nullptr; c = c->GetNext()) {
        if (c->IsDerivedFrom(FiTextureImage::GetStaticClass()) || c->IsDerivedFrom(FiSceneNode::GetStaticClass()) ||
            c->IsDerivedFrom(FiSceneItem::GetStaticClass()) || c->IsDerivedFrom(FiShader::GetStaticClass())) {
            live += c->GetLiveInstances();
        }
    }
    return live;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > (1u << 22)) {
        return 0;
    }
    const u32 before = CountLive();
    {
        qcGUIMediaManager media;
        FcMemoryInputFile file(data, static_cast<u32>(size));
        FsObjectLoadReport report;
        FiObject* root = ReadBinaryObject(&file, qcGUIResourceSet::GetStaticClass(), report);
        qcGUIResourceSet* set = CastObject<qcGUIResourceSet>(root);
        if (root != nullptr && set == nullptr) {
            std::abort(); // the reader hands over only what was asked for
        }
        media.TakeResourceSetTextures(set);
        media.LoadPreviewScenes(set, nullptr);
        if (set != nullptr) {
            FiObject* copy = set->Clone();
            if (copy != nullptr) {
                copy->Destroy();
            }
            media.shaders = set->shaders;
            set->shaders = FcPOD32Array<FiShader*>();
            set->Destroy();
        }
        media.mode = qcGUIMediaManager::kFrontEnd;
        media.SwitchResources(nullptr, qcGUIMediaManager::kRace);
    }
    if (CountLive() != before) {
        std::abort(); // nothing the read made outlives the media manager's race mode
    }
    return 0;
}
