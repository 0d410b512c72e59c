#pragma once

// Resource classes of the tests, registered in this order so that the class
// list (newest at its head) reads: tcTestFont, tcTestTextureXbox,
// tcTestTexture, tcTestShader. A font and a shader each hold a texture;
// every destruction is written in a log.
#include "services/resource/FcResourcePtr.h"
#include "services/resource/FiResource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

FcModule* GetTestResourceModule();

class tcTestShader : public FiResource {
    FC_DECLARE_CLASS(tcTestShader);

public:
    ~tcTestShader() override;
    FcResourcePtr texture;
};

class tcTestTexture : public FiResource {
    FC_DECLARE_CLASS(tcTestTexture);

public:
    ~tcTestTexture() override;
    u32 width = 0;
};

// A console implementation: indexed with the textures.
class tcTestTextureXbox : public tcTestTexture {
    FC_DECLARE_CLASS(tcTestTextureXbox);
};

class tcTestFont : public FiResource {
    FC_DECLARE_CLASS(tcTestFont);

public:
    ~tcTestFont() override;
    FcResourcePtr texture;
};

// "kind name" of each resource destroyed, in order.
std::vector<std::string>& DestroyedResources();

// A new resource of class T with that name (none for null).
template <typename T>
T* Make(const char* name)
{
    T* made = T::Create();
    if (made != nullptr && name != nullptr) {
        made->SetName(name);
    }
    return made;
}

// A test starts with an empty log and ends with every test resource purged,
// so that nothing stays indexed for the next test.
void BeginResourceTest();
void EndResourceTest();

class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override { BeginResourceTest(); }
    void TearDown() override { EndResourceTest(); }
};
