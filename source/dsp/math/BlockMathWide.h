#pragma once

// The block functions compiled for AVX2 (BlockMathWide.cpp), and whether to use them: only on a
// CPU that has AVX2 and FMA, and never when HALCYON_NO_AVX2 is set in the environment; and whether
// the chain's chunk loop may take its AVX-512 build.

#if (defined(__x86_64__) || defined(_M_X64)) && ! defined(HALCYON_NO_SIMD)
#define HALCYON_HAS_WIDE_MATH 1
#else
#define HALCYON_HAS_WIDE_MATH 0
#endif

#if HALCYON_HAS_WIDE_MATH && (defined(__GNUC__) || defined(__clang__))
/** Compiles a function for AVX2 and FMA with everything it calls inlined into it, so that the
    inline code it uses is compiled for AVX2 there and nowhere else (no other copy of it can be
    taken for the baseline one). A callee that is never inlined stays baseline code. */
#define HALCYON_FUSED_BUILD [[gnu::target ("avx2,fma"), gnu::flatten]]
/** The same for AVX-512 (F, VL, BW and DQ) with AVX2 and FMA: twice the vector registers, which
    the chain's many coefficients and states fill. */
#define HALCYON_FUSED512_BUILD [[gnu::target ("avx512f,avx512vl,avx512bw,avx512dq,avx2,fma"), gnu::flatten]]
#define HALCYON_HAS_FUSED_BUILD 1
#else
#define HALCYON_HAS_FUSED_BUILD 0
#endif

namespace halcyon::dsp::blockmath::wide
{
void exp10 (float* data, int count) noexcept;
void log10 (float* data, int count) noexcept;
void tanh (float* data, int count) noexcept;
void sin (float* data, int count) noexcept;

/** Whether applyInPlace uses the functions above; decided once, from the CPU and the environment. */
bool isEnabled() noexcept;

/** Whether the chain also runs its AVX-512 build: where isEnabled() holds, the CPU has AVX-512 F,
    VL, BW and DQ, and HALCYON_NO_AVX512 is not set in the environment. */
bool isAvx512Enabled() noexcept;

/** Overrides that decision (false: always the baseline code), so that tests can run both paths;
    true enables them only where the CPU has AVX2. */
void setEnabled (bool enabled) noexcept;

/** The same for the chain's AVX-512 build (which also needs isEnabled()). */
void setAvx512Enabled (bool enabled) noexcept;
} // namespace halcyon::dsp::blockmath::wide
