#pragma once

#include "platform/input/PadCalls.h"

#include <string>
#include <utility>
#include <vector>

namespace platform {

// Pads that follow a table: at given updates (counted by GetChanges, the
// first call being update 0) a pad is plugged into a port, pulled out, or
// takes a new state. Rumble requests are kept in the order sent; while held
// (HoldRumble) they stay pending.
//
// The text form, one event a line ('#' starts a comment):
//   <update> insert <port> [pad|wheel|adapter]
//   <update> remove <port>
//   <update> state <port> [name=value]...
//   <update> link up|down   (the Ethernet link the console reports)
//   <update> communicator insert|remove <port>   (a headset in the pad)
// with the names buttons, a, b, x, y, black, white, lt, rt (0 to 255, the
// buttons 0 to 0xFFFF, decimal or 0x hexadecimal) and lx, ly, rx, ry
// (-32768 to 32767). A state names only what changes. Updates never go
// back; ports are 0 to 3. A line
//   wait <text>
// makes the updates of the lines after it count from the update after the
// one at which a trace line holding the text (ending where a word ends) was
// reported (ReportTraceLine), so that a script follows the program rather
// than a count of frames.
class ScriptedPadCalls final : public PadCalls {
public:
    enum class Kind { Insert, Remove, State, LinkUp, LinkDown, CommunicatorInsert, CommunicatorRemove };
    struct Event {
        std::uint32_t update = 0;
        std::uint32_t port = 0;
        Kind kind = Kind::State;
        std::uint8_t sub_type = kPadSubTypeGamepad; // Insert
        std::uint8_t family = kPadFamilyConsole;    // Insert
        PadState state;                             // State
        std::uint32_t section = 0;                  // the wait it follows (0: none)
    };
    struct SentRumble {
        std::uint32_t port = 0;
        std::uint16_t left = 0;
        std::uint16_t right = 0;
    };

    // The events to play, in update order (later updates after earlier ones).
    void Add(const Event& event) { m_events.push_back(event); }
    void Insert(std::uint32_t update, std::uint32_t port, std::uint8_t subType = kPadSubTypeGamepad,
                std::uint8_t family = kPadFamilyConsole);
    void Remove(std::uint32_t update, std::uint32_t port);
    void SetState(std::uint32_t update, std::uint32_t port, const PadState& state);

    // Reads the text form; false with the line and why on the first fault
    // (nothing of the text is added then).
    bool Parse(const std::string& text, std::string& error);

    // A line the program traced: the first wait still open whose text it
    // holds is met at the current update. Every scripted pad set that has
    // started hears it.
    static void ReportTraceLine(const std::string& line);
    void OnTraceLine(const std::string& line);

    void HoldRumble(bool hold);
    const std::vector<SentRumble>& GetSentRumbles() const { return m_sent; }
    // Handles open now.
    std::uint32_t GetOpenCount() const;
    bool IsStarted() const { return m_started; }
    ~ScriptedPadCalls() override;

    bool Init() override;
    void Shutdown() override;
    std::uint32_t GetAttached() override;
    void GetChanges(std::uint32_t& inserted, std::uint32_t& removed) override;
    PadHandle Open(std::uint32_t port) override;
    void Close(PadHandle handle) override;
    bool GetCapabilities(PadHandle handle, PadCapabilities& capabilities) override;
    bool GetState(PadHandle handle, PadState& state) override;
    bool SendRumble(PadHandle handle, PadRumble& request) override;
    // A pad is in a port, or the table plugs one in.
    bool MayHaveInput() override;

private:
    struct Port {
        bool attached = false;
        bool open = false;
        std::uint32_t generation = 0; // insertions so far
        std::uint8_t sub_type = kPadSubTypeGamepad;
        std::uint8_t family = kPadFamilyConsole;
        PadState state;
    };
    // The port of a handle that is open on the pad now in it, else -1.
    int PortOf(PadHandle handle) const;
    void DropPending(std::uint32_t port);

    // The waits' texts and the updates they were met at (section 0, the
    // start, at update 0).
    struct Wait {
        std::string text;
        bool met = false;
        std::uint32_t base = 0;
    };
    std::vector<Wait> m_waits{Wait{std::string(), true, 0}};
    std::vector<Event> m_events;
    std::size_t m_next = 0;
    std::uint32_t m_update = 0;
    Port m_ports[kPadPorts];
    std::vector<SentRumble> m_sent;
    // Requests held pending, with their ports.
    std::vector<std::pair<std::uint32_t, PadRumble*>> m_pending;
    bool m_hold = false;
    bool m_started = false;
};

} // namespace platform
