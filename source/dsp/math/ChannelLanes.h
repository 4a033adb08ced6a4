#pragma once

// The lane types one channel's chain is written for: ChannelSingle runs the mono module's
// channel in the lowest lane of one SSE2 register, ChannelPair runs the two channels of the
// stereo module side by side in one (plain floats on other architectures), and WetDryLanes
// pairs each with the lanes that run its wet and dry chains together. Every operation is the
// same IEEE single-precision operation in each lane, so a lane computes bit for bit what the
// scalar building blocks (on float) compute for its channel.

#include <algorithm>
#include <cmath>
#include <functional>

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
/** N float lanes (1, 2 or 4) of one SSE2 register: one channel, two channels side by side, or
    the wet and dry chains of two channels. Comparisons give masks (all-ones lanes) of the same
    type. With N = 1 or 2 the lanes above are zero after a load. */
template <int N>
struct LaneVector
{
    static_assert (N == 1 || N == 2 || N == 4, "an SSE2 register holds 1, 2 or 4 of these lanes");
    __m128 v;

    LaneVector() noexcept
        : v (_mm_setzero_ps())
    {
    }
    LaneVector (float x) noexcept
        : v (_mm_set1_ps (x))
    {
    }
    explicit LaneVector (__m128 x) noexcept
        : v (x)
    {
    }

    // Pairs move as 64-bit integers: defined for any memory, unlike _mm_load_sd on float
    // arrays, which GCC implements as a double dereference (a strict-aliasing violation once inlined).
    static LaneVector load (const float* p) noexcept
    {
        if constexpr (N == 1)
            return LaneVector (_mm_load_ss (p));
        else if constexpr (N == 2)
            return LaneVector (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p))));
        else
            return LaneVector (_mm_loadu_ps (p));
    }
    void store (float* p) const noexcept
    {
        if constexpr (N == 1)
            _mm_store_ss (p, v);
        else if constexpr (N == 2)
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (p), _mm_castps_si128 (v));
        else
            _mm_storeu_ps (p, v);
    }
    float lane (int i) const noexcept
    {
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, v);
        return i == 0 ? _mm_cvtss_f32 (v) : lanes[i];
    }

    friend LaneVector operator+ (LaneVector a, LaneVector b) noexcept { return LaneVector (_mm_add_ps (a.v, b.v)); }
    friend LaneVector operator- (LaneVector a, LaneVector b) noexcept { return LaneVector (_mm_sub_ps (a.v, b.v)); }
    friend LaneVector operator* (LaneVector a, LaneVector b) noexcept { return LaneVector (_mm_mul_ps (a.v, b.v)); }
    friend LaneVector operator/ (LaneVector a, LaneVector b) noexcept { return LaneVector (_mm_div_ps (a.v, b.v)); }

    friend LaneVector isGreater (LaneVector a, LaneVector b) noexcept { return LaneVector (_mm_cmpgt_ps (a.v, b.v)); }
    friend LaneVector isGreaterOrEqual (LaneVector a, LaneVector b) noexcept { return LaneVector (_mm_cmpge_ps (a.v, b.v)); }
    friend LaneVector isLessOrEqual (LaneVector a, LaneVector b) noexcept { return LaneVector (_mm_cmple_ps (a.v, b.v)); }
    friend LaneVector either (LaneVector a, LaneVector b) noexcept { return LaneVector (_mm_or_ps (a.v, b.v)); }
    friend LaneVector choose (LaneVector mask, LaneVector a, LaneVector b) noexcept { return LaneVector (_mm_or_ps (_mm_and_ps (mask.v, a.v), _mm_andnot_ps (mask.v, b.v))); }
    // std::min (a, b) is (b < a ? b : a) and minps (x, y) is (x < y ? x : y): the operands swap so
    // that ties (+0 and -0) resolve as std::min and std::max resolve them
    friend LaneVector minOf (LaneVector a, LaneVector b) noexcept { return LaneVector (_mm_min_ps (b.v, a.v)); }
    friend LaneVector maxOf (LaneVector a, LaneVector b) noexcept { return LaneVector (_mm_max_ps (b.v, a.v)); }
    friend LaneVector absOf (LaneVector a) noexcept { return LaneVector (_mm_andnot_ps (_mm_set1_ps (-0.0f), a.v)); }
    friend LaneVector sqrtOf (LaneVector a) noexcept { return LaneVector (_mm_sqrt_ps (a.v)); }
    friend LaneVector asFloat (LaneVector a) noexcept { return a; }

    /** floor, exactly: truncation, minus 1 where that rounded up; values of 2^23 and beyond are
        integers already. */
    friend LaneVector floorOf (LaneVector a) noexcept
    {
        const __m128 truncated = _mm_cvtepi32_ps (_mm_cvttps_epi32 (a.v));
        const __m128 floored = _mm_sub_ps (truncated, _mm_and_ps (_mm_cmpgt_ps (truncated, a.v), _mm_set1_ps (1.0f)));
        const LaneVector integral (_mm_cmpge_ps (absOf (a).v, _mm_set1_ps (8388608.0f)));
        return choose (integral, a, LaneVector (floored));
    }
};
#else
/** N float lanes side by side. Masks are 1 or 0 per lane. */
template <int N>
struct LaneVector
{
    float v[N];

