// Drawing one view of the client track.
#include "track/qcClientTrack.h"

#include "graphics/camera/FsCameraFrame.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FiRenderList.h"
#include "scene/nodes/FiSceneNode.h"

void qcClientTrack::Render(bool, const FsViewport& viewport, const FsCameraFrame& camera, bool)
{
    if (p_render_list == nullptr) {
        return;
    }
    p_render_list->BeginFrame();
    p_render_list->SetViewport(viewport);
    p_render_list->SetCamera(camera);
    if (p_scene != nullptr) {
        p_scene->Submit(p_render_list);
    }
    p_render_list->Render(nullptr);
}

void qcClientTrack::RebuildStaticRenderList() {}
