// The chain's exp10, tanh, sin and log10 for every float of the domain the chain uses, on the
// fastest build this CPU runs (eight floats at once in single precision where it has AVX2 and
// FMA): each result within 1 ULP of the double-precision function rounded to float. tanh and sin
// are checked on the positive half, and to be odd bit for bit, which covers the negative half.
// The work is split over the machine's cores; a sanitizer build checks every 61st float.

#include "dsp/math/BlockMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
using namespace halcyon::dsp::blockmath;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::int64_t stride = 61;
#else
constexpr std::int64_t stride = 1;
#endif

/** Floats in the order of their values as consecutive integers (-0 and +0 next to each other). */
std::int64_t ordered (float v)
{
    std::int32_t i;
    std::memcpy (&i, &v, sizeof i);
    return i < 0 ? (std::int64_t) INT32_MIN - i : (std::int64_t) i;
}

float fromOrdered (std::int64_t o)
{
    const auto i = (std::int32_t) (o < 0 ? (std::int64_t) INT32_MIN - o : o);
    float v;
    std::memcpy (&v, &i, sizeof v);
    return v;
}

struct Domain
{
    const char* name;
    void (*apply) (float*, int);
    double (*exact) (double);
    float lo, hi;
    bool odd; // checked on [lo, hi] with lo >= 0, and -x against -f(x)
};

struct Worst
{
    std::int64_t distance = 0;
    float at = 0.0f;
    std::int64_t notOdd = 0;
};

Worst check (const Domain& d)
{
    const std::int64_t first = ordered (d.lo), last = ordered (d.hi);
    constexpr std::int64_t chunk = 1 << 14;
    std::atomic<std::int64_t> next { first };
    const unsigned threads = std::max (1u, std::thread::hardware_concurrency());
    std::vector<Worst> worst (threads);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back ([&, t]
                           {
            std::vector<float> x (chunk), y (chunk), negated (chunk);
            for (;;)
            {
                const std::int64_t start = next.fetch_add (chunk * stride);
                if (start > last)
                    return;
                int count = 0;
                for (std::int64_t o = start; o <= last && count < chunk; o += stride)
                    x[(std::size_t) count++] = fromOrdered (o);
                std::copy (x.begin(), x.begin() + count, y.begin());
                d.apply (y.data(), count);
                if (d.odd)
                {
                    for (int i = 0; i < count; ++i)
                        negated[(std::size_t) i] = -x[(std::size_t) i];
                    d.apply (negated.data(), count);
                }
                auto& w = worst[t];
                for (int i = 0; i < count; ++i)
                {
                    const float v = x[(std::size_t) i];
                    const auto distance = std::abs (ordered (y[(std::size_t) i]) - ordered ((float) d.exact ((double) v)));
                    if (distance > w.distance)
                        w = { distance, v, w.notOdd };
                    if (d.odd && ordered (-negated[(std::size_t) i]) != ordered (y[(std::size_t) i]))
                        ++w.notOdd;
                }
            } });
    for (auto& thread : pool)
        thread.join();
    Worst all;
    for (const auto& w : worst)
    {
        if (w.distance > all.distance)
            all = { w.distance, w.at, all.notOdd };
        all.notOdd += w.notOdd;
    }
    return all;
}

double exp10Exact (double x) { return std::pow (10.0, x); }
double tanhExact (double x) { return std::tanh (x); }
double sinExact (double x) { return std::sin (x); }
double log10Exact (double x) { return std::log10 (x); }
} // namespace

TEST (BlockMathExhaustive, EveryFloatOfEachDomainIsWithinOneUlp)
{
    // the domains: a gain of 20 log10 FLT_MIN dB and below (10^-38) up to 10^38; the saturators'
    // whole range (tanh is 1 in float from 9.01); the clipped sine's input; every positive normal
    const Domain domains[] = {
        { "exp10", applyInPlace<Exp10>, exp10Exact, -40.0f, 38.0f, false },
        { "tanh", applyInPlace<Tanh>, tanhExact, 0.0f, 12.0f, true },
        { "sin", applyInPlace<Sin>, sinExact, 0.0f, 1.0f, true },
        { "log10", applyInPlace<Log10>, log10Exact, FLT_MIN, FLT_MAX, false },
    };
    SCOPED_TRACE (wide::isEnabled() ? "AVX2 and FMA" : "baseline");
    for (const auto& d : domains)
    {
        const auto w = check (d);
        RecordProperty (d.name, (int) w.distance);
        EXPECT_LE (w.distance, 1) << d.name << " of " << w.at;
        EXPECT_EQ (w.notOdd, 0) << d.name;
    }
}
