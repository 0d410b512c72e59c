/*
 * Brings the console's system-link presence up in a fixed order (settings, own address, session
 * key, sockets) and takes it down again. Start ends at the first step that fails and keeps the
 * reason.
 */
#include "services/network/device/FcSystemLinkConsole.h"

#include "platform/net/SessionKeys.h"

#include <cstring>

bool FcSystemLinkConsole::Start()
{
    Stop();
    m_startError.clear();
    platform::NetSettings settings;
    if (!platform::NetSettings::Read(settings, m_startError)) {
        return false;
    }
    if (!platform::NetAddressRecord::QueryOwn(settings, m_address) ||
        !platform::NetAddressRecord::AddressOf(m_address.data(), m_ownAddress)) {
        m_startError = "this machine has no network address";
        return false;
    }
    if (!platform::SessionKeys::Create(m_keyId, m_key)) {
        m_startError = "no random bytes for a session key";
        return false;
    }
    if (!platform::SessionKeys::Instance().Register(m_keyId, m_key)) {
        m_startError = "the session key could not be registered";
        return false;
    }
    // Set before the sockets open, so that the failure path below finds a key to unregister.
    m_keyRegistered = true;
    if (!m_sockets.Open(settings, m_startError)) {
        UnregisterOwnKey();
        return false;
    }
    m_started = true;
    return true;
}

void FcSystemLinkConsole::Stop()
{
    m_sockets.Close();
    UnregisterOwnKey();
    m_started = false;
}

void FcSystemLinkConsole::UnregisterOwnKey()
{
    if (m_keyRegistered && platform::SessionKeys::IsSystemLinkKeyId(m_keyId)) {
        platform::SessionKeys::Instance().Unregister(m_keyId);
    }
    m_keyRegistered = false;
}

void FcSystemLinkConsole::ReplaceKey(const u8* key, const u8* keyId)
{
    // The old key goes while m_keyId still names it. The flag is then false, so a later Stop
    // leaves the replacement's registration to its owner.
    UnregisterOwnKey();
    std::memcpy(m_key, key, kSystemLinkKeyBytes);
    std::memcpy(m_keyId, keyId, kSystemLinkKeyIdBytes);
}
