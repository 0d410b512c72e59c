/*
 * Sends one blocking HTTP request through libcurl and returns what came back. Call uses a fresh
 * handle each time, Collect gathers the response text, and that text is then parsed as JSON. The
 * status stays 0 when the transfer fails, which sets this case apart from an error answered by the
 * service.
 */
#include "tests/qvonline/ServiceHttp.h"

#include <curl/curl.h>

namespace qvtest {

namespace {

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user)
{
    // libcurl may deliver a body in several pieces, so each is appended; returning any other size
    // would abort the transfer.
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

} // namespace

HttpAnswer Call(const std::string& method, const std::string& url, const std::string& body,
                const std::string& authorization, const std::string& from)
{
    HttpAnswer answer;
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    const std::string auth = "Authorization: " + authorization;
    if (!authorization.empty())
        headers = curl_slist_append(headers, auth.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.text);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!from.empty())
        curl_easy_setopt(curl, CURLOPT_INTERFACE, from.c_str());
    if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
        // libcurl keeps this pointer without copying, so body must outlive the transfer. The
        // explicit size lets an empty POST go out with length 0.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.body = nlohmann::json::parse(answer.text, nullptr, false);
    if (answer.body.is_discarded())
        answer.body = nullptr;
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return answer;
}

} // namespace qvtest
