/*
 * Plays a table of pad, headset and Ethernet link events against simulated ports. Parse and the
 * Insert, Remove and SetState calls append to one event list; GetChanges is the clock, applying
 * the events that are due and then counting one update. The ports it changes are what Open,
 * GetState and SendRumble work on, through handles that go stale when a pad is pulled. Events
 * after a wait stay blocked until a trace line meets it, and ReportTraceLine reaches a set only
 * between Init and Shutdown.
 */
#include "platform/input/ScriptedPadCalls.h"

#include "platform/input/CommunicatorPlugs.h"
#include "platform/net/EthernetLink.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace platform {

namespace {

// A whole number of the text form (decimal, or hexadecimal after "0x", an
// optional '-' before decimal digits) within lo..hi.
bool ParseNumber(const std::string& text, long lo, long hi, long& value)
{
    std::size_t i = 0;
    bool negative = false;
    int base = 10;
    // A bare "0x" is too short for this branch and fails below at the 'x'. A minus sign is looked
    // for only when there is no prefix, so "-0x10" fails too.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    } else if (!text.empty() && text[0] == '-') {
        negative = true;
        i = 1;
    }
    // At least one digit and at most eight are taken, so "-" fails, and so does a ninth digit even
    // when the first is a zero.
    if (i >= text.size() || text.size() - i > 8) {
        return false;
    }
    long result = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return false;
        }
        result = result * base + digit;
    }
    value = negative ? -result : result;
    return value >= lo && value <= hi;
}

// One "name=value" of a state line into the state.
bool ApplyValue(const std::string& pair, PadState& state)
{
    // The place of a name is its index in the state's analog or sticks array, so reordering a
    // table changes which control a script moves.
    static const char* const kAnalog[] = {"a", "b", "x", "y", "black", "white", "lt", "rt"};
    static const char* const kSticks[] = {"lx", "ly", "rx", "ry"};
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos) {
        return false;
    }
    const std::string name = pair.substr(0, equals);
    const std::string text = pair.substr(equals + 1);
    long value = 0;
    if (name == "buttons") {
        if (!ParseNumber(text, 0, 0xFFFF, value)) {
            return false;
        }
        state.buttons = static_cast<std::uint16_t>(value);
        return true;
    }
    for (std::uint32_t i = 0; i < 8; ++i) {
        if (name == kAnalog[i]) {
            if (!ParseNumber(text, 0, 255, value)) {
                return false;
            }
            state.analog[i] = static_cast<std::uint8_t>(value);
            return true;
        }
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (name == kSticks[i]) {
            if (!ParseNumber(text, -32768, 32767, value)) {
                return false;
            }
            state.sticks[i] = static_cast<std::int16_t>(value);
            return true;
        }
    }
    return false;
}

} // namespace

void ScriptedPadCalls::Insert(std::uint32_t update, std::uint32_t port, std::uint8_t subType, std::uint8_t family)
{
    Event event;
    event.update = update;
    event.port = port;
    event.kind = Kind::Insert;
    event.sub_type = subType;
    event.family = family;
    Add(event);
}

void ScriptedPadCalls::Remove(std::uint32_t update, std::uint32_t port)
{
    Event event;
    event.update = update;
    event.port = port;
    event.kind = Kind::Remove;
    Add(event);
}

void ScriptedPadCalls::SetState(std::uint32_t update, std::uint32_t port, const PadState& state)
{
    Event event;
    event.update = update;
    event.port = port;
    event.kind = Kind::State;
    event.state = state;
    Add(event);
}

