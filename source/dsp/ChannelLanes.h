#pragma once

// The lane types one channel's chain is written for: float runs one channel, ChannelPair runs
// the two channels of the stereo module side by side in one SSE2 register (plain floats on other
// architectures). Every operation is the same IEEE single-precision operation in each lane, so
// a lane computes bit for bit what the scalar chain computes for its channel.

#include <algorithm>
#include <cmath>

#if (defined(__SSE2__) || defined(_M_X64)) && ! defined(HALCYON_NO_SIMD) // HALCYON_NO_SIMD builds the scalar code
#include <emmintrin.h>
#define HALCYON_LANES_SSE2 1
#else
#define HALCYON_LANES_SSE2 0
#endif

namespace halcyon::dsp
{
//==============================================================================
// float: one channel. Masks are bools; the helpers are the scalar expressions they stand for.
inline bool isGreater (float a, float b) noexcept { return a > b; }
inline bool isGreaterOrEqual (float a, float b) noexcept { return a >= b; }
inline bool isLessOrEqual (float a, float b) noexcept { return a <= b; }
inline bool either (bool a, bool b) noexcept { return a || b; }
inline float choose (bool mask, float a, float b) noexcept { return mask ? a : b; }
inline float minOf (float a, float b) noexcept { return std::min (a, b); }
inline float maxOf (float a, float b) noexcept { return std::max (a, b); }
inline float absOf (float a) noexcept { return std::fabs (a); }
inline float sqrtOf (float a) noexcept { return std::sqrt (a); }
inline float floorOf (float a) noexcept { return std::floor (a); }
inline float asFloat (float a) noexcept { return a; }

// int: the integer peak holder of the scalar building blocks
inline bool isGreaterOrEqual (int a, int b) noexcept { return a >= b; }
inline int choose (bool mask, int a, int b) noexcept { return mask ? a : b; }
inline float asFloat (int a) noexcept { return static_cast<float> (a); }

//==============================================================================
#if HALCYON_LANES_SSE2
/** Two channels' values in the low two lanes of an SSE2 register. Comparisons give masks
    (all-ones lanes) of the same type. */
struct ChannelPair
{
    __m128 v;

    ChannelPair() noexcept
        : v (_mm_setzero_ps())
    {
    }
    ChannelPair (float x) noexcept
        : v (_mm_set1_ps (x))
    {
    }
    explicit ChannelPair (__m128 x) noexcept
        : v (x)
    {
    }

    static ChannelPair load (const float* p) noexcept { return ChannelPair (_mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p)))); }
    void store (float* p) const noexcept { _mm_store_sd (reinterpret_cast<double*> (p), _mm_castps_pd (v)); }
    float lane (int i) const noexcept { return _mm_cvtss_f32 (i == 0 ? v : _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

    friend ChannelPair operator+ (ChannelPair a, ChannelPair b) noexcept { return ChannelPair (_mm_add_ps (a.v, b.v)); }
    friend ChannelPair operator- (ChannelPair a, ChannelPair b) noexcept { return ChannelPair (_mm_sub_ps (a.v, b.v)); }
    friend ChannelPair operator* (ChannelPair a, ChannelPair b) noexcept { return ChannelPair (_mm_mul_ps (a.v, b.v)); }
    friend ChannelPair operator/ (ChannelPair a, ChannelPair b) noexcept { return ChannelPair (_mm_div_ps (a.v, b.v)); }
};

inline ChannelPair isGreater (ChannelPair a, ChannelPair b) noexcept { return ChannelPair (_mm_cmpgt_ps (a.v, b.v)); }
inline ChannelPair isGreaterOrEqual (ChannelPair a, ChannelPair b) noexcept { return ChannelPair (_mm_cmpge_ps (a.v, b.v)); }
inline ChannelPair isLessOrEqual (ChannelPair a, ChannelPair b) noexcept { return ChannelPair (_mm_cmple_ps (a.v, b.v)); }
inline ChannelPair either (ChannelPair a, ChannelPair b) noexcept { return ChannelPair (_mm_or_ps (a.v, b.v)); }
inline ChannelPair choose (ChannelPair mask, ChannelPair a, ChannelPair b) noexcept { return ChannelPair (_mm_or_ps (_mm_and_ps (mask.v, a.v), _mm_andnot_ps (mask.v, b.v))); }
// std::min (a, b) is (b < a ? b : a) and minps (x, y) is (x < y ? x : y): the operands swap so
// that ties (+0 and -0) resolve as std::min and std::max resolve them
inline ChannelPair minOf (ChannelPair a, ChannelPair b) noexcept { return ChannelPair (_mm_min_ps (b.v, a.v)); }
inline ChannelPair maxOf (ChannelPair a, ChannelPair b) noexcept { return ChannelPair (_mm_max_ps (b.v, a.v)); }
inline ChannelPair absOf (ChannelPair a) noexcept { return ChannelPair (_mm_andnot_ps (_mm_set1_ps (-0.0f), a.v)); }
inline ChannelPair sqrtOf (ChannelPair a) noexcept { return ChannelPair (_mm_sqrt_ps (a.v)); }
inline ChannelPair asFloat (ChannelPair a) noexcept { return a; }

/** floor, exactly: truncation, minus 1 where that rounded up; values of 2^23 and beyond are
    integers already. */
inline ChannelPair floorOf (ChannelPair a) noexcept
{
    const __m128 truncated = _mm_cvtepi32_ps (_mm_cvttps_epi32 (a.v));
    const __m128 floored = _mm_sub_ps (truncated, _mm_and_ps (_mm_cmpgt_ps (truncated, a.v), _mm_set1_ps (1.0f)));
    const ChannelPair integral (_mm_cmpge_ps (absOf (a).v, _mm_set1_ps (8388608.0f)));
    return choose (integral, a, ChannelPair (floored));
}
#else
/** Two channels' values side by side. */
struct ChannelPair
{
    float v[2];

    ChannelPair() noexcept
        : v { 0.0f, 0.0f }
    {
    }
    ChannelPair (float x) noexcept
        : v { x, x }
    {
    }
    ChannelPair (float a, float b) noexcept
        : v { a, b }
    {
    }

    static ChannelPair load (const float* p) noexcept { return { p[0], p[1] }; }
    void store (float* p) const noexcept { p[0] = v[0], p[1] = v[1]; }
    float lane (int i) const noexcept { return v[i]; }

    template <typename Op>
    static ChannelPair map (ChannelPair a, ChannelPair b, Op op) noexcept
    {
        return { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]) };
    }

    friend ChannelPair operator+ (ChannelPair a, ChannelPair b) noexcept
    {
        return map (a, b, [] (float x, float y)
                    { return x + y; });
    }
    friend ChannelPair operator- (ChannelPair a, ChannelPair b) noexcept
    {
        return map (a, b, [] (float x, float y)
                    { return x - y; });
    }
    friend ChannelPair operator* (ChannelPair a, ChannelPair b) noexcept
    {
        return map (a, b, [] (float x, float y)
                    { return x * y; });
    }
    friend ChannelPair operator/ (ChannelPair a, ChannelPair b) noexcept
    {
        return map (a, b, [] (float x, float y)
                    { return x / y; });
    }
};

