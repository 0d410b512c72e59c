/*
 * Checks the order in which a startup list runs its steps and undoes them. The steps are templates
 * that append to a StepLog reached through the owner pointer, so each test compares one list of
 * calls.
 */
#include "services/network/qsStartupStepList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the steps do; a step's outcome is the letter's place in
// "fails".
struct StepLog {
    std::string fails;
    std::vector<std::string> calls;
};

// Logs the call before deciding the outcome, so failed starts appear in the log too.
template <char Letter>
bool Start(void* owner)
{
    StepLog& log = *static_cast<StepLog*>(owner);
    log.calls.push_back(std::string("start ") + Letter);
    return log.fails.find(Letter) == std::string::npos;
}

template <char Letter>
void Stop(void* owner)
{
    static_cast<StepLog*>(owner)->calls.push_back(std::string("stop ") + Letter);
}

// The last field marks a step as required: A may fail without ending the startup, B and C may not.
// With "AC" failing, the run goes on past A, ends at C, and stops B and A but not C.
const qsStartupStep kSteps[] = {
    {&Start<'A'>, &Stop<'A'>, "A", false},
    {&Start<'B'>, &Stop<'B'>, "B", true},
    {&Start<'C'>, &Stop<'C'>, "C", true},
};

} // namespace

TEST(qsStartupStepList, RunsTheStepsAndUndoesThemWhenARequiredOneFails)
{
    struct Case {
        const char* fails;
        bool result;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"", true, {"start A", "start B", "start C"}},
        // An optional step that failed is stopped too.
        {"AC", false, {"start A", "start B", "start C", "stop B", "stop A"}},
        {"A", true, {"start A", "start B", "start C"}},
        // A failing required step is not counted as started.
        {"B", false, {"start A", "start B", "stop A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fails);
        StepLog log{c.fails, {}};
        const qsStartupStepList list{&log, 3, kSteps};
        EXPECT_EQ(RunStartupSteps(list), c.result);
        EXPECT_EQ(log.calls, c.calls);
    }
}

TEST(qsStartupStepList, TheOwnerStopsEveryStepLastFirst)
{
    // B has no stop function and must be passed over. Nothing was started here, so stopping does
    // not depend on earlier starts.
    const qsStartupStep steps[] = {
        {&Start<'A'>, &Stop<'A'>, "A", false},
        {&Start<'B'>, nullptr, "B", false},
        {&Start<'C'>, &Stop<'C'>, "C", false},
    };
    StepLog log;
    const qsStartupStepList list{&log, 3, steps};
    StopStartupSteps(list);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"stop C", "stop A"}));
}
