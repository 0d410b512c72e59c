#pragma once

#include "core/string/FcString.h"
#include "screens/base/qcScreenBase.h"

class qcOverlayMenu;
class qcTapeMenuWidget;
class qcTitleWidget;
struct qsRecordEntry;

// The local record tables: a tape of the tracks that can be raced and,
// beside it, the selected track's ten best laps or ten best top speeds,
// each with who set it. Y switches the table; A does nothing.
class qcRecordSelectScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcRecordSelectScreen);

public:
    static constexpr float kTableBorder = 30.0f;
    // Whole lines of the font between the rows: at -4 the ten rows touched.
    static constexpr float kRowSpacing = 0.0f;
    static constexpr u32 kRows = 10;

    qcRecordSelectScreen();
    ~qcRecordSelectScreen() override;
    qcRecordSelectScreen(const qcRecordSelectScreen&) = delete;
    qcRecordSelectScreen& operator=(const qcRecordSelectScreen&) = delete;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override { return 2; }
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    bool OnButtonY(int controller, const FsInputControlState* record) override;

    void BuildTrackList();
    void RefreshTables();
    // The row's number and value as the table shows them, before the name.
    static FcString LapTimeText(u32 n, float value);
    static FcString TopSpeedText(u32 n, float value);
    // Who set the record: the profile's name for the player's own rows.
    static FcUnicodeString AchieverName(u32 character);
    static void AddLapTimeRow(u32 n, const qsRecordEntry& row, qcOverlayMenu& table);
    static void AddTopSpeedRow(u32 n, const qsRecordEntry& row, qcOverlayMenu& table);

    s32 view = 0;
    qcTitleWidget* title_widget = nullptr;
    qcTapeMenuWidget* tape_widget = nullptr;
    qcOverlayMenu* lap_table = nullptr;
    qcOverlayMenu* speed_table = nullptr;
};
