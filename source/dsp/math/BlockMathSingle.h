#pragma once

// 10^x, log10 x, tanh x and sin x on eight floats per instruction, for the AVX2 and FMA build of the
// block math (BlockMathWide.cpp, the only file that includes this one). Every result lies within
// 1 ULP of the correctly rounded value over the domain the chain uses, which a test checks for
// every float of that domain. How each keeps its error below 1 ULP in single precision:
// - the argument reductions are exact, or err far below an ULP of the result (Cody and Waite's
//   split constants, with the product's rounding error recovered by a fused multiply-add);
// - each polynomial is a minimax fit with float coefficients, its own error below 0.01 ULP;
// - the result is formed as x + (a small correction) in one fused rounding, so the correction's
//   few ULP of its own count only in proportion to its size.

#include <immintrin.h>

#include <cstddef>

namespace halcyon::dsp::blockmath::single
{
/** c[0] x^(N-1) + ... + c[N-1], by Horner's scheme with fused multiply-adds. */
template <std::size_t N>
inline __m256 horner (__m256 x, const float (&c)[N]) noexcept
{
    __m256 p = _mm256_set1_ps (c[0]);
    for (std::size_t i = 1; i < N; ++i)
        p = _mm256_fmadd_ps (p, x, _mm256_set1_ps (c[i]));
    return p;
}

inline __m256 roundToInteger (__m256 x) noexcept { return _mm256_round_ps (x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }

/** 2^k for integer-valued k in [-126, 127], from the exponent bits. */
inline __m256 powerOfTwo (__m256 k) noexcept
{
    return _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (_mm256_cvtps_epi32 (k), _mm256_set1_epi32 (127)), 23));
}

/** e^r for |r| <= 0.35 (ln 2 / 2 and a little): 1 + (r + r^2 R(r)), R a minimax fit of degree 5,
    0.002 ULP from e^r. */
inline __m256 expReduced (__m256 r) noexcept
{
    static constexpr float fit[] = { 1.974269544e-04f, 1.393593382e-03f, 8.333569393e-03f, 4.166645557e-02f, 1.666666567e-01f, 5.000000000e-01f };
    return _mm256_add_ps (_mm256_set1_ps (1.0f), _mm256_fmadd_ps (_mm256_mul_ps (r, r), horner (r, fit), r));
}

// ln 2 in two parts: the first has 16 significant bits, so that k ln2Hi is exact for |k| < 256
inline constexpr float ln2Hi = 0.693145751953125f, ln2Lo = 1.428606765330187e-06f;

/** 10^y for |y| <= 44, subnormal and infinite results included (beyond, y is clamped). y ln 10 =
    k ln 2 + r with k an integer: r is formed from y ln 10 in two parts (the product's rounding
    error recovered exactly), minus k ln 2 in two parts; its error is then below 2^-30 relative
    to the result. The result e^r 2^k is scaled in two steps, so that 2^k never leaves the float
    range while the product may round to a subnormal. */
inline __m256 exp10 (__m256 y) noexcept
{
    constexpr float ln10Hi = 2.302585125f, ln10Lo = -3.197543563e-08f; // ln 10 = ln10Hi + ln10Lo
    y = _mm256_min_ps (_mm256_max_ps (y, _mm256_set1_ps (-44.0f)), _mm256_set1_ps (44.0f));
    const __m256 k = roundToInteger (_mm256_mul_ps (y, _mm256_set1_ps (3.321928024f))); // y log2 10
    const __m256 a = _mm256_mul_ps (y, _mm256_set1_ps (ln10Hi));
    const __m256 aError = _mm256_fmsub_ps (y, _mm256_set1_ps (ln10Hi), a); // y ln10Hi - a, exactly
    __m256 r = _mm256_fnmadd_ps (k, _mm256_set1_ps (ln2Hi), a); // exact: a is within a factor 2 of k ln2Hi
    r = _mm256_fnmadd_ps (k, _mm256_set1_ps (ln2Lo), r);
    r = _mm256_add_ps (r, _mm256_fmadd_ps (y, _mm256_set1_ps (ln10Lo), aError));
    const __m256 half = roundToInteger (_mm256_mul_ps (k, _mm256_set1_ps (0.5f)));
    return _mm256_mul_ps (_mm256_mul_ps (expReduced (r), powerOfTwo (half)), powerOfTwo (_mm256_sub_ps (k, half)));
}

/** tanh x. Below |x| = 1, x + x z P(z) with z = x^2 and P a minimax fit of degree 7 (0.008 ULP);
    the correction x z P is at most 0.24 of the result there. From |x| = 1, 1 - 2 / (e^(2|x|) + 1),
    where 2 / (e^(2|x|) + 1) is at most 0.24 of the result and errs by under 2 ULP of itself. |x| is
    capped at 10, where tanh is 1 in float. Odd: tanh(-x) is -tanh(x) bit for bit. */
