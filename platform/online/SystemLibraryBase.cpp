#include "platform/online/SystemLibraryBase.h"

#include "platform/kernel/CycleSource.h"
#include "platform/kernel/Language.h"
#include "platform/net/ProbeListeners.h"
#include "platform/net/SessionKeys.h"
#include "platform/settings/PlatformSettings.h"
#include "platform/voice/VoiceEngine.h"

namespace platform::online {

namespace {

// Configuration value 17: bit 4 set = automatic sign-in off.
constexpr std::uint32_t kAutoSignInConfig = 17;
constexpr std::uint32_t kAutoSignInOff = 4;

} // namespace

SystemLibraryBase::~SystemLibraryBase()
{
    for (int i = 0; i < m_registeredCount; ++i) {
        SessionKeys::Instance().Unregister(m_registered[i].data());
    }
}

int SystemLibraryBase::RegisterKey(const SessionId& id, const SessionKey& key)
{
    if (m_registeredCount >= kHeld) {
        return kKeyTableFull;
    }
    const int answer = SessionKeys::Instance().RegisterKey(id.data(), key.data());
    if (answer == SessionKeys::kRegistered) {
        m_registered[m_registeredCount++] = id;
    }
    return answer;
}

int SystemLibraryBase::UnregisterKey(const SessionId& id)
{
    for (int i = 0; i < m_registeredCount; ++i) {
        if (m_registered[i] == id) {
            SessionKeys::Instance().Unregister(id.data());
            m_registered[i] = m_registered[--m_registeredCount];
            return 0;
        }
    }
    return 0;
}

int SystemLibraryBase::ListenForProbes(const SessionId& id, const void* /*data*/, std::uint16_t /*size*/,
                                       std::uint32_t /*bitRate*/, std::uint32_t flags)
{
    return ProbeListeners::Instance().Listen(id.data(), flags);
}

std::uint32_t SystemLibraryBase::TickCount()
{
    return GetTickMs();
}

std::uint32_t SystemLibraryBase::ConsoleLanguage()
{
    return GetLanguage();
}

bool SystemLibraryBase::ReadConfigValue(std::uint32_t index, std::uint32_t* value)
{
    if (index != kAutoSignInConfig) {
        return false;
    }
    // The account list's automatic sign-in field; "off" (or none) sets the bit.
    const std::string automatic = PlatformSettings::Instance().Get("online-auto-sign-in", "off");
    *value = automatic == "off" || automatic.empty() ? kAutoSignInOff : 0;
    return true;
}

void SystemLibraryBase::ReadPeripheralPorts(std::uint32_t* microphones, std::uint32_t* headphones)
{
    // A communicator is a headset: its microphone and its earpiece come
    // together, there when the voice backend opens its capture device.
    *microphones = voice::CommunicatorPorts();
    *headphones = *microphones;
}

} // namespace platform::online
