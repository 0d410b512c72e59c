#pragma once

#include "core/CoreTypes.h"

#include <string>

// The two roles of netsoak: the soak itself (the host, the proxy, and the
// client consoles it starts as programs of their own) and such a client.
struct SoakOptions {
    // 127.A.B.0: the host is .2, the client .3, the proxy .4 (towards the
    // client) and .5 (towards the host).
    u32 subnet = 0x7F000000u;
    u16 port = 31000;
    u32 messages = 1000;
    // Of the second client, which comes after the first was killed.
    u32 second_messages = 20;
    u32 loss = 20;
    u32 reorder = 10;
    u32 time_scale = 1;
    u32 timeout_extra_ms = 10000;
    u32 seed = 1;
    u32 deadline_seconds = 600;
    // This program, to start the clients.
    std::string program;
};

// The soak; 0 when every check held.
int RunSoak(const SoakOptions& options);
// One client console; 0 when its stream arrived whole and it was let go.
int RunClient(const SoakOptions& options);

// The settings of the console at subnet address n.
void UseConsoleSettings(const SoakOptions& options, u32 n);
