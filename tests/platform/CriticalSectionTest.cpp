/*
 * Four threads each add 10000 to a plain long under the lock; a lost update would leave the sum
 * short of 40000.
 */
#include "platform/kernel/CriticalSection.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(CriticalSection, GuardsASharedCounter)
{
    platform::CriticalSection section;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                platform::CriticalSectionLock lock(section);
                ++counter;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 40000);
}
