#pragma once

#include <curl/curl.h>

namespace platform::online {

// The libcurl calls of the http backend, from the library its headers belong
// to, opened when the first http library is made rather than at the
// program's start: libcurl brings some thirty libraries of its own (TLS,
// Kerberos, LDAP, compression), and loading and relocating them is most of a
// small program's start, while most programs (racesim, the content tools,
// every game that plays offline) never make a request.
struct CurlLibrary {
    // The calls, loaded and libcurl started on the first call; nullptr when
    // the library or one of its calls is missing (said once on stderr).
    static const CurlLibrary* Get();

    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_setopt) multiSetopt = nullptr;
    decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_poll) multiPoll = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

} // namespace platform::online
