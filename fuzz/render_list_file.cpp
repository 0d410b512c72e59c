// A track's render list comes from an object file: its static instances,
// their shared contexts and the static flares. Whatever the bytes (the
// first picks the binary or the text form), a load either fails leaving
// nothing behind, or gives a list whose every instance names a context it
// holds; the list prepares, culls against a view and goes with its models.
#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "graphics/camera/FcCameraState.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"

#include <cstdint>
#include <cstdlib>

namespace {

u32 CountLive()
{
    return fcRenderListXbox::GetStaticClass()->GetLiveInstances() +
           fcModelXbox::GetStaticClass()->GetLiveInstances() + fcSurfaceXbox::GetStaticClass()->GetLiveInstances() +
           fcShaderXbox::GetStaticClass()->GetLiveInstances();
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
        root = ReadBinaryObject(&file, fcRenderListXbox::GetStaticClass(), report);
    } else {
        FsXmlLoadReport report;
        root = ReadXmlObject(fcRenderListXbox::GetStaticClass(), &file, report, "fuzz.xml");
    }
    fcRenderListXbox* list = CastObject<fcRenderListXbox>(root);
    if (root != nullptr && list == nullptr) {
        std::abort();
    }
    if (list != nullptr) {
        if (!list->AreContextIndicesValid()) {
            std::abort(); // the reader refuses instances without their context
        }
        const FcCameraState saved = FcCameraState::Global;
        list->Init(0, 256);
        list->PrepareStaticInstances();
        list->BeginFrame();
        FsCameraFrame frame;
        if (FsCameraFrame::LookAt(frame, FcVector{0, 1, 0}, FcVector{0, 2, -10}, FcVector{0, 0, 0}, 1.2f)) {
            list->SetViewport(FsViewport{});
            list->SetCamera(frame);
            list->CullStaticInstances(nullptr);
        }
        list->Destroy();
        FcCameraState::Global = saved;
    }
    if (CountLive() != before) {
        std::abort(); // nothing the load made outlives the list
    }
    return 0;
}
