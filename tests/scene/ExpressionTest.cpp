// Expression trees: each operator's rule and edge cases, operand order,
// random and clock sources, copies and ownership.
#include "core/memory/FcHeap.h"
#include "core/object/FcModule.h"
#include "core/object/fields/FcFieldDescriptor.h"
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "core/time/FcFrameClock.h"
#include "scene/channels/FcChannelDriver.h"
#include "scene/channels/expressions/FcAbsoluteExpression.h"
#include "scene/channels/expressions/FcClampExpression.h"
#include "scene/channels/expressions/FcConstantExpression.h"
#include "scene/channels/expressions/FcGameTimeExpression.h"
#include "scene/channels/expressions/FcJitterExpression.h"
#include "scene/channels/expressions/FcMaxExpression.h"
#include "scene/channels/expressions/FcMinExpression.h"
#include "scene/channels/expressions/FcNoiseExpression.h"
#include "scene/channels/expressions/FcProductExpression.h"
#include "scene/channels/expressions/FcRampExpression.h"
#include "scene/channels/expressions/FcSinExpression.h"
#include "scene/channels/expressions/FcSmoothExpression.h"
#include "scene/channels/expressions/FcSumExpression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Small expression trees are built by hand from leaves and operators, evaluated, and compared with
// results worked out beforehand. The helpers hang constant leaves under an operator, evaluate it
// and take the leaves away again, so one node can serve a whole table of cases. Whoever holds the
// root of a tree destroys it, and the operands still linked below go with it. The frame clock and
// the random generator are global state: tests that set the clock restore it through a scoped
// copy, and tests that compare draws reseed the generator before each run that must see the same
// numbers.
FiExpression* Constant(float value)
{
    FcConstantExpression* e = FcConstantExpression::Create();
    e->constant_value = value;
    return e;
}

// The bounds are stored exactly as given, without ordering them, so a test can also ask for an
// inverted range such as 2..1 or an empty one such as 5..5.
template <typename T>
T* Ranged(float min, float max)
{
    T* e = T::Create();
    e->min = min;
    e->max = max;
    return e;
}

// The value of the unary node over a constant input, with the previous value.
float Apply(FiUnaryExpression* node, float input, float previous = 0.0f)
{
    node->SetInput(Constant(input));
    const float result = node->Evaluate(nullptr, previous);
    // SetInput does not destroy the input it replaces, so the constant is destroyed here. The link
    // must then be cleared, or destroying the node later would reach the dead constant a second
    // time.
    node->p_next->Destroy();
    node->p_next = nullptr;
    return result;
}

// Both operands are linked directly because SetInput fills only the left one. They are destroyed
// and unlinked after the evaluation, which leaves the node ready for the next case and for its own
// Destroy.
float Combine(FiBinaryExpression* node, float left, float right)
{
    node->p_left = Constant(left);
    node->p_right = Constant(right);
    const float result = node->Evaluate(nullptr, 0.0f);
    node->p_left->Destroy();
    node->p_right->Destroy();
    node->p_left = node->p_right = nullptr;
    return result;
}

// The frame clock fields a test sets, put back afterwards.
class ScopedClock {
public:
    // Copies the whole clock by value, so a test may change whichever field it needs. The
    // destructor writes the copy back even when a failed ASSERT leaves the test early.
    ScopedClock() : m_saved(FcFrameClock::Global()) {}
    ~ScopedClock() { FcFrameClock::Global() = m_saved; }

private:
    FcFrameClock m_saved;
};

} // namespace

