#pragma once

#include "platform/online/CurlLibrary.h"
#include "platform/online/OnlineLibrary.h"
#include "platform/online/ProbeService.h"

#include <curl/curl.h>
#include <sodium.h>

#include <memory>
#include <string>
#include <vector>

namespace platform::online {

// One request of the http backend: its easy handle, what it sent, what came
// back, and what the answer was read into.
struct HttpTask : Task {
    int kind = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string method;
    std::string path;
    std::string body;
    std::string response;
    Code code = kRunning;
    // Requests of the library's own (presence, events, sign-out): closed by
    // the library once answered.
    bool internal = false;
    SessionId session_id = {};
    SessionKey session_key = {};
    ePassCodeAnswer pass_code = ePassCodeAnswer::kPending;
    std::uint32_t wait_seconds = 0;
    std::uint64_t user_id = 0;
    std::vector<SearchRecord> sessions;
    std::unique_ptr<ProbeRequest> probes;
    // The port of a per-port call, and the attachment's name of a write or
    // a download.
    std::uint32_t port = 0;
    std::string attachment;
    // Which social call a fire-and-forget request stands for.
    eSocialCall social = eSocialCall::kNone;
    // A mute-list read held back until the port's mutes are answered.
    bool after_mutes = false;
    // The title and console language a title's name was asked for.
    std::uint32_t title_id = 0;
    std::uint32_t language = 0;
    // A friend enumeration asks again from this tick on.
    std::uint32_t again_ms = 0;
    // A request the service asked to wait for (429) goes again from this
    // tick on; how many times it has.
    bool retry_pending = false;
    std::uint32_t retry_at_ms = 0;
    int retries = 0;
    bool finishing = false;

    ~HttpTask() override
    {
        // Pass codes and credentials travel in request bodies.
        sodium_memzero(body.data(), body.size());
        // A list exists only once libcurl is loaded.
        if (headers != nullptr) {
            CurlLibrary::Get()->slistFreeAll(headers);
        }
    }
};

} // namespace platform::online

