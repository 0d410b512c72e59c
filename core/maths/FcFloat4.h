#pragma once

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

// Four floats side by side. Each lane of an operation is the same IEEE
// single-precision operation a lone float would get (no fused or reordered
// arithmetic), so a formula written once for any number type gives, lane by
// lane, exactly the floats it gives one at a time: four at the cost of one
// where the same formula runs on several values.
struct FcFloat4 {
#if defined(__SSE2__)
    __m128 lanes;

    FcFloat4() : lanes(_mm_setzero_ps()) {}
    explicit FcFloat4(__m128 v) : lanes(v) {}
    // Every lane s.
    FcFloat4(float s) : lanes(_mm_set1_ps(s)) {}
    FcFloat4(float a, float b, float c, float d) : lanes(_mm_setr_ps(a, b, c, d)) {}

    void Store(float (&out)[4]) const { _mm_storeu_ps(out, lanes); }
    // Four floats from memory, in order.
    static FcFloat4 Load(const float* p) { return FcFloat4(_mm_loadu_ps(p)); }
    // Rows to columns: lane j of a, b, c, d becomes lanes of the j-th.
    static void Transpose(FcFloat4& a, FcFloat4& b, FcFloat4& c, FcFloat4& d)
    {
        _MM_TRANSPOSE4_PS(a.lanes, b.lanes, c.lanes, d.lanes);
    }

    friend FcFloat4 operator+(FcFloat4 a, FcFloat4 b) { return FcFloat4(_mm_add_ps(a.lanes, b.lanes)); }
    friend FcFloat4 operator-(FcFloat4 a, FcFloat4 b) { return FcFloat4(_mm_sub_ps(a.lanes, b.lanes)); }
    friend FcFloat4 operator*(FcFloat4 a, FcFloat4 b) { return FcFloat4(_mm_mul_ps(a.lanes, b.lanes)); }
    friend FcFloat4 operator/(FcFloat4 a, FcFloat4 b) { return FcFloat4(_mm_div_ps(a.lanes, b.lanes)); }
    // The sign flipped, as -x flips a float's.
    FcFloat4 operator-() const { return FcFloat4(_mm_xor_ps(lanes, _mm_set1_ps(-0.0f))); }
    // Every lane the first lane.
    FcFloat4 FirstLane() const { return FcFloat4(_mm_shuffle_ps(lanes, lanes, 0)); }
    // The square root of each lane, as std::sqrt of a float (correctly
    // rounded).
    friend FcFloat4 Sqrt(FcFloat4 a) { return FcFloat4(_mm_sqrt_ps(a.lanes)); }
    // Bit i set where lane i of a is greater than lane i of b (false for a
    // NaN, as the float comparison).
    friend unsigned GreaterLanes(FcFloat4 a, FcFloat4 b)
    {
        return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpgt_ps(a.lanes, b.lanes)));
    }
#else
    float lanes[4] = {};

    FcFloat4() = default;
    FcFloat4(float s) : lanes{s, s, s, s} {}
    FcFloat4(float a, float b, float c, float d) : lanes{a, b, c, d} {}

    void Store(float (&out)[4]) const
    {
        for (int i = 0; i < 4; ++i) {
            out[i] = lanes[i];
        }
    }
    static FcFloat4 Load(const float* p) { return {p[0], p[1], p[2], p[3]}; }
    static void Transpose(FcFloat4& a, FcFloat4& b, FcFloat4& c, FcFloat4& d)
    {
        FcFloat4* rows[4] = {&a, &b, &c, &d};
        FcFloat4 columns[4];
        for (int i = 0; i < 4; ++i) {
            columns[i] = {a.lanes[i], b.lanes[i], c.lanes[i], d.lanes[i]};
        }
        for (int i = 0; i < 4; ++i) {
            *rows[i] = columns[i];
        }
    }

    template <typename Op>
    static FcFloat4 Each(FcFloat4 a, FcFloat4 b, Op op)
    {
        return {op(a.lanes[0], b.lanes[0]), op(a.lanes[1], b.lanes[1]), op(a.lanes[2], b.lanes[2]),
                op(a.lanes[3], b.lanes[3])};
    }
    friend FcFloat4 operator+(FcFloat4 a, FcFloat4 b) { return Each(a, b, [](float x, float y) { return x + y; }); }
    friend FcFloat4 operator-(FcFloat4 a, FcFloat4 b) { return Each(a, b, [](float x, float y) { return x - y; }); }
    friend FcFloat4 operator*(FcFloat4 a, FcFloat4 b) { return Each(a, b, [](float x, float y) { return x * y; }); }
    friend FcFloat4 operator/(FcFloat4 a, FcFloat4 b) { return Each(a, b, [](float x, float y) { return x / y; }); }
    FcFloat4 operator-() const { return {-lanes[0], -lanes[1], -lanes[2], -lanes[3]}; }
    FcFloat4 FirstLane() const { return FcFloat4(lanes[0]); }
    friend FcFloat4 Sqrt(FcFloat4 a)
    {
        return {std::sqrt(a.lanes[0]), std::sqrt(a.lanes[1]), std::sqrt(a.lanes[2]), std::sqrt(a.lanes[3])};
    }
    friend unsigned GreaterLanes(FcFloat4 a, FcFloat4 b)
    {
        unsigned mask = 0;
        for (int i = 0; i < 4; ++i) {
            mask |= static_cast<unsigned>(a.lanes[i] > b.lanes[i]) << i;
        }
        return mask;
    }
#endif
};

// The first count (up to four) lanes of x, y and z written out as points
// (any type built from three floats, such as FcVector).
template <class Point>
void StoreLanesAsPoints(const FcFloat4& x, const FcFloat4& y, const FcFloat4& z, unsigned count, Point* out)
{
    float xs[4];
    float ys[4];
    float zs[4];
    x.Store(xs);
    y.Store(ys);
    z.Store(zs);
    for (unsigned i = 0; i < count && i < 4; ++i) {
        out[i] = {xs[i], ys[i], zs[i]};
    }
}
