// The drawable-resource classes of the console device's module, as the
// class registry holds them before any graphics object exists.
#include "ParticleTestSupport.h"

#include "core/object/FcModuleRegistry.h"
#include "core/string/FcString.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/resources/fcGlowPixelShader.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSoftModelXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The pool a class's instances come from; null for the engine heap.
using tPoolGetter = FcPool& (*)();

} // namespace

TEST(ResourceClasses, RegisteredWithParentFactoryAndAllocation)
{
    // The rows without a factory are parents of other rows and cannot be created by name. A row
    // with a factory but a null pool is still created, and just the pool check is left out.
    const struct {
        const char* name;
        const char* parent;
        bool factory;
        tPoolGetter pool;
    } classes[] = {
        {"fiModelXbox", "FiModel", false, nullptr},
        {"fcModelXbox", "fiModelXbox", true, &fcModelXbox::GetPool},
        {"fcSoftModelXbox", "fiModelXbox", true, nullptr},
        {"fcSurfaceXbox", "FiRenderable", true, &fcSurfaceXbox::GetPool},
        {"fcTextureXbox", "FiTextureImage", true, &fcTextureXbox::GetPool},
        {"fiShaderXbox", "FiShader", false, nullptr},
        {"fcShaderXbox", "fiShaderXbox", true, &fcShaderXbox::GetPool},
        {"fiVertexShader", "FiObject", false, nullptr},
        {"fiPixelShader", "FiObject", false, nullptr},
        {"fcVertexShader", "fiVertexShader", true, &fcVertexShader::GetPool},
        {"fcPixelShader", "fiPixelShader", true, &fcPixelShader::GetPool},
        {"fcGlowPixelShader", "fiPixelShader", true, nullptr},
    };
    FcModuleRegistry* registry = FcModuleRegistry::Instance();
    ASSERT_NE(registry, nullptr);
    for (const auto& c : classes) {
        FiClass* found = registry->FindClass(c.name);
        ASSERT_NE(found, nullptr) << c.name;
        // The module and the parent are asserted before they are dereferenced, so a class that is
        // not linked up fails with its name instead of crashing the run.
        ASSERT_NE(found->GetModule(), nullptr) << c.name;
        EXPECT_STREQ(found->GetModule()->name, "FGraphicsDeviceXbox") << c.name;
        ASSERT_NE(found->GetParent(), nullptr) << c.name;
        EXPECT_EQ(found->GetParent()->GetName(), FcString(c.parent)) << c.name;
        EXPECT_EQ(found->GetFactory() != nullptr, c.factory) << c.name;
        if (c.factory) {
            tOwned<FiObject> made(found->CreateInstance(FcString()));
            ASSERT_NE(made, nullptr) << c.name;
            // Comparing the class pointers shows that the factory makes this very class and not
            // its parent or a sibling.
            EXPECT_EQ(made->GetClass(), found) << c.name;
            if (c.pool != nullptr) {
                // The pool is asked about the object's address, so an instance taken from the
                // engine heap by mistake would be caught even though it works otherwise.
                EXPECT_TRUE(c.pool().Contains(made.get())) << c.name << " comes from its pool";
            }
        }
    }
}

TEST(ResourceClasses, TexturesAreFoundByName)
{
    FiClass* textures = FcModuleRegistry::Instance()->FindClass("fcTextureXbox");
    ASSERT_NE(textures, nullptr);
    // The name passed to CreateInstance is the key for the later search. It is long and specific
    // to this test, so another texture is unlikely to answer to it.
    tOwned<FiObject> texture(textures->CreateInstance(FcString("resource_classes_test_texture")));
    ASSERT_NE(texture, nullptr);
    // The search has to return the same object, so pointers are compared; the texture is still
    // held at this point.
    EXPECT_EQ(textures->FindInstance(FcString("resource_classes_test_texture")), texture.get());
}
