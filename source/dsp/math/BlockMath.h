#pragma once

// Single-precision exp10, log10, tanh and sin over arrays, for the block passes of the
// compressor chain, each value within 1 ULP of the correctly rounded result.
// The baseline build evaluates each value in double precision: the argument reductions are
// exact or err by about 1e-16, and every series is cut where its remainder is below 2e-12
// relative (bounds given at each function), so the double result lies within 2e-12 of the true
// value and its rounding to float is at most 1 ULP away from the exact result, as good as the
// C library's functions. SSE2 (baseline x86-64) runs two doubles per instruction; elsewhere the
// same code runs on plain doubles. On a CPU with AVX2 and FMA, applyInPlace hands the arrays to
// the AVX2 build (BlockMathWide.cpp), which runs eight floats per instruction in single
// precision (BlockMathSingle.h). The two builds may give neighbouring floats, each within 1 ULP.

#include <cmath>
#include <cstddef>
#include <cstdint>

#if (defined(__SSE2__) || defined(_M_X64)) && ! defined(HALCYON_NO_SIMD) // HALCYON_NO_SIMD builds the scalar code
#include <emmintrin.h>
#define HALCYON_BLOCKMATH_SSE2 1
#else
#define HALCYON_BLOCKMATH_SSE2 0
#endif

#if HALCYON_BLOCKMATH_SSE2 && defined(__AVX2__) // only BlockMathWide.cpp is compiled for AVX2
#include "dsp/math/BlockMathSingle.h"
#include <immintrin.h>
#define HALCYON_BLOCKMATH_AVX2 1
#define HALCYON_BLOCKMATH_VARIANT avx2
#else
#define HALCYON_BLOCKMATH_AVX2 0
#define HALCYON_BLOCKMATH_VARIANT baseline
#endif

#include "dsp/math/BlockMathWide.h"