    LaneVector() noexcept
        : LaneVector (0.0f)
    {
    }
    LaneVector (float x) noexcept
    {
        for (auto& lane : v)
            lane = x;
    }

    static LaneVector load (const float* p) noexcept
    {
        LaneVector r;
        std::copy (p, p + N, r.v);
        return r;
    }
    void store (float* p) const noexcept { std::copy (v, v + N, p); }
    float lane (int i) const noexcept { return v[i]; }

    template <typename Op>
    static LaneVector map (LaneVector a, LaneVector b, Op op) noexcept
    {
        LaneVector r;
        for (int i = 0; i < N; ++i)
            r.v[i] = op (a.v[i], b.v[i]);
        return r;
    }

    template <typename Op>
    static LaneVector map (LaneVector a, Op op) noexcept
    {
        return map (a, a, [op] (float x, float)
                    { return op (x); });
    }

    static LaneVector mask (LaneVector a, LaneVector b, bool (*test) (float, float)) noexcept
    {
        return map (a, b, [test] (float x, float y)
                    { return test (x, y) ? 1.0f : 0.0f; });
    }

    friend LaneVector operator+ (LaneVector a, LaneVector b) noexcept { return map (a, b, std::plus<float>()); }
    friend LaneVector operator- (LaneVector a, LaneVector b) noexcept { return map (a, b, std::minus<float>()); }
    friend LaneVector operator* (LaneVector a, LaneVector b) noexcept { return map (a, b, std::multiplies<float>()); }
    friend LaneVector operator/ (LaneVector a, LaneVector b) noexcept { return map (a, b, std::divides<float>()); }

    friend LaneVector isGreater (LaneVector a, LaneVector b) noexcept
    {
        return mask (a, b, [] (float x, float y)
                     { return x > y; });
    }
    friend LaneVector isGreaterOrEqual (LaneVector a, LaneVector b) noexcept
    {
        return mask (a, b, [] (float x, float y)
                     { return x >= y; });
    }
    friend LaneVector isLessOrEqual (LaneVector a, LaneVector b) noexcept
    {
        return mask (a, b, [] (float x, float y)
                     { return x <= y; });
    }
    friend LaneVector either (LaneVector a, LaneVector b) noexcept
    {
        return mask (a, b, [] (float x, float y)
                     { return x != 0.0f || y != 0.0f; });
    }
    friend LaneVector choose (LaneVector m, LaneVector a, LaneVector b) noexcept
    {
        LaneVector r;
        for (int i = 0; i < N; ++i)
            r.v[i] = m.v[i] != 0.0f ? a.v[i] : b.v[i];
        return r;
    }
    friend LaneVector minOf (LaneVector a, LaneVector b) noexcept
    {
        return map (a, b, [] (float x, float y)
                    { return std::min (x, y); });
    }
    friend LaneVector maxOf (LaneVector a, LaneVector b) noexcept
    {
        return map (a, b, [] (float x, float y)
                    { return std::max (x, y); });
    }
    friend LaneVector absOf (LaneVector a) noexcept
    {
        return map (a, [] (float x)
                    { return std::fabs (x); });
    }
    friend LaneVector sqrtOf (LaneVector a) noexcept
    {
        return map (a, [] (float x)
                    { return std::sqrt (x); });
    }
    friend LaneVector floorOf (LaneVector a) noexcept
    {
        return map (a, [] (float x)
                    { return std::floor (x); });
    }
    friend LaneVector asFloat (LaneVector a) noexcept { return a; }
};
#endif