TEST(Expressions, UnaryRulesAndEdgeCases)
{
    ScopedClock clock;
    // With smooth_value 2 a frame of 50 ms allows a change of 2 * 0.05 = 0.1, which is the step
    // the smoothing cases expect.
    FcFrameClock::Global().application_frame_ms = 50;
    FcSmoothExpression* smooth = FcSmoothExpression::Create();
    FcSmoothExpression* still = FcSmoothExpression::Create();
    // An inverted range shows the order of the two tests. The minimum is looked at first: 1.5 is
    // below 2 and gives 2, although that is above the maximum. An input of 2 is not below the
    // minimum, so the maximum applies and gives 1.
    FcClampExpression* inverted = Ranged<FcClampExpression>(2.0f, 1.0f);
    FcClampExpression* clamp = FcClampExpression::Create();
    FcRampExpression* ramp = Ranged<FcRampExpression>(10.0f, 20.0f);
    // A ramp of no width has nothing to divide by, so it has to act as a step: 4 gives 0, and 5,
    // the bound itself, already gives 1.
    FcRampExpression* step = Ranged<FcRampExpression>(5.0f, 5.0f);
    FcAbsoluteExpression* absolute = FcAbsoluteExpression::Create();
    FcSinExpression* sine = FcSinExpression::Create();
    struct Case {
        const char* what;
        FiUnaryExpression* node;
        // Rows of the other nodes carry 0 here, which has no effect on them.
        float smoothValue; // for the smoothing nodes
        float input;
        float previous;
        float expected;
    } cases[] = {
        {"clamp 2..1, below min", inverted, 0, 1.5f, 0, 2.0f},
        {"clamp 2..1, far below", inverted, 0, -7.0f, 0, 2.0f},
        {"clamp 2..1, at min", inverted, 0, 2.0f, 0, 1.0f},
        {"clamp 2..1, above", inverted, 0, 3.0f, 0, 1.0f},
        {"clamp default, below", clamp, 0, -1.0f, 0, 0.0f},
        {"clamp default, inside", clamp, 0, 0.25f, 0, 0.25f},
        {"clamp default, above", clamp, 0, 2.0f, 0, 1.0f},
        {"ramp 10..20 at 5", ramp, 0, 5.0f, 0, 0.0f},
        {"ramp 10..20 at 15", ramp, 0, 15.0f, 0, 0.5f},
        {"ramp 10..20 at 20", ramp, 0, 20.0f, 0, 1.0f},
        {"ramp 10..20 at 25", ramp, 0, 25.0f, 0, 1.0f},
        {"ramp 5..5 below", step, 0, 4.0f, 0, 0.0f},
        {"ramp 5..5 at 5", step, 0, 5.0f, 0, 1.0f},
        {"absolute of -2", absolute, 0, -2.0f, 0, 2.0f},
        {"absolute of 3", absolute, 0, 3.0f, 0, 3.0f},
        {"sine of pi / 2", sine, 0, 1.5707964f, 0, 1.0f},
        {"smooth 2 at 50 ms, 0 towards 1", smooth, 2.0f, 1.0f, 0.0f, 0.1f},
        {"smooth 2 at 50 ms, 1 towards 0", smooth, 2.0f, 0.0f, 1.0f, 0.9f},
        {"smooth 2 at 50 ms, within a step", smooth, 2.0f, 0.05f, 0.0f, 0.05f},
        {"smooth 0 passes the input", smooth, 0.0f, 1.0f, 0.0f, 1.0f},
        {"smooth -1 passes the input", smooth, -1.0f, 1.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // Written for each row, whichever node the row evaluates, because all smoothing rows share
        // this one node.
        smooth->smooth_value = c.smoothValue;
        EXPECT_FLOAT_EQ(Apply(c.node, c.input, c.previous), c.expected) << c.what;
    }

    // A clock standing still holds a smoothed value until the input meets it.
    FcFrameClock::Global().application_frame_ms = 0;
    // The value must be above 0, since the rows above show that 0 and less pass the input straight
    // through. With a frame of 0 ms the allowed step is 2 * 0 = 0, so 0.3 stays 0.3 however far
    // away the input is.
    still->smooth_value = 2.0f;
    EXPECT_EQ(Apply(still, 1.0f, 0.3f), 0.3f);
    EXPECT_EQ(Apply(still, 0.3f, 0.3f), 0.3f);
    // Apply has already removed each input, so only the operator nodes themselves are left to
    // destroy.
    for (FiExpression* node : std::initializer_list<FiExpression*>{smooth, still, inverted, clamp, ramp, step,
                                                                   absolute, sine}) {
        node->Destroy();
    }
}

TEST(Expressions, BinaryRules)
{
    FcSumExpression* sum = FcSumExpression::Create();
    FcProductExpression* product = FcProductExpression::Create();
    FcMaxExpression* max = FcMaxExpression::Create();
    FcMinExpression* min = FcMinExpression::Create();
    // Every ordered comparison with NaN is false. Expecting the left operand therefore pins down
    // that the right one is taken only when it compares as larger, or smaller for the minimum. A
    // NaN result would fail the check, as NaN equals nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        FiBinaryExpression* node;
        float left;
        float right;
        float expected;
    } cases[] = {
        {"sum", sum, 2.0f, 3.5f, 5.5f},
        {"product", product, -2.0f, 3.5f, -7.0f},
        {"max, right larger", max, 2.0f, 3.0f, 3.0f},
        {"max, left larger", max, 3.0f, 2.0f, 3.0f},
        {"max with a NaN right: left", max, 3.0f, nan, 3.0f},
        {"min, left larger", min, 3.0f, 2.0f, 2.0f},
        {"min, right larger", min, 2.0f, 3.0f, 2.0f},
        {"min with a NaN right: left", min, 2.0f, nan, 2.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Combine(c.node, c.left, c.right), c.expected) << c.what;
    }
    for (FiExpression* node : std::initializer_list<FiExpression*>{sum, product, max, min}) {
        node->Destroy();
    }
}

