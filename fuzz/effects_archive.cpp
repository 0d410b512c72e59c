// The effects archive comes from the content volumes; its entries are plain
// object references. The reader refuses a file with an error, leaving
// nothing behind, or hands over an archive whose entries are handed out and
// destroyed each once.
#include "core/files/FcMemoryInputFile.h"
#include "core/object/FcModuleRegistry.h"
#include "scene/nodes/FiSceneNode.h"
#include "track/qcEffectsArchive.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

u32 CountLive()
{
    u32 live = 0;
    for (const FiClass* c = FcModuleRegistry::Instance()->GetClasses(); c != nullptr; c = c->GetNext()) {
        live += c->GetLiveInstances();
    }
    return live;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const u32 before = CountLive();
    FcMemoryInputFile file(data, static_cast<u32>(size));
    FcString error;
    qcEffectsArchive* archive = qcEffectsArchive::Read(&file, "fuzz.fab", error);
    if (archive == nullptr) {
        if (error.IsEmpty() || CountLive() != before) {
            std::abort(); // a refusal says why and leaves nothing behind
        }
        return 0;
    }
    qcEffectsArchive::SetCurrent(archive);
    std::vector<FiObject*> taken;
    for (u32 k = 0; k < qcEffectsArchive::kKindCount; ++k) {
        if (FiObject* entry = qcEffectsArchive::TakeNext(static_cast<qcEffectsArchive::eKind>(k))) {
            taken.push_back(entry);
        }
    }
    FiSceneNode* flare = qcEffectsArchive::TakeBladeExplosionFlare();
    qcEffectsArchive::Unload();
    for (FiObject* entry : taken) {
        entry->Destroy();
    }
    if (flare != nullptr) {
        flare->Destroy();
    }
    if (CountLive() != before) {
        std::abort();
    }
    return 0;
}
