// Particle settings, field settings, renderable settings, atlases and
// textures come from the content volumes as object files. Whatever a file
// holds, what the particle system does with it stays within bounds and ends:
// an emitter's capacity, bursts and births, its ring in the shared pool,
// fields acting on it, curves fitted to any age limit, atlases of any size.
// Everything made is destroyed again and the pool is left empty.
#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FcParticleField.h"
#include "graphics/particles/FcParticlePool.h"
#include "graphics/particles/FiAppearanceSettings.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "graphics/particles/FsFieldSettings.h"
#include "graphics/textures/FcTextureMatrix.h"
#include "graphics/xbox/device/fcTextureXbox.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

FcTransform Placement(float scale)
{
    FcTransform t;
    t.scaling = {scale, scale, scale};
    t.rotation.SetRotationY(0.4f);
    return t;
}

void Run(FcEmitter* emitter)
{
    for (int i = 0; i < 6; ++i) {
        emitter->SetTransform(Placement(1.0f + 0.1f * i));
        emitter->SetVelocity({0.0f, 0.0f, float(i)});
        emitter->Step(0.05f * float(i));
        if (i == 3) {
            emitter->SetActive(false);
            emitter->SetActive(true);
        }
    }
    FcEmitter* copy = static_cast<FcEmitter*>(emitter->Clone());
    if (copy != nullptr) {
        copy->Step(0.1f);
        copy->Destroy();
    }
}

void Exercise(FiObject* object)
{
    if (FsEmitterSettings* settings = CastObject<FsEmitterSettings>(object)) {
        FcEmitter* emitter = FcEmitter::Create();
        if (emitter != nullptr) {
            emitter->Start("fuzz", settings, Placement(2.0f));
            Run(emitter);
            emitter->Destroy(); // and the settings with it
            return;
        }
    } else if (FcEmitter* emitter = CastObject<FcEmitter>(object)) {
        Run(emitter);
    } else if (FsFieldSettings* settings = CastObject<FsFieldSettings>(object)) {
        FcParticleField* field = new (std::nothrow) FcParticleField();
        FsEmitterSettings* probe = FsEmitterSettings::Create();
        FcEmitter* emitter = FcEmitter::Create();
        if (field != nullptr && probe != nullptr && emitter != nullptr) {
            field->Register("fuzz-field", Placement(3.0f), "");
            field->settings->Destroy();
            field->settings = settings;
            probe->direction_cone_angle = 360.0f;
            probe->speed_initial = 20.0f;
            emitter->Start("fuzz-field", probe, Placement(0.5f));
            Run(emitter);
            field->Unregister(); // and the settings with it
            probe = nullptr;
            emitter->Destroy();
            emitter = nullptr;
            object = nullptr;
        }
        if (probe != nullptr) {
            probe->Destroy();
        }
        if (emitter != nullptr) {
            emitter->Destroy();
        }
        delete field;
    } else if (FiAppearanceSettings* appearance = FiAppearanceSettings::From(object)) {
        for (float age : {-1.0f, 0.0f, 0.5f, 3.0f}) {
            appearance->FitCurvesToAgeLimit(age);
        }
        FiObject* copy = object->Clone();
        if (copy != nullptr) {
            copy->Destroy();
        }
    } else if (FcTextureMatrix* atlas = CastObject<FcTextureMatrix>(object)) {
        atlas->BuildCells();
        float sum = 0.0f;
        for (const FcTextureMatrix::sCell& cell : atlas->cells) {
            sum += cell.u2 - cell.u1;
        }
        (void)sum;
        FiObject* copy = atlas->Clone();
        if (copy != nullptr) {
            copy->Destroy();
        }
    } else if (fcTextureXbox* texture = CastObject<fcTextureXbox>(object)) {
        volatile u32 size = texture->GetWidth() * texture->GetHeight() + texture->texture.byte_count;
        (void)size;
    }
    if (object != nullptr) {
        object->Destroy();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FcMemoryInputFile file(data, static_cast<u32>(size));
    const bool binary = size >= 4 && std::memcmp(data, "FAR4", 4) == 0;
    FiObject* object = binary ? ReadBinaryObject(&file, FiObject::GetStaticClass())
                              : ReadXmlObject(FiObject::GetStaticClass(), &file);
    if (object != nullptr) {
        Exercise(object);
    }
    if (FcParticlePool::Instance().GetUsedCount() != 0) {
        std::abort(); // every emitter gave its blocks back
    }
    return 0;
}
