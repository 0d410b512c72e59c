/*
 * Sends JSON requests to the account service through libcurl and turns each outcome into an
 * Answer. The constructor takes the address apart once, and both Usable and Send go by that
 * result. Usable also holds the rule on plain HTTP, which Send does not repeat, so callers must
 * ask it before they post or get. Describe turns an unwanted Answer into text for the user.
 */
#include "tools/qvaccount/ServiceClient.h"

#include "platform/online/ServiceUrl.h"

#include <curl/curl.h>

namespace qvaccount {

namespace {

// libcurl may call this several times for one reply, with data that has no closing zero. Returning
// anything but the full byte count would abort the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

} // namespace

// A bad address is not reported here but kept as a reason in m_why. An empty m_why means the
// address was read, which is why a failure without a reason gets a stock one.
ServiceClient::ServiceClient(std::string service, bool allowPlaintext, std::string caFile)
    : m_service(std::move(service)), m_allowPlaintext(allowPlaintext), m_caFile(std::move(caFile))
{
    // Taken apart as the game takes it: the host is what the request goes
    // to, never a prefix of the text ("http://127.0.0.1@host", "127.host"),
    // and a numeric host is the address it reads as ("0127.0.0.1" is
    // 87.0.0.1).
    if (!platform::online::ServiceUrl::Parse(m_service, true, m_url, m_why) && m_why.empty())
        m_why = "it cannot be read";
}

bool ServiceClient::Usable(std::string& error) const
{
    if (!m_why.empty()) {
        error = "the service address " + m_service + " is not usable: " + m_why;
        return false;
    }
    // TLS may go to any host. Plain HTTP needs a loopback host or the caller's explicit
    // permission.
    if (!m_url.tls && !m_allowPlaintext && !m_url.IsLoopback()) {
        error = "credentials go over plain HTTP only to the loopback (127.0.0.0/8, ::1, localhost), and " + m_service +
                " goes to " + m_url.host + "; use https:// or --allow-plaintext";
        return false;
    }
    return true;
}

// An HTTP error such as 404 still counts as an answer, with its status and body; error is set only
// when no exchange took place. Redirects are not followed, so they come back as their own status.
ServiceClient::Answer ServiceClient::Send(const std::string& method, const std::string& path, const std::string& body,
                                          const std::string& authorization) const
{
    Answer answer;
    if (!m_why.empty()) {
        answer.error = "the service address " + m_service + " is not usable: " + m_why;
        return answer;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        answer.error = "libcurl did not start";
        return answer;
    }
    std::string received;
    const std::string url = m_url.Base() + path;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    const std::string auth = "Authorization: " + authorization;
    if (!authorization.empty())
        headers = curl_slist_append(headers, auth.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    // Three seconds to connect, ten for the whole request, so that a silent host cannot hang the
    // command.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 3L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    // Keeps libcurl from using signals for its timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    if (!m_caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, m_caFile.c_str());
    if (method == "POST") {
        // libcurl keeps this pointer without copying, so body must live until the transfer ends.
        // Without these options the request is a GET.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
        answer.body = nlohmann::json::parse(received, nullptr, false);
        // An empty or non-JSON reply, such as that of a 204, becomes null, and the callers'
        // is_object tests then fail without throwing.
        if (answer.body.is_discarded())
            answer.body = nullptr;
    } else {
        answer.error = std::string("cannot reach ") + m_service + ": " + curl_easy_strerror(code);
    }
    // The header list is still in use during the transfer, so it is freed only now.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return answer;
}

// Sends no Authorization header: callers that post put the credential in the body.
ServiceClient::Answer ServiceClient::Post(const std::string& path, const nlohmann::json& body) const
{
    return Send("POST", path, body.dump(), "");
}

ServiceClient::Answer ServiceClient::Get(const std::string& path, const std::string& authorization) const
{
    return Send("GET", path, "", authorization);
}

std::string ServiceClient::Describe(const Answer& answer)
{
    // Status 0 means no HTTP answer came, so the transport error is the message. Otherwise the
    // service's own text is preferred, as in "name taken (409)".
    if (answer.status == 0)
        return answer.error;
    if (answer.body.is_object() && answer.body.contains("message") && answer.body["message"].is_string())
        return answer.body["message"].get<std::string>() + " (" + std::to_string(answer.status) + ")";
    return "the service answered " + std::to_string(answer.status);
}

} // namespace qvaccount
