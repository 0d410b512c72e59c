#include "track/effects/qcPreloadedEffectShaders.h"

#include "core/containers/FcArray.h"
#include "core/object/FiClass.h"
#include "core/object/fields/FtObjectArray.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "graphics/interfaces/FiShader.h"

#include <cstring>

namespace {

bool s_loaded = false;
FiShader* s_shaders[qcPreloadedEffectShaders::kEffectCount] = {};

// The root's array of shader references under the field name, found through
// the class's field descriptors (the root's class is the front end's); null
// when its class has no such field.
FcPOD32Array<FiShader*>* FindShaderArray(FiObject& root)
{
    for (const FiClass* c = root.GetClass(); c != nullptr; c = c->GetParent()) {
        for (const FcFieldDescriptor* f = c->GetFields(); f != nullptr; f = f->GetNext()) {
            if (std::strcmp(f->GetName(), qcPreloadedEffectShaders::kFieldName) == 0 &&
                dynamic_cast<const FtObjectArray<FiShader>*>(f) != nullptr) {
                // Offsets are taken from the object's FiObject part.
                return reinterpret_cast<FcPOD32Array<FiShader*>*>(reinterpret_cast<char*>(&root) + f->GetOffset());
            }
        }
    }
    return nullptr;
}

} // namespace

void qcPreloadedEffectShaders::Load()
{
    Release();
    s_loaded = true;
    FiObject* root = LoadBinaryObjectFile(kFileName, FiObject::GetStaticClass());
    if (root == nullptr) {
        return;
    }
    if (FcPOD32Array<FiShader*>* shaders = FindShaderArray(*root)) {
        // Taken out of the array, so that the root leaves them alone.
        for (u32 i = 0; i < kEffectCount && i < shaders->count; ++i) {
            s_shaders[i] = shaders->items[i];
            shaders->items[i] = nullptr;
        }
    }
    root->Destroy();
}

void qcPreloadedEffectShaders::Release()
{
    for (FiShader*& shader : s_shaders) {
        if (shader != nullptr) {
            shader->Destroy();
            shader = nullptr;
        }
    }
    s_loaded = false;
}

bool qcPreloadedEffectShaders::IsLoaded()
{
    return s_loaded;
}

bool qcPreloadedEffectShaders::Take(eEffect effect, FiShader*& shader)
{
    shader = nullptr;
    if (!s_loaded || effect >= kEffectCount) {
        return false;
    }
    shader = s_shaders[effect];
    s_shaders[effect] = nullptr;
    return true;
}