bool ScriptedPadCalls::Parse(const std::string& text, std::string& error)
{
    std::vector<Event> events;
    // A state line changes what the port's last state held.
    PadState last[kPadPorts];
    // A further text carries on from the last event and the last wait already held: its updates
    // may not go below that event's, and its lines belong to that wait until a new one appears.
    std::uint32_t lastUpdate = m_events.empty() ? 0 : m_events.back().update;
    std::istringstream lines(text);
    std::string line;
    std::vector<Wait> waits;
    std::uint32_t section = static_cast<std::uint32_t>(m_waits.size() - 1);
    for (std::uint32_t number = 1; std::getline(lines, line); ++number) {
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.resize(hash);
        }
        std::istringstream words(line);
        std::string updateText;
        std::string kind;
        std::string portText;
        if (!(words >> updateText)) {
            continue;
        }
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (updateText == "wait") {
            std::string text;
            std::getline(words, text);
            const std::size_t first = text.find_first_not_of(' ');
            if (first == std::string::npos) {
                return fail("\"wait <text>\" wants the text of a trace line");
            }
            waits.push_back(Wait{text.substr(first), false, 0});
            // The index this wait will have once the lists are joined. A fresh set holds only the
            // start entry, so its first wait gives 1 + 1 - 1 = 1.
            section = static_cast<std::uint32_t>(m_waits.size() + waits.size() - 1);
            // Updates after a wait count from the moment it is met, so the ordering check starts
            // again at 0.
            lastUpdate = 0;
            continue;
        }
        long update = 0;
        long port = 0;
        if (!ParseNumber(updateText, 0, 99999999, update)) {
            return fail("the update \"" + updateText + "\" is not a whole number from 0 to 99999999");
        }
        if (static_cast<std::uint32_t>(update) < lastUpdate) {
            return fail("update " + updateText + " comes after update " + std::to_string(lastUpdate));
        }
        lastUpdate = static_cast<std::uint32_t>(update);
        if ((words >> kind) && kind == "link") {
            std::string state;
            std::string extra;
            if (!(words >> state) || (state != "up" && state != "down") || (words >> extra)) {
                return fail("\"<update> link up|down\" is wanted");
            }
            Event event;
            event.update = static_cast<std::uint32_t>(update);
            event.kind = state == "up" ? Kind::LinkUp : Kind::LinkDown;
            event.section = section;
            events.push_back(event);
            continue;
        }
        if (kind == "communicator") {
            std::string plug;
            std::string extra;
            if (!(words >> plug >> portText) || (plug != "insert" && plug != "remove") ||
                !ParseNumber(portText, 0, kPadPorts - 1, port) || (words >> extra)) {
                return fail("\"<update> communicator insert|remove <port 0 to 3>\" is wanted");
            }
            Event event;
            event.update = static_cast<std::uint32_t>(update);
            event.port = static_cast<std::uint32_t>(port);
            event.kind = plug == "insert" ? Kind::CommunicatorInsert : Kind::CommunicatorRemove;
            event.section = section;
            events.push_back(event);
            continue;
        }
        if (!(words >> portText) || !ParseNumber(portText, 0, kPadPorts - 1, port)) {
            return fail("\"<update> insert|remove|state <port 0 to 3>\" is wanted");
        }
        Event event;
        event.update = static_cast<std::uint32_t>(update);
        event.port = static_cast<std::uint32_t>(port);
        event.section = section;
        std::string word;
        if (kind == "insert") {
            event.kind = Kind::Insert;
            if (words >> word) {
                if (word != "pad" && word != "wheel" && word != "adapter") {
                    return fail("\"pad\", \"wheel\" or \"adapter\" is wanted, not \"" + word + "\"");
                }
                event.sub_type = word == "wheel" ? kPadSubTypeWheel : kPadSubTypeGamepad;
                event.family = word == "adapter" ? kPadFamilyAdapter : kPadFamilyConsole;
            }
        } else if (kind == "remove") {
            event.kind = Kind::Remove;
        } else if (kind == "state") {
            event.kind = Kind::State;
            // The event stores a full state, not a difference. After "5 state 0 a=255", the line
            // "9 state 0 lx=100" still has a at 255. Each Parse call starts again from default
            // states.
            event.state = last[port];
            while (words >> word) {
                if (!ApplyValue(word, event.state)) {
                    return fail("\"" + word + "\" is no button, trigger or stick value in its range");
                }
            }
            last[port] = event.state;
        } else {
            return fail("\"" + kind + "\" is not insert, remove or state");
        }
        if (kind != "state" && (words >> word)) {
            return fail("\"" + word + "\" after the port");
        }
        events.push_back(event);
    }
    m_events.insert(m_events.end(), events.begin(), events.end());
    m_waits.insert(m_waits.end(), waits.begin(), waits.end());
    return true;
}

namespace {

std::vector<ScriptedPadCalls*>& Started()
{
    // Never destroyed: a scripted pad set that outlives main (a static one)
    // still takes itself out of the list at exit.
    static std::vector<ScriptedPadCalls*>* started = new std::vector<ScriptedPadCalls*>();
    return *started;
}

} // namespace

