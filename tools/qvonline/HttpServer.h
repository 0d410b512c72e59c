#pragma once

#include "tools/qvonline/HttpExchange.h"

#include <functional>
#include <string>

struct MHD_Daemon;

namespace qvonline {

// The service's HTTP over libmicrohttpd: an epoll thread pool (no thread
// per idle keep-alive connection), a listen backlog of 1024, per-address
// connection limits, timeouts, TCP_NODELAY, optional TLS. Each whole request
// goes to the handler on a pool thread; bodies over the limit are answered
// 413 without reaching it.
class HttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    struct Settings {
        std::string address = "127.0.0.1";
        std::uint16_t port = 0;
        unsigned threads = 4;
        unsigned maxConnections = 4096;
        unsigned maxConnectionsPerAddress = 64;
        unsigned timeoutSeconds = 30;
        std::string tlsCertificate; // PEM text; both empty: plain HTTP
        std::string tlsKey;
    };

    explicit HttpServer(Handler handler) : m_handler(std::move(handler)) {}
    ~HttpServer();
    bool Start(const Settings& settings, std::string& error);
    void Stop();
    std::uint16_t Port() const { return m_port; }

    // Called from libmicrohttpd's threads.
    const Handler& GetHandler() const { return m_handler; }

private:
    Handler m_handler;
    MHD_Daemon* m_daemon = nullptr;
    std::uint16_t m_port = 0;
};

} // namespace qvonline