TEST(Expressions, AMissingOperandCountsAsZero)
{
    // The missing input counts as 0, which lies below the range 2..3 and is raised to 2. A result
    // of 0 would mean the node skipped its own rule when the input is null.
    FcClampExpression* clamp = Ranged<FcClampExpression>(2.0f, 3.0f);
    FcSumExpression* sum = FcSumExpression::Create();
    sum->p_left = Constant(4.0f);
    FcProductExpression* product = FcProductExpression::Create();
    product->p_right = Constant(4.0f);
    // With 0 as the input the ramp gives (0 - -1) / (1 - -1) = 0.5, so the zero is seen to pass
    // through the formula.
    FcRampExpression* ramp = Ranged<FcRampExpression>(-1.0f, 1.0f);
    struct Case {
        const char* what;
        FiExpression* node;
        float expected;
    } cases[] = {
        {"clamp 2..3 of nothing", clamp, 2.0f},
        {"sum without a right operand", sum, 4.0f},
        {"product without a left operand", product, 0.0f},
        {"ramp -1..1 of nothing", ramp, 0.5f},
    };
    for (const Case& c : cases) {
        // The previous value 9 matches no expected result, so a node that fell back on it for a
        // missing operand would be noticed.
        EXPECT_EQ(c.node->Evaluate(nullptr, 9.0f), c.expected) << c.what;
        c.node->Destroy();
    }
}

TEST(Expressions, TheRightOperandIsEvaluatedFirst)
{
    // Two noise leaves of different ranges: the right one takes the first draw.
    FcNoiseExpression* left = Ranged<FcNoiseExpression>(0.0f, 1.0f);
    // The ranges differ widely so that the order of the draws shows in the sum. If the left leaf
    // drew first, the large range would be applied to the second number instead of the first, and
    // the total would change.
    FcNoiseExpression* right = Ranged<FcNoiseExpression>(0.0f, 1000.0f);
    FcSumExpression* sum = FcSumExpression::Create();
    sum->p_left = left;
    sum->p_right = right;
    FcRandom* random = FcRandom::Global();
    FcRandomGenerator::Shared().Reset(77);
    // The draws are made by hand in the order the sum is expected to make them: first the right
    // operand's range, then the left's. Resetting to the same seed afterwards lets the tree see
    // the same numbers.
    const float first = random->Float(0.0f, 1000.0f);
    const float second = random->Float(0.0f, 1.0f);
    FcRandomGenerator::Shared().Reset(77);
    EXPECT_EQ(sum->Evaluate(nullptr, 0.0f), second + first);
    sum->Destroy();
}