inline __m256 tanh (__m256 x) noexcept
{
    static constexpr float fit[] = { 1.162086410e-04f, -8.212039829e-04f, 3.048123559e-03f, -8.571074344e-03f, 2.177435532e-02f, -5.395071581e-02f, 1.333317459e-01f, -3.333332837e-01f };
    const __m256 signBit = _mm256_set1_ps (-0.0f);
    const __m256 ax = _mm256_andnot_ps (signBit, x);
    const __m256 z = _mm256_mul_ps (x, x);
    const __m256 small = _mm256_fmadd_ps (x, _mm256_mul_ps (z, horner (z, fit)), x);

    const __m256 twoX = _mm256_min_ps (_mm256_add_ps (ax, ax), _mm256_set1_ps (20.0f));
    const __m256 k = roundToInteger (_mm256_mul_ps (twoX, _mm256_set1_ps (1.442695022f))); // 2|x| log2 e
    const __m256 r = _mm256_fnmadd_ps (k, _mm256_set1_ps (ln2Lo), _mm256_fnmadd_ps (k, _mm256_set1_ps (ln2Hi), twoX));
    const __m256 e = _mm256_mul_ps (expReduced (r), powerOfTwo (k));
    const __m256 magnitude = _mm256_sub_ps (_mm256_set1_ps (1.0f), _mm256_div_ps (_mm256_set1_ps (2.0f), _mm256_add_ps (e, _mm256_set1_ps (1.0f))));
    const __m256 large = _mm256_or_ps (magnitude, _mm256_and_ps (x, signBit));

    return _mm256_blendv_ps (large, small, _mm256_cmp_ps (ax, _mm256_set1_ps (1.0f), _CMP_LT_OQ));
}

/** log10 x for positive normal x. x = m 2^e with m in [sqrt(1/2), sqrt(2)), so f = m - 1 is exact;
    log10(1 + f) = L f + f^2 P(f) with L = log10 e and P a minimax fit of degree 9 (0.016 ULP).
    The large parts e log10(2) and L f are kept with their rounding errors (split constants, a
    fused multiply-add and an exact two-sum), so that only the final sum rounds them; the
    correction f^2 P is at most 0.21 of the result. log10(1) is exactly 0. */
inline __m256 log10 (__m256 x) noexcept
{
    static constexpr float fit[] = { 3.004720248e-02f, -5.088464171e-02f, 5.131418630e-02f, -5.379617214e-02f, 6.179439649e-02f, -7.239799201e-02f, 8.686619997e-02f, -1.085732430e-01f, 1.447647661e-01f, -2.171472460e-01f };
    constexpr float lHi = 4.342944920e-01f, lLo = -1.010304995e-08f; // log10 e
    constexpr float gHi = 0.30103302001953125f, gLo = -3.024355465e-06f; // log10 2; gHi has 16 significant bits

    const __m256i bits = _mm256_castps_si256 (x);
    // mantissa bits above those of sqrt(2) take the next exponent, so that m < sqrt(2)
    const __m256i big = _mm256_cmpgt_epi32 (_mm256_and_si256 (bits, _mm256_set1_epi32 (0x007fffff)), _mm256_set1_epi32 (0x003504f3));
    const __m256i exponent = _mm256_sub_epi32 (_mm256_sub_epi32 (_mm256_srli_epi32 (bits, 23), _mm256_set1_epi32 (127)), big);
    const __m256i mantissa = _mm256_or_si256 (_mm256_and_si256 (bits, _mm256_set1_epi32 (0x007fffff)), _mm256_set1_epi32 (0x3f800000));
    const __m256 m = _mm256_castsi256_ps (_mm256_sub_epi32 (mantissa, _mm256_and_si256 (big, _mm256_set1_epi32 (0x00800000))));
    const __m256 e = _mm256_cvtepi32_ps (exponent);
    const __m256 f = _mm256_sub_ps (m, _mm256_set1_ps (1.0f));

    const __m256 lf = _mm256_mul_ps (f, _mm256_set1_ps (lHi));
    const __m256 lfError = _mm256_fmsub_ps (f, _mm256_set1_ps (lHi), lf); // exactly f lHi - lf
    const __m256 eg = _mm256_mul_ps (e, _mm256_set1_ps (gHi)); // exact
    const __m256 sum = _mm256_add_ps (eg, lf);
    const __m256 sumError = _mm256_sub_ps (lf, _mm256_sub_ps (sum, eg)); // exact: |eg| >= |lf| unless eg is 0
    __m256 tail = _mm256_fmadd_ps (_mm256_mul_ps (f, f), horner (f, fit), lfError);
    tail = _mm256_fmadd_ps (f, _mm256_set1_ps (lLo), tail);
    tail = _mm256_fmadd_ps (e, _mm256_set1_ps (gLo), _mm256_add_ps (tail, sumError));
    return _mm256_add_ps (sum, tail);
}

/** sin x for |x| <= 1: x + x z S(z) with z = x^2 and S a minimax fit of degree 3 (0.006 ULP); the
    correction is at most 0.19 of the result. Odd, bit for bit. */
inline __m256 sin (__m256 x) noexcept
{
    static constexpr float fit[] = { 2.726435469e-06f, -1.984239789e-04f, 8.333354257e-03f, -1.666666716e-01f };
    const __m256 z = _mm256_mul_ps (x, x);
    return _mm256_fmadd_ps (x, _mm256_mul_ps (z, horner (z, fit)), x);
}
} // namespace halcyon::dsp::blockmath::single
