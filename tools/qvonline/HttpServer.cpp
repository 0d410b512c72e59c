/*
 * Runs an HTTP listener on libmicrohttpd and turns its callbacks into one handler call per whole
 * request. The library calls Access several times for a request: first with the headers, then with
 * each piece of the body, then once more to get the answer. A Pending object carries the request
 * between those calls through the state pointer, and Completed frees it. Start passes the
 * HttpServer itself to the callbacks, so it must stay at the same address until Stop.
 */
#include "tools/qvonline/HttpServer.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace qvonline {

namespace {

// What a connection gathers while its body arrives.
struct Pending {
    // Once tooLarge is set the body stays empty, and the request ends in a 413.
    HttpRequest request;
    bool tooLarge = false;
};

// A key without a value is stored as empty text, and a repeated key keeps the last value seen.
// MHD_YES asks for the next pair; MHD_NO would end the walk.
MHD_Result CollectQuery(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    auto* query = static_cast<std::map<std::string, std::string>*>(cls);
    if (key)
        (*query)[key] = value ? value : "";
    return MHD_YES;
}

MHD_Result Send(MHD_Connection* connection, const HttpResponse& answer)
{
    // The library must copy the body: answer is a local of Access and is gone when Access returns,
    // while the bytes may still be waiting to be sent.
    MHD_Response* response = MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()),
                                                              MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    if (!answer.body.empty())
        MHD_add_response_header(response, "Content-Type", "application/json");
    MHD_add_response_header(response, "Cache-Control", "no-store");
    if (answer.retry_after_s > 0) {
        const std::string wait = std::to_string(answer.retry_after_s);
        MHD_add_response_header(response, "Retry-After", wait.c_str());
    }
    const MHD_Result result = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
    // The queue holds its own reference, so this drops only ours. It is needed whether or not
    // queueing worked, or the response would leak.
    MHD_destroy_response(response);
    return result;
}

MHD_Result Access(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                  const char* upload, size_t* uploadSize, void** state)
{
    auto* server = static_cast<HttpServer*>(cls);
    auto* pending = static_cast<Pending*>(*state);
    // A null state marks the first call for a request. No answer is queued here; returning MHD_YES
    // lets the body come in.
    if (!pending) {
        pending = new Pending;
        pending->request.method = method;
        pending->request.path = url;
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, CollectQuery, &pending->request.query);
        const char* auth = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION);
        pending->request.authorization = auth ? auth : "";
        const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
        // A declared length over the limit is refused before any byte is stored. A body sent
        // without a length is caught by the running count below.
        if (length && std::strtoull(length, nullptr, 10) > HttpRequest::kMaxBody)
            pending->tooLarge = true;
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        if (info && info->client_addr && info->client_addr->sa_family == AF_INET) {
            sockaddr_in address {};
            std::memcpy(&address, info->client_addr, sizeof address);
            pending->request.clientAddress = ntohl(address.sin_addr.s_addr);
        }
        *state = pending;
        return MHD_YES;
    }
    // Setting the size to 0 tells the library that the piece was consumed. This is done for an
    // oversized body too, which is read and dropped until its end.
    if (*uploadSize != 0) {
        if (!pending->tooLarge) {
            // The sum is tested before appending, so the body never grows past the limit: 65000
            // bytes held and 1000 arriving make 66000, over 65536, while exactly 65536 passes.
            if (pending->request.body.size() + *uploadSize > HttpRequest::kMaxBody) {
                pending->tooLarge = true;
                pending->request.body.clear();
            } else {
                pending->request.body.append(upload, *uploadSize);
            }
        }
        *uploadSize = 0;
        return MHD_YES;
    }
    HttpResponse answer;
    if (pending->tooLarge) {
        answer.status = 413;
        answer.route = pending->request.method + " (body too large)";
        answer.body = R"({"error":"body_too_large","field":"body","message":"the request body is over 65536 bytes"})";
    } else {
        // Pool threads run this at the same time for different connections, so the handler has to
        // be callable concurrently.
        answer = server->GetHandler()(pending->request);
    }
    return Send(connection, answer);
}

void Completed(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode)
{
    // Runs also when a request ends early, such as a client leaving in mid-body, so Pending is
    // freed then too. The state may still be null, which delete accepts.
    delete static_cast<Pending*>(*state);
    *state = nullptr;
}

void Connected(void*, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code)
{
    // The same callback reports closing connections, which need no socket option.
    if (code != MHD_CONNECTION_NOTIFY_STARTED)
        return;
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info) {
        int on = 1;
        setsockopt(info->connect_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
}

} // namespace

HttpServer::~HttpServer()
{
    // Stopping here, before the members are destroyed, keeps m_handler alive while pool threads
    // may still be calling it.
    Stop();
}

bool HttpServer::Start(const Settings& settings, std::string& error)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(settings.port);
    if (inet_pton(AF_INET, settings.address.c_str(), &address.sin_addr) != 1) {
        error = "not an IPv4 address: " + settings.address;
        return false;
    }
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_TURBO;
    // The certificate alone decides on TLS; the key is read only when one is given.
    const bool tls = !settings.tlsCertificate.empty();
    if (tls) {
        if (MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
            error = "this libmicrohttpd has no TLS";
            return false;
        }
        flags |= MHD_USE_TLS;
    }
    // The items point at address and at the settings' text, so these must stay alive through
    // MHD_start_daemon. For the two callbacks the last field is their first argument, which
    // neither uses.
    std::vector<MHD_OptionItem> options = {
        {MHD_OPTION_SOCK_ADDR, 0, &address},
        {MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(settings.threads), nullptr},
        {MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024, nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(settings.maxConnections), nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<intptr_t>(settings.maxConnectionsPerAddress), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(settings.timeoutSeconds), nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Completed), nullptr},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&Connected), nullptr},
    };
    if (tls) {
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(settings.tlsCertificate.c_str())});
        options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(settings.tlsKey.c_str())});
    }
    options.push_back({MHD_OPTION_END, 0, nullptr});
    // The port argument is 0 because the socket address option already carries the port.
    m_daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &Access, this, MHD_OPTION_ARRAY, options.data(),
                                MHD_OPTION_END);
    if (!m_daemon) {
        error = "cannot listen on " + settings.address + ":" + std::to_string(settings.port);
        return false;
    }
    // With port 0 in the settings the system picks a free one, so the real port is read back for
    // Port().
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    m_port = info ? info->port : settings.port;
    return true;
}

void HttpServer::Stop()
{
    if (m_daemon) {
        MHD_stop_daemon(m_daemon);
        m_daemon = nullptr;
    }
}

} // namespace qvonline
