#include "screens/race/qcRaceSelectScreen.h"

#include "gui/FrontEndTrackTable.h"
#include "gui/qcGUI.h"
#include "screens/race/qcRaceSetupLink.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"
#include "widgets/qcTrackRecordWidget.h"

#include <cstdlib>

FC_DEFINE_CLASS(qcRaceSelectScreen, qiTrackSelectScreen, GetGameModule) {}

namespace {

struct sChoice {
    u32 icon;
    const char* title;
    const char* sub_title;
    const char* key;
};

constexpr sChoice kLaps[] = {
    {40, "lap_select_two", "lap_select_two_sub", "2"},          {41, "lap_select_three", "lap_select_three_sub", "3"},
    {42, "lap_select_five", "lap_select_five_sub", "5"},        {43, "lap_select_ten", "lap_select_ten_sub", "10"},
    {44, "lap_select_twenty", "lap_select_twenty_sub", "20"},   {45, "lap_select_thirty", "lap_select_thirty_sub", "30"},
};

constexpr sChoice kSkills[] = {
    {37, "ai_select_novaris", "ai_select_novaris_sub", "0.3"},
    {38, "ai_select_altaris", "ai_select_altaris_sub", "0.6"},
    {39, "ai_select_quintavale", "ai_select_quintavale_sub", "1.0"},
};

}  // namespace

qcRaceSelectScreen::qcRaceSelectScreen()
{
    record_widget = qcTrackRecordWidget::Create();
    if (record_widget != nullptr) {
        record_widget->p_screen = this;
    }
    lap_menu_memory.scroll = skill_menu_memory.scroll = qcTapeMenuWidget::HomeX();
    skill_menu_memory.index = 1;
    skill_menu_memory.cursor = 1;
}

void qcRaceSelectScreen::BuildLapMenu()
{
    qcTapeMenuWidget* tape = Tape();
    if (tape == nullptr) {
        return;
    }
    tape->Clear();
    for (const sChoice& c : kLaps) {
        AddTapeMenuItem(*tape, c.icon, nullptr, c.title, c.sub_title, c.key, "", qsTapeMenuEntry::kPlain);
    }
    tape->text = u"lap_select_two";
    tape->sub_text = u"lap_select_two_sub";
    lap_menu_memory.Restore(*tape);
    if (qcTitleWidget* title = Title()) {
        title->SetText(FcString("quick_lap_select_title"));
    }
}

void qcRaceSelectScreen::BuildSkillMenu()
{
    qcTapeMenuWidget* tape = Tape();
    if (tape == nullptr) {
        return;
    }
    tape->Clear();
    for (const sChoice& c : kSkills) {
        AddTapeMenuItem(*tape, c.icon, nullptr, c.title, c.sub_title, c.key, "", qsTapeMenuEntry::kPlain);
    }
    skill_menu_memory.Restore(*tape);
    if (const qsTapeMenuEntry* entry = tape->RingEntryFromNewest(tape->selected)) {
        tape->text = entry->title;
        tape->sub_text = entry->sub_title;
    }
    if (qcTitleWidget* title = Title()) {
        title->SetText(FcString("quick_ai_skill_select_title"));
    }
}

int qcRaceSelectScreen::OnAccept(int controller, qsLocalPlayer*)
{
    controller_index = controller;
    qcTapeMenuWidget* tape = Tape();
    const qsTapeMenuEntry* entry = tape != nullptr ? tape->RingEntryFromNewest(tape->selected) : nullptr;
    if (entry == nullptr || p_gui == nullptr || entry->state != qsTapeMenuEntry::kPlain) {
        return 1;
    }
    qsRaceSettings& settings = p_gui->race_settings;
    qcRaceSetupLink& link = qcRaceSetupLink::Get();
    const FcString key = TapeEntryKeyText(*entry);
    switch (stage) {
    case kTrackStage: {
        settings.name = key;
        u32 lobby = 0;
        // Every track the guests can name goes to their lobbies, the
        // generated roads (which the display map lacks) too.
        if (const qsTrackDisplayInfo* info = qcDisplayMaps::FindTrack(key);
            (info != nullptr || FrontEndTrackTable::Get().FindLobbyIndex(key, lobby)) && link.HasRaceServer()) {
            link.SetLobbyTrack(info != nullptr ? info->track_number : lobby, 0);
        }
        track_menu_memory.Save(*tape);
        BuildLapMenu();
        settings.wanted_players = kWantedPlayers;
        stage = kLapStage;
        return 0;
    }
    case kLapStage: {
        const u32 laps = static_cast<u32>(std::strtoul(key.GetChars(), nullptr, 10));
        settings.race_length = 0;
        settings.lap_count = laps;
        link.SetLobbyTrack(qcRaceSetupLink::kLobbyLapsOnly, laps);
        lap_menu_memory.Save(*tape);
        BuildSkillMenu();
        stage = kSkillStage;
        return 0;
    }
    case kSkillStage: {
        const float skill = std::strtof(key.GetChars(), nullptr);
        const bool lobby = p_gui->IsInHistory(kScreenLobby);
        settings.ai_skill = skill + 0.5f;
        settings.fill_with_ai = lobby ? 0 : 1;
        if (link.HasRaceServer()) {
            link.SetAISkill(skill);
        }
        skill_menu_memory.Save(*tape);
        stage = kTrackStage;
        event_started = settings.online == 0;
        if (lobby) {
            p_gui->PopScreen(false);
            event_started = false;
            return 0;
        }
        const bool wanted = event_started;
        event_started = false;
        if (qcRaceSetupLink::Get().StartRace(*p_gui, settings)) {
            event_started = wanted;
        } else {
            // Nothing started: the set-up shows again from the track.
            BuildTrackList(Title(), tape);
            qcRaceSetupLink::ShowNotStartedNotice(*this, settings.name);
        }
        return 0;
    }
    default:
        return 1;
    }
}

bool qcRaceSelectScreen::OnBack(int, qsLocalPlayer*)
{
    qcTapeMenuWidget* tape = Tape();
    switch (stage) {
    case kSkillStage:
        if (tape != nullptr) {
            skill_menu_memory.Save(*tape);
        }
        BuildLapMenu();
        stage = kLapStage;
        return true;
    case kLapStage:
        if (tape != nullptr) {
            lap_menu_memory.Save(*tape);
        }
        BuildTrackList(Title(), tape);
        stage = kTrackStage;
        return true;
    case kTrackStage:
        return qiTrackSelectScreen::OnBack(0, nullptr);
    default:
        return false;
    }
}
