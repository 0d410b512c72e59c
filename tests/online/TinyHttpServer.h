/*
 * Runs a listening socket on its own thread, so that a test can point an HTTP client at Url() and
 * later look at what was asked. Connections are taken one at a time: a request is read, passed to
 * the handler on the server's thread, and kept in a list that a mutex shares with the test's
 * thread. The two stall fields are atomics, so a test may change them while the server runs.
 * Destruction ends the loop and waits for the answer in progress.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A one-thread HTTP/1.1 answerer on 127.0.0.1 for the http backend's tests:
// each request (method, target, headers, body) goes to the handler, which
// gives the status and body; every answer closes its connection.
class tcTinyHttpServer {
public:
    struct sRequest {
        std::string method;
        std::string target;
        std::string headers;
        std::string body;
    };
    using Handler = std::function<std::pair<int, std::string>(const sRequest&)>;

    explicit tcTinyHttpServer(Handler handler) : m_handler(std::move(handler))
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        // Port 0 in the zeroed address lets the system choose a free port, which getsockname then
        // reports. The socket listens before the constructor returns, so a client may connect at
        // once, even before the thread first polls.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t size = sizeof(address);
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        listen(m_listen, 16);
        m_thread = std::thread([this] { Run(); });
    }
    ~tcTinyHttpServer()
    {
        // The loop sees the flag after one 20 ms poll at most, or after the request being served.
        // Joining before the close keeps the thread from using a closed descriptor.
        m_stop = true;
        m_thread.join();
        close(m_listen);
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::vector<sRequest> Requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void Run()
    {
        while (!m_stop) {
            pollfd waiting{m_listen, POLLIN, 0};
            if (poll(&waiting, 1, 20) <= 0) {
                continue;
            }
            const int connection = accept(m_listen, nullptr, nullptr);
            if (connection < 0) {
                continue;
            }
            Serve(connection);
            close(connection);
        }
    }

    void Serve(int connection)
    {
        std::string data;
        char buffer[4096];
        std::size_t headerEnd = std::string::npos;
        std::size_t length = 0;
        // A round waits up to 20 ms, so a client that sends nothing holds the thread for about 200
        // * 20 ms = 4 s.
        for (int tries = 0; tries < 200; ++tries) {
            pollfd readable{connection, POLLIN, 0};
            if (poll(&readable, 1, 20) <= 0) {
                continue;
            }
            const ssize_t n = read(connection, buffer, sizeof(buffer));
            if (n <= 0) {
                return;
            }
            data.append(buffer, static_cast<std::size_t>(n));
            if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
                // Only a match before the blank line counts, since body bytes may already be in
                // data. The name with its colon and space is 16 characters, and stoul stops at the
                // line's end.
                const std::size_t at = data.find("Content-Length: ");
                length = at != std::string::npos && at < headerEnd ? std::stoul(data.substr(at + 16)) : 0;
            }
            if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + length) {
                break;
            }
        }
        if (headerEnd == std::string::npos) {
            return;
        }
        sRequest request;
        const std::size_t space = data.find(' ');
        request.method = data.substr(0, space);
        // For "POST /a HTTP/1.1" the spaces are at 4 and 7, so the target takes 7 - 4 - 1 = 2
        // characters from 5.
        request.target = data.substr(space + 1, data.find(' ', space + 1) - space - 1);
        request.headers = data.substr(0, headerEnd);
        request.body = data.substr(headerEnd + 4, length);
        const auto [status, body] = m_handler(request);
        {
            // Recorded before the answer goes out, so a client that has its answer finds the
            // request in Requests().
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        const std::string answer = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\n"
                                   "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                   body;
        // A stall: the answer's head and the body's first stall_at bytes go
        // out, then the rest after stall_ms.
        const std::size_t first =
            stall_ms > 0 && body.size() > stall_at ? answer.size() - body.size() + stall_at : answer.size();
        std::size_t sent = 0;
        while (sent < answer.size()) {
            // With a 90-byte head, a 10-byte body and stall_at 4, first is 94: writes are capped
            // there, so sent meets it exactly and the pause comes once.
            const std::size_t end = sent < first ? first : answer.size();
            const ssize_t n = write(connection, answer.data() + sent, end - sent);
            if (n <= 0) {
                return;
            }
            sent += static_cast<std::size_t>(n);
            if (sent == first && first < answer.size()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(stall_ms.load()));
            }
        }
    }

public:
    std::atomic<std::size_t> stall_at{0};
    std::atomic<int> stall_ms{0};

private:

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<sRequest> m_requests;
};