/** Masks are 1 or 0 per lane. */
inline ChannelPair isGreater (ChannelPair a, ChannelPair b) noexcept
{
    return ChannelPair::map (a, b, [] (float x, float y)
                             { return x > y ? 1.0f : 0.0f; });
}
inline ChannelPair isGreaterOrEqual (ChannelPair a, ChannelPair b) noexcept
{
    return ChannelPair::map (a, b, [] (float x, float y)
                             { return x >= y ? 1.0f : 0.0f; });
}
inline ChannelPair isLessOrEqual (ChannelPair a, ChannelPair b) noexcept
{
    return ChannelPair::map (a, b, [] (float x, float y)
                             { return x <= y ? 1.0f : 0.0f; });
}
inline ChannelPair either (ChannelPair a, ChannelPair b) noexcept
{
    return ChannelPair::map (a, b, [] (float x, float y)
                             { return x != 0.0f || y != 0.0f ? 1.0f : 0.0f; });
}
inline ChannelPair choose (ChannelPair mask, ChannelPair a, ChannelPair b) noexcept { return { mask.v[0] != 0.0f ? a.v[0] : b.v[0], mask.v[1] != 0.0f ? a.v[1] : b.v[1] }; }
inline ChannelPair minOf (ChannelPair a, ChannelPair b) noexcept
{
    return ChannelPair::map (a, b, [] (float x, float y)
                             { return std::min (x, y); });
}
inline ChannelPair maxOf (ChannelPair a, ChannelPair b) noexcept
{
    return ChannelPair::map (a, b, [] (float x, float y)
                             { return std::max (x, y); });
}
inline ChannelPair absOf (ChannelPair a) noexcept { return { std::fabs (a.v[0]), std::fabs (a.v[1]) }; }
inline ChannelPair sqrtOf (ChannelPair a) noexcept { return { std::sqrt (a.v[0]), std::sqrt (a.v[1]) }; }
inline ChannelPair floorOf (ChannelPair a) noexcept { return { std::floor (a.v[0]), std::floor (a.v[1]) }; }
inline ChannelPair asFloat (ChannelPair a) noexcept { return a; }
#endif

//==============================================================================
/** How many channels a lane type carries, and its loads and stores from interleaved arrays. */
template <typename V>
struct LaneTraits;

template <>
struct LaneTraits<float>
{
    static constexpr int count = 1;
    static float load (const float* p) noexcept { return *p; }
    static void store (float* p, float x) noexcept { *p = x; }
    static float lane (float x, int) noexcept { return x; }
};

template <>
struct LaneTraits<ChannelPair>
{
    static constexpr int count = 2;
    static ChannelPair load (const float* p) noexcept { return ChannelPair::load (p); }
    static void store (float* p, ChannelPair x) noexcept { x.store (p); }
    static float lane (ChannelPair x, int i) noexcept { return x.lane (i); }
};
} // namespace halcyon::dsp
