#pragma once

#include "core/CoreTypes.h"

#include <string>
#include <vector>

// The roles of netsoak: the soak itself (the host, the proxy, and the
// client consoles it starts as programs of their own), such a client, and the
// proxy alone, between programs that others run.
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

    // The proxy alone: the host's address, the address the clients take for
    // the host (0: the host's), each client with the address the host sees
    // it at, and the host's ports when they differ from the clients' (the
    // data port `port`, the discovery port: 0, none carried).
    u32 proxy_host = 0;
    u32 proxy_at = 0;
    std::vector<std::pair<u32, u32>> proxy_clients;
    u16 host_port = 0;
    u16 discovery_port = 0;
    u16 host_discovery_port = 0;
    // Only data frames dropped and held back.
    bool data_only = false;
};

// The soak; 0 when every check held.
int RunSoak(const SoakOptions& options);
// One client console; 0 when its stream arrived whole and it was let go.
int RunClient(const SoakOptions& options);
// The proxy alone, until SIGINT or SIGTERM (0) or the deadline (1); then
// what it carried and dropped, per client and way.
int RunProxy(const SoakOptions& options);

// The settings of the console at subnet address n.
void UseConsoleSettings(const SoakOptions& options, u32 n);
