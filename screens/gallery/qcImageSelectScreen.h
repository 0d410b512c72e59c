#pragma once

#include "core/containers/FcArray.h"
#include "screens/base/qcScreenBase.h"
#include "screens/progress/qcProgress.h"
#include "services/resource/FcResourcePtr.h"

class FiTextureImage;
class qcOverlayMenu;
class qcTapeMenuWidget;
class qcTitleWidget;

// A category opened on the way down the gallery's folders, and where the
// list stood when it was opened.
struct qsFolderPosition {
    qsGalleryCategory category;
    u32 selected_index = 0;
    s32 window = 0;
    float scroll = 0.0f;
};

// The gallery's pictures as a tree of folders (the categories), each
// listing its sub-folders and then its pictures; what is not unlocked shows
// hidden. A picture opens in a full-screen viewer that the locked
// controller pans with the left stick or the d-pad and zooms with the
// triggers; A or B closes it. B in the list goes up one folder.
class qcImageSelectScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcImageSelectScreen);

public:
    static constexpr float kStartZoom = 0.875f;
    static constexpr float kMinZoom = 0.25f;
    static constexpr float kMaxZoom = 4.0f;
    static constexpr float kPanStep = 4.0f;
    static constexpr float kZoomStep = 0.0125f;
    static constexpr float kDeadZone = 0.2f;
    static constexpr float kHelpBorder = 30.0f;

    qcImageSelectScreen();
    ~qcImageSelectScreen() override;
    qcImageSelectScreen(const qcImageSelectScreen&) = delete;
    qcImageSelectScreen& operator=(const qcImageSelectScreen&) = delete;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    void OnLeave(qcGUIVideoQueue* videos) override;

    virtual bool OpenFolder();
    virtual bool ViewImage();
    void RebuildList();
    void LoadSelectedImage();
    // "0" at the root, else the innermost opened category's name.
    FcString CurrentFolder() const;
    // A stick reading past the dead zone, stretched back to 0..1.
    static float DeadZone(float value);
    FiTextureImage* Image() const;
    void ReleaseImage();

    s32 viewer_state = 0;
    FcResourcePtr image;
    float zoom = kStartZoom;
    float pan_x = 0.0f;
    float pan_y = 0.0f;
    qcTapeMenuWidget* tape_widget = nullptr;
    qcTitleWidget* title_widget = nullptr;
    qcOverlayMenu* help_box = nullptr;
    // Newest (innermost) last.
    FcArray<qsFolderPosition> folder_stack;
    u32 restore_index = 0;
    float restore_scroll = 0.0f;
    s32 restore_offset = 0;

private:
    void ViewerControls();
    void ResetViewer();
};
