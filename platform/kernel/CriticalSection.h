#pragma once

#include <mutex>

namespace platform {

// The console's critical section: the network device guards its receive
// queue with one against the library's own routines.
class CriticalSection {
public:
    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }

private:
    std::mutex m_mutex;
};

// Holds a critical section for the enclosing scope.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& section)
        : m_section(section)
    {
        m_section.Enter();
    }
    ~CriticalSectionLock() { m_section.Leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection& m_section;
};

} // namespace platform
