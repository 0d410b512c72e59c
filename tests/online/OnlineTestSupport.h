#pragma once

#include "online/qcClientOnlineManagerXbox.h"
#include "platform/online/ScriptedLibrary.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A manager over a scripted library with three console accounts: Ada and
// Bob, and Cy, who has a pass code.
struct tcScriptedManager {
    tcScriptedManager()
    {
        auto library = std::make_unique<platform::online::ScriptedLibrary>();
        lib = library.get();
        lib->accounts = {Account("Ada", 11), Account("Bob", 12), Account("Cy", 13, true)};
        manager.SetLibrary(std::move(library));
    }

    static platform::online::AccountRecord Account(const char* name, u64 id, bool passCode = false)
    {
        platform::online::AccountRecord record;
        record.user_id = id;
        std::strncpy(record.name, name, sizeof(record.name) - 1);
        record.options = passCode ? platform::online::kRequiresPassCode : 0;
        return record;
    }

    static qsOnlinePlayerInfo Entry(const char* name, u32 port, u32 guest = 0)
    {
        qsOnlinePlayerInfo entry;
        entry.name = FcString(name);
        entry.port = port;
        entry.guest = guest;
        return entry;
    }

    // Starts the manager and forgets the start's log lines.
    void Start()
    {
        manager.Startup();
        lib->log.clear();
    }

    // Signs the named accounts in on ports 0, 1 ... with a task answering
    // the codes given.
    bool SignIn(std::vector<const char*> names, std::vector<platform::online::Code> codes = {0, 0x001510F0})
    {
        FcArray<qsOnlinePlayerInfo> entries;
        for (u32 i = 0; i < names.size(); ++i) {
            entries.Add(Entry(names[i], i));
        }
        lib->QueueTask("signin", std::move(codes));
        return manager.Logon(entries);
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            manager.Update(1.0f / 60.0f);
        }
    }

    qcClientOnlineManagerXbox manager;
    platform::online::ScriptedLibrary* lib = nullptr;
};
