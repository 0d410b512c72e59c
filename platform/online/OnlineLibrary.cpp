#include "platform/online/OnlineLibrary.h"

#include "platform/online/HttpLibrary.h"
#include "platform/online/ScriptedLibrary.h"
#include "platform/online/SystemLibraryBase.h"

namespace platform::online {

namespace {

// No service: the library does not start, so the game plays offline.
class NoneLibrary : public SystemLibraryBase {
public:
    Code Start() override { return kCannotReachService; }
    Code CleanUp() override { return 0; }
    Code Pump(Task*) override { return kUnexpected; }
    bool Close(Task*) override { return false; }
    Code ReadAcceptedInvite(InviteRecord*) override { return kFailure; }
    int ListAccounts(AccountRecord*, int) override { return -1; }
    Code SignIn(const AccountRecord (&)[kPorts], const std::uint32_t*, int, Task** task) override { return Refuse(task); }
    Code ChangeSignIn(const AccountRecord (&)[kPorts], Task** task) override { return Refuse(task); }
    bool ReadSignedInUsers(AccountRecord (&)[kPorts]) override { return false; }
    Code ReadChangeResults(Code (&)[kPorts]) override { return kUnexpected; }
    Code SilentSignIn(const std::uint32_t*, int, Task** task) override { return Refuse(task); }
    Code CheckPassCode(std::uint64_t, const std::uint8_t (&)[4], Task** task) override { return Refuse(task); }
    ePassCodeAnswer ReadPassCodeAnswer(Task*, std::uint32_t*) override { return ePassCodeAnswer::kPending; }
    Code StartTitleUpdate(std::uint32_t) override { return kCannotReachService; }
    Code PublishPresence(std::uint32_t, std::uint32_t, const SessionId&) override { return kCannotReachService; }
    Code StartFriends(Task** task) override { return Refuse(task); }
    Code StartMuteList(Task** task) override { return Refuse(task); }
    Code SendFeedback(std::uint32_t, std::uint64_t, std::uint32_t, Task** task) override { return Refuse(task); }
    Code CreateSession(const SessionSlots&, int, const SessionAttribute*, Task** task) override { return Refuse(task); }
    Code UpdateSession(const SessionId&, const SessionSlots&, int, const SessionAttribute*, Task** task) override
    {
        return Refuse(task);
    }
    Code DeleteSession(const SessionId&, Task** task) override { return Refuse(task); }
    Code ReadCreatedSession(Task*, SessionId*, SessionKey*) override { return kUnexpected; }

private:
    static Code Refuse(Task** task)
    {
        *task = nullptr;
        return kCannotReachService;
    }
};

} // namespace

std::unique_ptr<Library> CreateLibrary(const OnlineSettings& settings)
{
    if (settings.backend == "none") {
        return std::make_unique<NoneLibrary>();
    }
    if (settings.backend == "scripted") {
        return std::make_unique<ScriptedLibrary>();
    }
    if (settings.backend == "http") {
        return std::make_unique<HttpLibrary>(settings);
    }
    return nullptr;
}

} // namespace platform::online
