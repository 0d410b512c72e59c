#include "client/app/qcGuiTrace.h"

#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qcMessageWidget.h"
#include "gui/qiScreen.h"
#include "platform/input/ScriptedPadCalls.h"

#include <cstdio>

std::string qcGuiTrace::ScreenLine(s32 index)
{
    return "screen " + std::to_string(index);
}

void qcGuiTrace::Print(u64 frame, const std::string& text)
{
    const std::string line = "gui " + std::to_string(frame) + " " + text;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    platform::ScriptedPadCalls::ReportTraceLine(line);
}

void qcGuiTrace::Observe(const qcGUI& gui, u64 frame)
{
    if (gui.current_screen != m_screen) {
        m_screen = gui.current_screen;
        s32 index = -1;
        for (u32 i = 0; i < gui.screens.count; ++i) {
            if (gui.screens[i] == m_screen) {
                index = static_cast<s32>(i);
            }
        }
        if (m_screen != nullptr) {
            Print(frame, ScreenLine(index));
        }
    }
    const qcGUIVideoQueue* videos = gui.video_queue;
    const FcString film = videos != nullptr && videos->movie != nullptr ? videos->playing_name : FcString();
    if (!(film == m_film)) {
        if (!m_film.IsEmpty()) {
            Print(frame, std::string("film end ") + m_film.GetChars());
        }
        if (!film.IsEmpty()) {
            Print(frame, std::string("film start ") + film.GetChars());
        }
        m_film = film;
    }
    if (gui.message_box != m_box) {
        m_box = gui.message_box;
        if (m_box != nullptr) {
            const s32 top = gui.GetTopScreen();
            const int state = gui.current_screen != nullptr ? gui.current_screen->dialog_state : 0;
            Print(frame, "box " + std::to_string(top) + " " + std::to_string(state) + " " + m_box->title.GetChars());
        }
    }
    if (gui.sound_count != m_sounds) {
        m_sounds = gui.sound_count;
        Print(frame, "sound " + std::to_string(gui.last_sound));
    }
}