/** The mono module's one channel in the lowest lane of a register: the arithmetic of a float,
    but with masks rather than bools, so that the chain's comparisons select rather than branch
    (a branch on the signal, as in a peak holder or a switching one-pole, is mispredicted often). */
using ChannelSingle = LaneVector<1>;
/** The two channels of the stereo module side by side. */
using ChannelPair = LaneVector<2>;
/** The wet and the dry chain of both channels: wet 0, wet 1, dry 0, dry 1. */
using ChannelQuad = LaneVector<4>;

//==============================================================================
/** v, as a value the compiler must have rounded: a product passed through here is never fused
    with the sum it feeds. For the few expressions whose last bits the chain amplifies, so that
    they round as their formula says in every build. */
inline float rounded (float v) noexcept
{
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
    asm(""
        : "+x"(v));
#elif (defined(__GNUC__) || defined(__clang__)) && defined(__aarch64__)
    asm(""
        : "+w"(v));
#endif
    return v;
}

template <int N>
LaneVector<N> rounded (LaneVector<N> v) noexcept
{
#if (defined(__GNUC__) || defined(__clang__)) && HALCYON_LANES_SSE2
    asm(""
        : "+x"(v.v));
#else
    for (auto& lane : v.v)
        lane = rounded (lane);
#endif
    return v;
}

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

template <int N>
struct LaneTraits<LaneVector<N>>
{
    static constexpr int count = N;
    static LaneVector<N> load (const float* p) noexcept { return LaneVector<N>::load (p); }
    static void store (float* p, LaneVector<N> x) noexcept { x.store (p); }
    static float lane (LaneVector<N> x, int i) noexcept { return x.lane (i); }
};

//==============================================================================
/** The lanes that carry a channel's wet and dry chains side by side, for a channel lane type V:
    the filters both chains share (same coefficients, same formulas) then run as one. */
template <typename V>
struct WetDryLanes;

template <>
struct WetDryLanes<ChannelSingle>
{
    using type = ChannelPair;
#if HALCYON_LANES_SSE2
    static ChannelPair combine (ChannelSingle wet, ChannelSingle dry) noexcept
    {
        return ChannelPair (_mm_unpacklo_ps (wet.v, dry.v));
    }
    static ChannelSingle wetOf (ChannelPair x) noexcept { return ChannelSingle (_mm_move_ss (_mm_setzero_ps(), x.v)); }
    static ChannelSingle dryOf (ChannelPair x) noexcept { return ChannelSingle (_mm_move_ss (_mm_setzero_ps(), _mm_shuffle_ps (x.v, x.v, _MM_SHUFFLE (1, 1, 1, 1)))); }
#else
    static ChannelPair combine (ChannelSingle wet, ChannelSingle dry) noexcept
    {
        ChannelPair r;
        r.v[0] = wet.v[0], r.v[1] = dry.v[0];
        return r;
    }
    static ChannelSingle wetOf (ChannelPair x) noexcept { return ChannelSingle (x.v[0]); }
    static ChannelSingle dryOf (ChannelPair x) noexcept { return ChannelSingle (x.v[1]); }
#endif
};

template <>
struct WetDryLanes<ChannelPair>
{
    using type = ChannelQuad;
#if HALCYON_LANES_SSE2
    static ChannelQuad combine (ChannelPair wet, ChannelPair dry) noexcept
    {
        return ChannelQuad (_mm_movelh_ps (wet.v, dry.v));
    }
    // the upper lanes of a pair are kept zero
    static ChannelPair wetOf (ChannelQuad x) noexcept { return ChannelPair (_mm_movelh_ps (x.v, _mm_setzero_ps())); }
    static ChannelPair dryOf (ChannelQuad x) noexcept { return ChannelPair (_mm_movehl_ps (_mm_setzero_ps(), x.v)); }
#else
    static ChannelQuad combine (ChannelPair wet, ChannelPair dry) noexcept
    {
        ChannelQuad r;
        r.v[0] = wet.v[0], r.v[1] = wet.v[1], r.v[2] = dry.v[0], r.v[3] = dry.v[1];
        return r;
    }
    static ChannelPair wetOf (ChannelQuad x) noexcept { return ChannelPair::load (x.v); }
    static ChannelPair dryOf (ChannelQuad x) noexcept { return ChannelPair::load (x.v + 2); }
#endif
};
} // namespace halcyon::dsp
