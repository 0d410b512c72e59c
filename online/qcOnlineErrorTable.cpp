/*
 * Maps online error codes to text keys, dashboard reasons and yes-or-no answers through constant
 * tables and comparisons, with no state kept between calls.
 */
#include "online/qcOnlineErrorTable.h"

#include "platform/online/OnlineCodes.h"

namespace {

using namespace platform::online;

struct sKey {
    Code code;
    const char* key;
};

constexpr sKey kKeys[] = {
    {kConnectionLost, "live_err_connection_lost"},
    {kCannotReachService, "live_err_cannot_access_service"},
    {kServersTooBusy, "live_err_servers_too_busy"},
    {kLinkLost, "live_err_connection_lost"},
    {kSignedInElsewhere, "live_err_duplicate_logon"},
    {kInvalidUser, "live_err_invalid_user"},
    {kAccountManagement, "live_err_account_management"},
    {kSessionErrorBase, "live_err_invalid_session_id"},
    {kMessageWaiting, "live_err_message_waiting"},
    {0x60192009, "sys_link_no_cable_err"},
};

} // namespace

// Zero is tested before the update flag, so a required update shows nothing until there is an
// error; it then hides that error's own text. Codes absent from the table get the unknown-error
// key.
const char* qcOnlineErrorTable::TextKey(s32 lastError, bool titleUpdateRequired)
{
    if (lastError == 0) {
        return "";
    }
    if (titleUpdateRequired) {
        return "live_err_update_required";
    }
    for (const sKey& entry : kKeys) {
        if (entry.code == lastError) {
            return entry.key;
        }
    }
    return "live_err_unknown";
}

bool qcOnlineErrorTable::LogonFailureHasRemedy(s32 code)
{
    // A denial list: any code not named here, zero included, counts as having a remedy.
    return code != kServersTooBusy && code != kSignedInElsewhere;
}

u32 qcOnlineErrorTable::DashboardReason(s32 code)
{
    if (code == kInvalidUser || code == kAccountManagement || code == kMessageWaiting) {
        return 8;
    }
    if (code == kConnectionLost || code == kCannotReachService || code == kLinkLost) {
        return 6;
    }
    // Zero means that no page was chosen for this code.
    return 0;
}

bool qcOnlineErrorTable::IsStoredSessionError(s32 code)
{
    // Offsets from the session error base; 0 is the base code itself, and gaps such as 2 to 4 are
    // not kept.
    static constexpr s32 kOffsets[] = {0, 1, 5, 6, 7, 9, 12, 13, 25};
    for (s32 offset : kOffsets) {
        if (code == kSessionErrorBase + offset) {
            return true;
        }
    }
    return false;
}