TEST(Expressions, JitterAndNoise)
{
    FcRandom* random = FcRandom::Global();
    FcJitterExpression* jitter = FcJitterExpression::Create();
    jitter->jitter_value = 0.5f;
    // On 0 (and anything within 1e-6 of it): the input, and no draw.
    for (float input : {0.0f, 9e-7f, -9e-7f}) {
        FcRandomGenerator::Shared().Reset(5);
        EXPECT_EQ(Apply(jitter, input), input) << input;
        FcRandomGenerator::Shared().Reset(5);
        // This is what the generator gives first after the seed. If evaluating the jitter below
        // took a draw, the generator would already be one number further on and the comparison
        // would fail.
        const u32 firstDraw = FcRandomGenerator::Shared().NextU32();
        FcRandomGenerator::Shared().Reset(5);
        Apply(jitter, input);
        EXPECT_EQ(FcRandomGenerator::Shared().NextU32(), firstDraw) << "no draw on " << input;
    }
    // On 1: 1 plus half of one draw.
    for (u32 seed = 1; seed <= 50; ++seed) {
        FcRandomGenerator::Shared().Reset(seed);
        // Expected and actual results use the same seed and the same float draw, so they can be
        // compared exactly. The generator has to be reset between them, or the node would get the
        // second number of the sequence.
        const float expected = 1.0f + random->Float(0.0f, 1.0f) * 0.5f;
        FcRandomGenerator::Shared().Reset(seed);
        const float result = Apply(jitter, 1.0f);
        EXPECT_EQ(result, expected);
        EXPECT_GE(result, 1.0f);
        EXPECT_LE(result, 1.5f);
    }
    jitter->Destroy();

    FcNoiseExpression* noise = Ranged<FcNoiseExpression>(-2.0f, 3.0f);
    // No reseeding is needed here: only the bounds are checked, and they must hold for whatever
    // numbers come next.
    for (u32 i = 0; i < 100; ++i) {
        const float value = noise->Evaluate(nullptr, 0.0f);
        EXPECT_GE(value, -2.0f);
        EXPECT_LE(value, 3.0f);
    }
    noise->Destroy();
}

TEST(Expressions, GameTime)
{
    ScopedClock clock;
    FcGameTimeExpression* time = FcGameTimeExpression::Create();
    struct Case {
        u32 totalMs;
        float seconds;
    } cases[] = {{0, 0.0f}, {1500, 1.5f}, {61000, 61.0f}};
    for (const Case& c : cases) {
        // The total is in milliseconds and the expression gives seconds, so 1500 has to come out
        // as 1.5.
        FcFrameClock::Global().game_total = c.totalMs;
        EXPECT_FLOAT_EQ(time->Evaluate(nullptr, 0.0f), c.seconds) << c.totalMs;
    }
    time->Destroy();
}

TEST(Expressions, SetInput)
{
    FiExpression* a = Constant(1.0f);
    FiExpression* b = Constant(2.0f);
    FcSinExpression* sine = FcSinExpression::Create();
    sine->SetInput(a);
    EXPECT_EQ(sine->p_next, a);
    sine->SetInput(b); // a is not destroyed
    EXPECT_EQ(sine->p_next, b);
    FcSumExpression* sum = FcSumExpression::Create();
    // The sine let go of a when it was given b, so a can move to the sum. At each point a node has
    // one owner, which matters because destroying an owner destroys its operands.
    sum->SetInput(a);
    EXPECT_EQ(sum->p_left, a);
    EXPECT_EQ(sum->p_right, nullptr);
    FiExpression* leaf = Constant(3.0f);
    // At this moment a belongs to the sum. If the leaf kept it as well, the leaf's Destroy on the
    // next line would take it away from under the sum.
    leaf->SetInput(a); // leaves ignore it
    leaf->Destroy();
    sum->Destroy();
    sine->Destroy();
}