namespace halcyon::dsp::blockmath
{
// Each instruction set's code lives in a namespace of its own, so that the linker can never
// take one variant of an inline function for the other.
inline namespace HALCYON_BLOCKMATH_VARIANT
{
#if HALCYON_BLOCKMATH_SSE2
    /** Two doubles in one SSE2 register. Comparisons give all-ones lanes as a mask. */
    struct Lanes
    {
        __m128d v;

        Lanes (double d) noexcept
            : v (_mm_set1_pd (d))
        {
        }
        explicit Lanes (__m128d x) noexcept
            : v (x)
        {
        }

        friend Lanes operator+ (Lanes a, Lanes b) noexcept { return Lanes (_mm_add_pd (a.v, b.v)); }
        friend Lanes operator- (Lanes a, Lanes b) noexcept { return Lanes (_mm_sub_pd (a.v, b.v)); }
        friend Lanes operator* (Lanes a, Lanes b) noexcept { return Lanes (_mm_mul_pd (a.v, b.v)); }
        friend Lanes operator/ (Lanes a, Lanes b) noexcept { return Lanes (_mm_div_pd (a.v, b.v)); }
    };

    inline Lanes lessThan (Lanes a, Lanes b) noexcept { return Lanes (_mm_cmplt_pd (a.v, b.v)); }
    inline Lanes select (Lanes mask, Lanes a, Lanes b) noexcept { return Lanes (_mm_or_pd (_mm_and_pd (mask.v, a.v), _mm_andnot_pd (mask.v, b.v))); }
    inline Lanes minOf (Lanes a, Lanes b) noexcept { return Lanes (_mm_min_pd (a.v, b.v)); }
    inline Lanes maxOf (Lanes a, Lanes b) noexcept { return Lanes (_mm_max_pd (a.v, b.v)); }
    inline Lanes absOf (Lanes a) noexcept { return Lanes (_mm_andnot_pd (_mm_set1_pd (-0.0), a.v)); }

    /** |magnitude| with the sign of `sign`. */
    inline Lanes withSignOf (Lanes magnitude, Lanes sign) noexcept
    {
        const __m128d signBit = _mm_set1_pd (-0.0);
        return Lanes (_mm_or_pd (_mm_and_pd (sign.v, signBit), _mm_andnot_pd (signBit, magnitude.v)));
    }

    /** The nearest integer (ties to even), |x| < 2^31. */
    inline Lanes roundToInteger (Lanes x) noexcept { return Lanes (_mm_cvtepi32_pd (_mm_cvtpd_epi32 (x.v))); }

    /** 2^k for integer-valued k in [-1022, 1023], built from the exponent bits. */
    inline Lanes powerOfTwo (Lanes k) noexcept
    {
        __m128i biased = _mm_add_epi32 (_mm_cvtpd_epi32 (k.v), _mm_set1_epi32 (1023));
        biased = _mm_unpacklo_epi32 (biased, _mm_setzero_si128());
        return Lanes (_mm_castsi128_pd (_mm_slli_epi64 (biased, 52)));
    }

    /** x = m * 2^e with m in [1, 2), for positive normal x. */
    inline void splitExponent (Lanes x, Lanes& m, Lanes& e) noexcept
    {
        const __m128i bits = _mm_castpd_si128 (x.v);
        const __m128i biased = _mm_shuffle_epi32 (_mm_srli_epi64 (bits, 52), _MM_SHUFFLE (3, 1, 2, 0));
        e = Lanes (_mm_cvtepi32_pd (biased)) - 1023.0;
        const __m128i mantissa = _mm_and_si128 (bits, _mm_set1_epi64x (0x000fffffffffffffLL));
        m = Lanes (_mm_castsi128_pd (_mm_or_si128 (mantissa, _mm_set1_epi64x (0x3ff0000000000000LL))));
    }
#else
    using Lanes = double;

    inline bool lessThan (double a, double b) noexcept { return a < b; }
    inline double select (bool mask, double a, double b) noexcept { return mask ? a : b; }
    inline double minOf (double a, double b) noexcept { return a < b ? a : b; }
    inline double maxOf (double a, double b) noexcept { return a > b ? a : b; }
    inline double absOf (double a) noexcept { return std::fabs (a); }
    inline double withSignOf (double magnitude, double sign) noexcept { return std::copysign (magnitude, sign); }
    inline double roundToInteger (double x) noexcept { return std::nearbyint (x); }
    inline double powerOfTwo (double k) noexcept { return std::ldexp (1.0, (int) k); }

    inline void splitExponent (double x, double& m, double& e) noexcept
    {
        int exponent = 0;
        m = 2.0 * std::frexp (x, &exponent);
        e = (double) (exponent - 1);
    }
#endif

    //==============================================================================
    /** c[0] x^(N-1) + c[1] x^(N-2) + ... + c[N-1], by Horner's scheme. */
    template <typename L, std::size_t N>
    L horner (L x, const double (&c)[N]) noexcept
    {
        L p = L (c[0]);
        for (std::size_t i = 1; i < N; ++i)
            p = p * x + c[i];
        return p;
    }

    //==============================================================================
    /** 2^t for |t| <= 1000: t = k + f with k an integer and |f| <= 1/2 (exact), then e^(f ln 2)
    by its Taylor series to degree 10: remainder below 0.3466^11 / 11! = 2.2e-13 relative. */
    template <typename L>
    L exp2 (L t) noexcept
    {
        t = minOf (maxOf (t, L (-1000.0)), L (1000.0));
        const L k = roundToInteger (t);
        const L r = (t - k) * 0.6931471805599453;
        static constexpr double taylor[] = { 1.0 / 3628800.0, 1.0 / 362880.0, 1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 0.5, 1.0, 1.0 };
        return horner (r, taylor) * powerOfTwo (k);
    }

    /** 10^y = 2^(y log2 10); the product errs by 1.1e-16 relative, i.e. below 1e-14 in the result
    for the float range of 10^y. */
    struct Exp10
    {
        static constexpr auto wide = &wide::exp10;
#if HALCYON_BLOCKMATH_AVX2
        static __m256 evalSingle (__m256 x) noexcept
        {
            return single::exp10 (x);
        }
#endif

        template <typename L>
        static L eval (L y) noexcept
        {
            return exp2 (y * 3.321928094887362);
        }
    };

    /** log10 x for positive normal x: x = m 2^e with m in [sqrt(1/2), sqrt(2)); ln m = 2 atanh(s),
    s = (m - 1)/(m + 1), |s| <= 0.1716, by its series to s^13: remainder below
    s^14 / 15 < 1.3e-12 relative. log10(1) is exactly 0. */
    struct Log10
    {
        static constexpr auto wide = &wide::log10;
#if HALCYON_BLOCKMATH_AVX2
        static __m256 evalSingle (__m256 x) noexcept
        {
            return single::log10 (x);
        }
#endif

        template <typename L>
        static L eval (L x) noexcept
        {
            L m = 0.0, e = 0.0;
            splitExponent (x, m, e);
            const L big = lessThan (L (1.4142135623730951), m);
            m = select (big, m * 0.5, m);
            e = select (big, e + 1.0, e);
            const L s = (m - 1.0) / (m + 1.0);
            const L s2 = s * s;
            static constexpr double series[] = { 1.0 / 13.0, 1.0 / 11.0, 1.0 / 9.0, 1.0 / 7.0, 1.0 / 5.0, 1.0 / 3.0, 1.0 };
            const L lnM = 2.0 * s * horner (s2, series);
            return (e * 0.6931471805599453 + lnM) * 0.4342944819032518;
        }
    };

    /** tanh x. Below |x| = 1/16 its odd series to x^9 (remainder below 0.0089 x^11, 8e-15
    relative); above, (E - 1)/(E + 1) with E = e^(2|x|), which magnifies E's 2.3e-13 error by at
    most E/(E - 1) < 8.6, so below 2e-12 relative; |x| is capped at 20, where tanh is 1 in float. */
    struct Tanh
    {
        static constexpr auto wide = &wide::tanh;
#if HALCYON_BLOCKMATH_AVX2
        static __m256 evalSingle (__m256 x) noexcept
        {
            return single::tanh (x);
        }
#endif

        template <typename L>
        static L eval (L x) noexcept
        {
            const L ax = absOf (x);
            const L x2 = x * x;
            static constexpr double series[] = { 62.0 / 2835.0, -17.0 / 315.0, 2.0 / 15.0, -1.0 / 3.0 };
            const L small = x + x * x2 * horner (x2, series);
            const L E = exp2 (minOf (ax, L (20.0)) * 2.8853900817779268); // 2 |x| log2 e
            const L large = withSignOf ((E - 1.0) / (E + 1.0), x);
            return select (lessThan (ax, L (0.0625)), small, large);
        }
    };

    /** sin x for |x| <= 1 by its Taylor series to x^13: remainder below 1/15! = 7.7e-13, below
    1e-12 relative since |sin x| >= 0.84 |x| there. */
    struct Sin
    {
        static constexpr auto wide = &wide::sin;
#if HALCYON_BLOCKMATH_AVX2
        static __m256 evalSingle (__m256 x) noexcept
        {
            return single::sin (x);
        }
#endif

        template <typename L>
        static L eval (L x) noexcept
        {
            const L x2 = x * x;
            static constexpr double series[] = { 1.0 / 6227020800.0, -1.0 / 39916800.0, 1.0 / 362880.0, -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0 };
            return x + x * x2 * horner (x2, series);
        }
    };

    //==============================================================================
    /** Applies one of the functions Exp10, Log10 (positive normal inputs), Tanh or Sin (inputs in
    [-1, 1]) to `count` floats in place, in this variant's instruction set. */
    template <typename Function>
    inline void applyInPlaceHere (float* data, int count) noexcept
    {
        int i = 0;
#if HALCYON_BLOCKMATH_AVX2
        for (; i + 8 <= count; i += 8)
            _mm256_storeu_ps (data + i, Function::evalSingle (_mm256_loadu_ps (data + i)));
        if (i < count)
        {
            // the tail in the first lanes of one vector; the others load as 0 and are never stored
            const __m256i mask = _mm256_cmpgt_epi32 (_mm256_set1_epi32 (count - i), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
            _mm256_maskstore_ps (data + i, mask, Function::evalSingle (_mm256_maskload_ps (data + i, mask)));
        }
#elif HALCYON_BLOCKMATH_SSE2
        for (; i + 4 <= count; i += 4)
        {
            const __m128 x = _mm_loadu_ps (data + i);
            const Lanes lo = Function::eval (Lanes (_mm_cvtps_pd (x)));
            const Lanes hi = Function::eval (Lanes (_mm_cvtps_pd (_mm_movehl_ps (x, x))));
            _mm_storeu_ps (data + i, _mm_movelh_ps (_mm_cvtpd_ps (lo.v), _mm_cvtpd_ps (hi.v)));
        }
        for (; i < count; ++i)
            _mm_store_ss (data + i, _mm_cvtpd_ps (Function::eval (Lanes (_mm_cvtps_pd (_mm_load_ss (data + i)))).v));
#else
        for (; i < count; ++i)
            data[i] = (float) Function::eval ((double) data[i]);
#endif
    }

    /** applyInPlaceHere, in the widest instruction set this CPU runs (and wide::isEnabled allows). */
    template <typename Function>
    inline void applyInPlace (float* data, int count) noexcept
    {
#if ! HALCYON_BLOCKMATH_AVX2 && HALCYON_BLOCKMATH_SSE2 && HALCYON_HAS_WIDE_MATH
        if (wide::isEnabled())
            return Function::wide (data, count);
#endif
        applyInPlaceHere<Function> (data, count);
    }

    /** The tanh of one value, bit for bit as applyInPlace<Tanh> gives it. */
    inline float tanhOf (float x) noexcept
    {
        applyInPlace<Tanh> (&x, 1);
        return x;
    }
} // namespace HALCYON_BLOCKMATH_VARIANT
} // namespace halcyon::dsp::blockmath
