// Models come from object files with their surfaces, shader chains,
// built-in vertex and pixel shaders and embedded textures. Whatever the
// bytes (the first picks the binary or the text form), a load either fails
// leaving nothing behind, or gives a model whose every surface's strip names
// its own vertices, whose morph targets name its morph weights and whose
// bone count fits the palette; it binds, answers, copies and goes with
// everything it made.
#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/text/CrcOfName.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSoftModelXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "services/resource/FcResourceClass.h"

#include <cstdint>
#include <cstdlib>

namespace {

u32 CountLive()
{
    FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
    return fcSurfaceXbox::GetStaticClass()->GetLiveInstances() + fcShaderXbox::GetStaticClass()->GetLiveInstances() +
           fcModelXbox::GetStaticClass()->GetLiveInstances() + fcSoftModelXbox::GetStaticClass()->GetLiveInstances() +
           fcTextureXbox::GetStaticClass()->GetLiveInstances();
}

void Exercise(fiModelXbox& model)
{
    model.GetRadius();
    FsSurfaceListView view;
    model.GetSurfaces(view);
    for (const fcSurfaceXbox* s : model.surfaces) {
        if (s != nullptr && s->indices.GetIndexCount() != 0 && s->indices.GetLargestIndex() >= s->vertices.count) {
            std::abort(); // the reader refuses strips beyond their vertices
        }
    }
    if (fcSoftModelXbox* soft = CastObject<fcSoftModelXbox>(&model)) {
        if (soft->bone_count > fcSoftModelXbox::kMaxBones || soft->morph_weights.count != soft->morph_target_crcs.count) {
            std::abort();
        }
        for (const FcArray<fsMorphTarget>& targets : soft->morph_targets) {
            for (const fsMorphTarget& t : targets) {
                if (t.morph_index >= soft->morph_target_crcs.count) {
                    std::abort();
                }
            }
        }
        for (u32 crc : soft->morph_target_crcs) {
            soft->SetMorphWeight(crc, 0.75f);
        }
        const FcTransform bones[64];
        soft->SetBoneTransforms(bones, 64);
        for (fcSurfaceXbox* s : model.surfaces) {
            soft->BindMorphTargets(s);
        }
    }
    FiObject* copy = model.Clone();
    if (copy != nullptr) {
        copy->Destroy();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 22)) {
        return 0;
    }
    const u32 before = CountLive();
    FcMemoryInputFile file(data + 1, static_cast<u32>(size - 1));
    FiObject* root = nullptr;
    if (data[0] % 2 == 0) {
        FsObjectLoadReport report;
        root = ReadBinaryObject(&file, fiModelXbox::GetStaticClass(), report);
    } else {
        FsXmlLoadReport report;
        root = ReadXmlObject(fiModelXbox::GetStaticClass(), &file, report, "fuzz.xml");
    }
    fiModelXbox* model = CastObject<fiModelXbox>(root);
    if (root != nullptr && model == nullptr) {
        std::abort();
    }
    if (model != nullptr) {
        Exercise(*model);
        model->Destroy();
    }
    if (CountLive() != before) {
        std::abort(); // nothing the load made outlives the model
    }
    return 0;
}
