// The block functions of BlockMath.h compiled for AVX2 and FMA: this file alone is built with
// -mavx2 -mfma, and runs only where the CPU has both.
// Everything it includes from BlockMath.h lands in the namespace blockmath::avx2.

#include "dsp/math/BlockMath.h"

#if HALCYON_HAS_WIDE_MATH
namespace halcyon::dsp::blockmath::wide
{
#if HALCYON_BLOCKMATH_AVX2
void exp10 (float* data, int count) noexcept
{
    avx2::applyInPlaceHere<avx2::Exp10> (data, count);
}
void log10 (float* data, int count) noexcept { avx2::applyInPlaceHere<avx2::Log10> (data, count); }
void tanh (float* data, int count) noexcept { avx2::applyInPlaceHere<avx2::Tanh> (data, count); }
void sin (float* data, int count) noexcept { avx2::applyInPlaceHere<avx2::Sin> (data, count); }
#else
#error "BlockMathWide.cpp must be compiled with -mavx2"
#endif
} // namespace halcyon::dsp::blockmath::wide
#endif
