#include "tools/qvonline/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace qvonline {

bool RateLimiter::Take(const std::string& key, std::int64_t& retryAfterMs)
{
    if (!m_enabled)
        return true;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Full buckets carry no information: drop them now and then, so that the
    // table stays as small as the set of busy keys.
    if (m_buckets.size() > 100000) {
        for (auto it = m_buckets.begin(); it != m_buckets.end();) {
            const double age = std::chrono::duration<double>(now - it->second.at).count();
            it = it->second.tokens + age * m_perSecond >= m_burst ? m_buckets.erase(it) : std::next(it);
        }
    }
    auto [it, fresh] = m_buckets.try_emplace(key, Bucket {m_burst, now});
    Bucket& bucket = it->second;
    if (!fresh) {
        const double age = std::chrono::duration<double>(now - bucket.at).count();
        bucket.tokens = std::min(m_burst, bucket.tokens + age * m_perSecond);
        bucket.at = now;
    }
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return true;
    }
    retryAfterMs = static_cast<std::int64_t>(std::ceil((1.0 - bucket.tokens) / m_perSecond * 1000.0));
    return false;
}

} // namespace qvonline
