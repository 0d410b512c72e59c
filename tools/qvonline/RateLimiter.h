#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qvonline {

// Token buckets by key (a source address, a token's digest): `rate` requests
// per `period`, up to `burst` at once. Held per process, as the buckets may
// be (the security counters live in the database).
class RateLimiter {
public:
    RateLimiter(double perSecond, double burst) : m_perSecond(perSecond), m_burst(burst) {}
    void Disable() { m_enabled = false; }
    // True when a request may go on; else retryAfterMs says when.
    bool Take(const std::string& key, std::int64_t& retryAfterMs);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point at;
    };
    double m_perSecond;
    double m_burst;
    bool m_enabled = true;
    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
};

} // namespace qvonline
