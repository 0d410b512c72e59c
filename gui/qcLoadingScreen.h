#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "services/resource/FcResourcePtr.h"

class FiTextureImage;

// The loading screen drawn once per progress step of a long load: black,
// a band of loading art, an activity indicator bouncing between its ends,
// a caption and, while a race loads, a gameplay tip that changes every 30
// seconds. It draws only; the caller brackets it with the frame.
class qcLoadingScreen {
public:
    static constexpr s32 kSegments = 26;
    static constexpr s32 kStartSegment = 13;
    static constexpr float kTipSeconds = 30.0f;
    static constexpr u32 kLastTip = 16;
    static constexpr float kIndicatorColour[3] = {253.0f / 255.0f, 204.0f / 255.0f, 41.0f / 255.0f};

    // Columns and rows of the art band for a screen W x H.
    struct sLayout {
        float x0, x1, x2, x3;
        float y0, y1, y2, y3;
    };
    static sLayout Layout(float width, float height);

    // The process-wide screen.
    static qcLoadingScreen& Get();

    // Loads "graphics/gui/corner.fab" and "graphics/loading.fab" (each new
    // reference taken before the old one goes).
    void LoadArt();
    void ReleaseArt();
    // Draws the whole screen on the application's graphics device; nothing
    // without one.
    void Draw(const FcString& caption, bool showTip, u32 tipBound);
    // The next race load chooses a new tip at once.
    void ForgetTip() { m_tipText = FcString(); }

    // One step of the indicator: the segment lit this frame.
    s32 AdvanceIndicator();
    s32 GetIndicatorPosition() const { return m_position; }
    void ResetIndicator()
    {
        m_position = kStartSegment;
        m_direction = 1;
    }
    // The localisation key of a new tip: by the championship event's kind
    // when one is in progress (0: none), else "loading_tip_" and a number
    // drawn from the bound to 16.
    static FcString ChooseTipKey(u32 eventKind, u32 tipBound);

    const FcString& GetTipText() const { return m_tipText; }
    const FcArray<FcString>& GetTipLines() const { return m_tipLines; }
    FiTextureImage* GetCornerArt() const;
    FiTextureImage* GetLoadingArt() const;

private:
    void DrawCornerQuad(float x0, float y0, float x1, float y1, const u32 corners[4], float alpha,
                        FiTextureImage* texture);
    void DrawActivityIndicator(float x, float y);
    void UpdateTip(float width, u32 tipBound);

    FcResourcePtr m_corner;
    FcResourcePtr m_loading;
    FcString m_tipText;
    FcArray<FcString> m_tipLines;
    float m_tipTimer = 0.0f;
    s32 m_position = kStartSegment;
    s32 m_direction = 1;
};