TEST(Expressions, DestroyingARootDestroysTheTree)
{
    // The counts are kept as a baseline and compared later, so nodes of these classes that are
    // alive elsewhere in the process do not disturb the test.
    const u32 constants = FcConstantExpression::GetStaticClass()->GetLiveInstances();
    const u32 products = FcProductExpression::GetStaticClass()->GetLiveInstances();
    const u32 sines = FcSinExpression::GetStaticClass()->GetLiveInstances();
    const u32 times = FcGameTimeExpression::GetStaticClass()->GetLiveInstances();
    FcSinExpression* sine = FcSinExpression::Create();
    // The clock leaf sits two levels below the product, so the destruction has to travel through
    // the sine and not stop at the direct operands.
    sine->p_next = FcGameTimeExpression::Create();
    FcProductExpression* product = FcProductExpression::Create();
    product->p_left = Constant(2.0f);
    product->p_right = sine;
    // Shows that the live count does move when a node is made; without this the equal counts after
    // the Destroy would prove little.
    EXPECT_EQ(FcConstantExpression::GetStaticClass()->GetLiveInstances(), constants + 1);
    product->Destroy();
    EXPECT_EQ(FcConstantExpression::GetStaticClass()->GetLiveInstances(), constants);
    EXPECT_EQ(FcProductExpression::GetStaticClass()->GetLiveInstances(), products);
    EXPECT_EQ(FcSinExpression::GetStaticClass()->GetLiveInstances(), sines);
    EXPECT_EQ(FcGameTimeExpression::GetStaticClass()->GetLiveInstances(), times);
}

TEST(Expressions, ClonesAndTreeCopies)
{
    FcClampExpression* clamp = Ranged<FcClampExpression>(-1.0f, 4.0f);
    FcSumExpression* sum = FcSumExpression::Create();
    sum->p_left = Constant(2.0f);
    FcChannelDriver* driver = FcChannelDriver::Create();
    driver->hashed_name = 77;
    sum->p_right = driver;
    // The finished tree is a clamp to -1..4 over the sum of the constant 2 and the driver named
    // 77.
    clamp->p_next = sum;

    // Clone copies one node: parameters, no operands.
    FcClampExpression* single = CastObject<FcClampExpression>(clamp->Clone());
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->min, -1.0f);
    EXPECT_EQ(single->max, 4.0f);
    EXPECT_EQ(single->p_next, nullptr);
    single->Destroy();
    FcChannelDriver* driverCopy = CastObject<FcChannelDriver>(driver->Clone());
    EXPECT_EQ(driverCopy->hashed_name, 77u);
    driverCopy->Destroy();

    tDriverTable table(3);
    // The driver reads 1.5 from the table, so the sum is 2 + 1.5 = 3.5, which the clamp to -1..4
    // leaves alone. The original and the copy must both give it.
    table.Set(77, 1.5f);
    FiExpression* copy = CopyExpressionTree(clamp);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Evaluate(&table, 0.0f), 3.5f);
    EXPECT_EQ(clamp->Evaluate(&table, 0.0f), 3.5f);
    const FcClampExpression* copiedClamp = CastObject<FcClampExpression>(copy);
    ASSERT_NE(copiedClamp, nullptr);
    // The operand pointers must differ; a shared sum would be destroyed once with the copy and
    // again with the original.
    EXPECT_NE(copiedClamp->p_next, clamp->p_next);
    // The copy has to be gone before the counts below are taken, so that they cover the original
    // tree alone.
    copy->Destroy();

    // A copy that runs out of memory part-way leaves nothing behind.
    const u32 constants = FcConstantExpression::GetStaticClass()->GetLiveInstances();
    const u32 sums = FcSumExpression::GetStaticClass()->GetLiveInstances();
    // The tree has four nodes: clamp, sum, constant and driver. Moving the failure from 1 to 4
    // stops the copy at different depths, and each time the result must be null with the nodes
    // already made destroyed again.
    for (u32 nth = 1; nth <= 4; ++nth) {
        FcHeap::Instance().FailAllocations(nth);
        FiExpression* failed = CopyExpressionTree(clamp);
        // Failing is switched off straight after the copy, so nothing that follows is affected by
        // it.
        FcHeap::Instance().FailAllocations(0);
        EXPECT_EQ(failed, nullptr) << nth;
        EXPECT_EQ(FcConstantExpression::GetStaticClass()->GetLiveInstances(), constants) << nth;
        EXPECT_EQ(FcSumExpression::GetStaticClass()->GetLiveInstances(), sums) << nth;
    }
    clamp->Destroy();
}

