/*
 * Defines the test resource classes, whose destructors write to one shared log, so that a test can
 * check what was destroyed and in which order.
 */
#include "ResourceTestSupport.h"

#include "services/resource/FcResourceClass.h"

FC_DEFINE_MODULE(GetTestResourceModule, "FTestResource")

std::vector<std::string>& DestroyedResources()
{
    static std::vector<std::string> s_log;
    return s_log;
}

namespace {

void Log(const char* kind, const FcString& name)
{
    DestroyedResources().push_back(std::string(kind) + " " + name.GetChars());
}

} // namespace

FC_DEFINE_RESOURCE_CLASS(tcTestShader, FiResource, GetTestResourceModule) {}
FC_DEFINE_RESOURCE_CLASS(tcTestTexture, FiResource, GetTestResourceModule)
{
    FC_FIELD(width);
}
FC_DEFINE_RESOURCE_CLASS(tcTestTextureXbox, tcTestTexture, GetTestResourceModule) {}
FC_DEFINE_RESOURCE_CLASS(tcTestFont, FiResource, GetTestResourceModule) {}

tcTestShader::~tcTestShader()
{
    Log("shader", GetName());
}

// tcTestTextureXbox declares no destructor of its own, so its end is logged here as "texture" too.
tcTestTexture::~tcTestTexture()
{
    Log("texture", GetName());
}

tcTestFont::~tcTestFont()
{
    Log("font", GetName());
}

void BeginResourceTest()
{
    DestroyedResources().clear();
}

void EndResourceTest()
{
    // The purge comes before the counts, since an unreferenced resource may still be alive until
    // then, and before the clear, since the destructors it runs write to the log.
    FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass());
    for (FiClass* c : {tcTestShader::GetStaticClass(), tcTestTexture::GetStaticClass(),
                       tcTestTextureXbox::GetStaticClass(), tcTestFont::GetStaticClass()}) {
        EXPECT_EQ(c->GetLiveInstances(), 0u) << c->GetName().GetChars() << " left alive";
    }
    DestroyedResources().clear();
}