ScriptedPadCalls::~ScriptedPadCalls()
{
    // Covers a set destroyed without Shutdown; ReportTraceLine would otherwise call through a
    // dangling pointer.
    std::vector<ScriptedPadCalls*>& started = Started();
    started.erase(std::remove(started.begin(), started.end(), this), started.end());
}

void ScriptedPadCalls::ReportTraceLine(const std::string& line)
{
    for (ScriptedPadCalls* calls : Started()) {
        calls->OnTraceLine(line);
    }
}

void ScriptedPadCalls::OnTraceLine(const std::string& line)
{
    // Only the first unmet wait is tested, and the return below ends the search whether or not it
    // matched. One line therefore meets at most one wait, and waits are met in table order.
    for (Wait& wait : m_waits) {
        if (wait.met) {
            continue;
        }
        // The text ends where a word ends ("screen 2" is not "screen 25").
        for (std::size_t at = line.find(wait.text); at != std::string::npos; at = line.find(wait.text, at + 1)) {
            // A hit inside a longer word does not end the search: in "screen 25 screen 2" the hit
            // at 0 is followed by '5', while the one at 10 ends the line and counts.
            const std::size_t end = at + wait.text.size();
            if (end == line.size() || line[end] == ' ') {
                wait.met = true;
                // Between calls, m_update is already the number of the next GetChanges call, so an
                // event at update 0 plays in that call. If the line comes after update 5, base is
                // 6 and an event at 10 plays in update 16.
                wait.base = m_update;
                break;
            }
        }
        return;
    }
}

void ScriptedPadCalls::HoldRumble(bool hold)
{
    m_hold = hold;
    if (!hold) {
        // Releasing finishes the held requests by writing 0 through the stored pointers, so each
        // request must still exist at this point.
        for (auto& [port, request] : m_pending) {
            request->status = 0;
        }
        m_pending.clear();
    }
}

std::uint32_t ScriptedPadCalls::GetOpenCount() const
{
    std::uint32_t open = 0;
    for (const Port& port : m_ports) {
        open += port.open ? 1 : 0;
    }
    return open;
}

bool ScriptedPadCalls::Init()
{
    std::vector<ScriptedPadCalls*>& started = Started();
    // A second Init must not list the set twice, since one trace line would then be heard twice
    // and could meet two waits.
    if (std::find(started.begin(), started.end(), this) == started.end()) {
        started.push_back(this);
    }
    m_started = true;
    return true;
}

void ScriptedPadCalls::Shutdown()
{
    for (Port& port : m_ports) {
        port.open = false;
    }
    // Requests still held are finished with status 0 here rather than dropped as in Close. The
    // events, waits and update count stay, so a later Init carries on where the table stopped.
    HoldRumble(false);
    m_started = false;
    std::vector<ScriptedPadCalls*>& started = Started();
    started.erase(std::remove(started.begin(), started.end(), this), started.end());
}

std::uint32_t ScriptedPadCalls::GetAttached()
{
    std::uint32_t mask = 0;
    for (std::uint32_t i = 0; i < kPadPorts; ++i) {
        mask |= m_ports[i].attached ? 1u << i : 0;
    }
    return mask;
}

bool ScriptedPadCalls::MayHaveInput()
{
    if (GetAttached() != 0) {
        return true;
    }
    return std::any_of(m_events.begin(), m_events.end(), [](const Event& e) { return e.kind == Kind::Insert; });
}