TEST(Expressions, Registration)
{
    struct Case {
        FiClass* c;
        const char* name;
        const char* module;
        // False for the three base classes, which have no factory to create instances from, and
        // true for the concrete ones.
        bool factory;
        std::vector<std::string> fields; // own fields, in file order
    } cases[] = {
        {FiExpression::GetStaticClass(), "FiExpression", "FExpression", false, {}},
        {FiUnaryExpression::GetStaticClass(), "FiUnaryExpression", "FExpression", false, {"p_next"}},
        {FiBinaryExpression::GetStaticClass(), "FiBinaryExpression", "FExpression", false, {"p_left", "p_right"}},
        {FcConstantExpression::GetStaticClass(), "FcConstantExpression", "FExpression", true, {"constant_value"}},
        {FcGameTimeExpression::GetStaticClass(), "FcGameTimeExpression", "FExpression", true, {}},
        {FcNoiseExpression::GetStaticClass(), "FcNoiseExpression", "FExpression", true, {"min", "max"}},
        {FcClampExpression::GetStaticClass(), "FcClampExpression", "FExpression", true, {"min", "max"}},
        {FcJitterExpression::GetStaticClass(), "FcJitterExpression", "FExpression", true, {"jitter_value"}},
        {FcSmoothExpression::GetStaticClass(), "FcSmoothExpression", "FExpression", true, {"smooth_value"}},
        {FcRampExpression::GetStaticClass(), "FcRampExpression", "FExpression", true, {"min", "max"}},
        {FcMinExpression::GetStaticClass(), "FcMinExpression", "FExpression", true, {}},
        {FcChannelDriver::GetStaticClass(), "FcChannelDriver", "FSceneGraph", true, {"hashed_name"}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.c, nullptr) << c.name;
        EXPECT_STREQ(c.c->GetName().GetChars(), c.name);
        EXPECT_STREQ(c.c->GetModule()->name, c.module) << c.name;
        EXPECT_EQ(c.c->GetFactory() != nullptr, c.factory) << c.name;
        std::vector<std::string> fields;
        // The list holds only the fields a class declares itself. FcClampExpression gives min and
        // max, while p_next appears under FiUnaryExpression alone.
        for (const FcFieldDescriptor* f = c.c->GetFields(); f != nullptr; f = f->GetNext()) {
            fields.emplace_back(f->GetName());
        }
        EXPECT_EQ(fields, c.fields) << c.name;
    }
    EXPECT_TRUE(FcMinExpression::GetStaticClass()->IsDerivedFrom(FiBinaryExpression::GetStaticClass()));
    EXPECT_TRUE(FcChannelDriver::GetStaticClass()->IsDerivedFrom(FiExpression::GetStaticClass()));
}
