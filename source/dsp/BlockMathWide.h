#pragma once

// The block functions compiled for AVX2 (BlockMathWide.cpp), and whether to use them: only on a
// CPU that has AVX2 and FMA, and never when HALCYON_NO_AVX2 is set in the environment.

#if (defined(__x86_64__) || defined(_M_X64)) && ! defined(HALCYON_NO_SIMD)
#define HALCYON_HAS_WIDE_MATH 1
#else
#define HALCYON_HAS_WIDE_MATH 0
#endif

namespace halcyon::dsp::blockmath::wide
{
void exp10 (float* data, int count) noexcept;
void log10 (float* data, int count) noexcept;
void tanh (float* data, int count) noexcept;
void sin (float* data, int count) noexcept;

/** Whether applyInPlace uses the functions above; decided once, from the CPU and the environment. */
bool isEnabled() noexcept;

/** Overrides that decision (false: always the baseline code), so that tests can run both paths;
    true enables them only where the CPU has AVX2. */
void setEnabled (bool enabled) noexcept;
} // namespace halcyon::dsp::blockmath::wide
