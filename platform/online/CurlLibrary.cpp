/*
 * Loads libcurl at run time and fills one table of its functions, which the whole program shares.
 * The first Get does the loading; later calls return the same pointer, or the same null after a
 * failure, without trying again.
 */
#include "platform/online/CurlLibrary.h"

#include "platform/kernel/SharedLibrary.h"

#include <cstdio>

namespace platform::online {

const CurlLibrary* CurlLibrary::Get()
{
    // Function-local statics: loaded once, safely from any thread.
    static const CurlLibrary* calls = []() -> const CurlLibrary* {
        // The soname of libcurl's ABI 4, the one its headers describe.
        static SharedLibrary library("libcurl.so.4");
        // Static like the library, because the returned pointer refers to it after the lambda
        // ends, and its function pointers hold only while the library stays open.
        static CurlLibrary found;
        // The chain stops at the first missing name, and a partly filled table is not handed out.
        const bool loaded =
            library.Find("curl_global_init", found.globalInit) && library.Find("curl_multi_init", found.multiInit) &&
            library.Find("curl_multi_setopt", found.multiSetopt) &&
            library.Find("curl_multi_add_handle", found.multiAddHandle) &&
            library.Find("curl_multi_remove_handle", found.multiRemoveHandle) &&
            library.Find("curl_multi_perform", found.multiPerform) && library.Find("curl_multi_poll", found.multiPoll) &&
            library.Find("curl_multi_info_read", found.multiInfoRead) &&
            library.Find("curl_multi_cleanup", found.multiCleanup) && library.Find("curl_easy_init", found.easyInit) &&
            library.Find("curl_easy_setopt", found.easySetopt) &&
            library.Find("curl_easy_getinfo", found.easyGetinfo) &&
            library.Find("curl_easy_cleanup", found.easyCleanup) &&
            library.Find("curl_slist_append", found.slistAppend) &&
            library.Find("curl_slist_free_all", found.slistFreeAll);
        if (!loaded) {
            std::fprintf(stderr, "online: %s\n", library.GetError().c_str());
            return nullptr;
        }
        // libcurl wants its global start before its other calls. Doing it inside the static's
        // initialiser makes it run once, before a caller can see the table.
        found.globalInit(CURL_GLOBAL_DEFAULT);
        return &found;
    }();
    return calls;
}

} // namespace platform::online