void ScriptedPadCalls::GetChanges(std::uint32_t& inserted, std::uint32_t& removed)
{
    inserted = 0;
    removed = 0;
    // The list is played strictly in order and stops at the first event not yet due, so an event
    // added with a lower update than the one before it waits for that one.
    for (; m_next < m_events.size(); ++m_next) {
        const Event& event = m_events[m_next];
        const Wait& wait = m_waits[event.section < m_waits.size() ? event.section : 0];
        if (!wait.met || wait.base + static_cast<std::uint64_t>(event.update) > m_update) {
            break;
        }
        if (event.kind == Kind::LinkUp || event.kind == Kind::LinkDown) {
            SetEthernetLinkOverride(event.kind == Kind::LinkUp ? LinkOverride::Up : LinkOverride::Down);
            continue;
        }
        if (event.kind == Kind::CommunicatorInsert || event.kind == Kind::CommunicatorRemove) {
            PushCommunicatorPlug(CommunicatorPlug{event.port, event.kind == Kind::CommunicatorInsert});
            continue;
        }
        if (event.port >= kPadPorts) {
            continue;
        }
        Port& port = m_ports[event.port];
        const std::uint32_t bit = 1u << event.port;
        if (event.kind == Kind::State) {
            // The packet number goes up by one for each state event, whatever the event's own
            // packet holds, so a reader can see that a new state arrived. State is kept on an
            // empty port too, and a later insert does not reset it.
            const std::uint32_t packet = port.state.packet + 1;
            port.state = event.state;
            port.state.packet = packet;
            continue;
        }
        if (port.attached) {
            // Pulled out (also when it is plugged in again at once).
            port.attached = false;
            port.open = false;
            DropPending(event.port);
            // Insert then remove within one call leaves just the removed bit. Remove then insert,
            // or insert over a pad, sets both bits, so the caller can tell that the old handle is
            // dead.
            removed |= bit;
            inserted &= ~bit;
        }
        if (event.kind == Kind::Insert) {
            port.attached = true;
            port.sub_type = event.sub_type;
            port.family = event.family;
            // A new generation makes handles from the earlier insertion fail in PortOf, even after
            // the port is opened again.
            ++port.generation;
            inserted |= bit;
        }
    }
    ++m_update;
}

PadHandle ScriptedPadCalls::Open(std::uint32_t port)
{
    if (port >= kPadPorts || !m_ports[port].attached) {
        return 0;
    }
    m_ports[port].open = true;
    // The low byte holds the port and the bits above it the generation; adding 1 keeps 0 free for
    // failure. Port 2 at generation 1 gives (256 | 2) + 1 = 259. Opening twice returns the same
    // handle, and one Close ends both.
    return ((m_ports[port].generation & 0xFFFFFF) << 8 | port) + 1;
}

int ScriptedPadCalls::PortOf(PadHandle handle) const
{
    if (handle == 0) {
        return -1;
    }
    const std::uint32_t port = (handle - 1) & 0xFF;
    if (port >= kPadPorts) {
        return -1;
    }
    const Port& p = m_ports[port];
    // For handle 259, 258 & 0xFF gives port 2 and 258 >> 8 gives generation 1. The generation is
    // cut to 24 bits here because Open cuts it too.
    return p.attached && p.open && ((p.generation & 0xFFFFFF) == (handle - 1) >> 8) ? static_cast<int>(port) : -1;
}

void ScriptedPadCalls::Close(PadHandle handle)
{
    const int port = PortOf(handle);
    if (port < 0) {
        return;
    }
    m_ports[port].open = false;
    DropPending(static_cast<std::uint32_t>(port));
}

void ScriptedPadCalls::DropPending(std::uint32_t port)
{
    // A closed pad's requests are never finished: the device forgets them.
    for (std::size_t i = m_pending.size(); i-- > 0;) {
        if (m_pending[i].first == port) {
            m_pending.erase(m_pending.begin() + static_cast<long>(i));
        }
    }
}

bool ScriptedPadCalls::GetCapabilities(PadHandle handle, PadCapabilities& capabilities)
{
    const int port = PortOf(handle);
    if (port < 0) {
        return false;
    }
    capabilities.sub_type = m_ports[port].sub_type;
    capabilities.family = m_ports[port].family;
    return true;
}

bool ScriptedPadCalls::GetState(PadHandle handle, PadState& state)
{
    const int port = PortOf(handle);
    if (port < 0) {
        return false;
    }
    state = m_ports[port].state;
    return true;
}

bool ScriptedPadCalls::SendRumble(PadHandle handle, PadRumble& request)
{
    const int port = PortOf(handle);
    if (port < 0) {
        return false;
    }
    m_sent.push_back(SentRumble{static_cast<std::uint32_t>(port), request.left, request.right});
    if (m_hold) {
        request.status = kPadRumblePending;
        // Keeps a pointer to the caller's own object, which must stay alive until the hold is
        // released or the request is dropped by Close or a pull.
        m_pending.emplace_back(static_cast<std::uint32_t>(port), &request);
    } else {
        request.status = 0;
    }
    return true;
}

} // namespace platform
