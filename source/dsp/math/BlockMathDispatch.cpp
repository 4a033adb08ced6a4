// Whether the block math runs its AVX2 and FMA build, and the chain its AVX-512 build.
// Compiled for the baseline instruction set, as it runs on every CPU.

#include "dsp/math/BlockMathWide.h"

#include <atomic>
#include <cstdlib>

#if HALCYON_HAS_WIDE_MATH
namespace halcyon::dsp::blockmath::wide
{
namespace
{
    bool cpuAllows() noexcept
    {
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") && std::getenv ("HALCYON_NO_AVX2") == nullptr;
    }

    bool cpuAllowsAvx512() noexcept
    {
        return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl") && __builtin_cpu_supports ("avx512bw")
               && __builtin_cpu_supports ("avx512dq") && std::getenv ("HALCYON_NO_AVX512") == nullptr;
    }

    std::atomic<bool>& enabled() noexcept
    {
        static std::atomic<bool> flag { cpuAllows() };
        return flag;
    }

    std::atomic<bool>& avx512Enabled() noexcept
    {
        static std::atomic<bool> flag { cpuAllowsAvx512() };
        return flag;
    }
} // namespace

bool isEnabled() noexcept { return enabled().load (std::memory_order_relaxed); }

bool isAvx512Enabled() noexcept { return avx512Enabled().load (std::memory_order_relaxed) && isEnabled(); }

void setEnabled (bool on) noexcept { enabled().store (on && cpuAllows(), std::memory_order_relaxed); }

void setAvx512Enabled (bool on) noexcept { avx512Enabled().store (on && cpuAllowsAvx512(), std::memory_order_relaxed); }
} // namespace halcyon::dsp::blockmath::wide
#else
// No wide builds on this architecture: every path is the baseline, and the switches change nothing.
namespace halcyon::dsp::blockmath::wide
{
bool isEnabled() noexcept { return false; }
bool isAvx512Enabled() noexcept { return false; }
void setEnabled (bool) noexcept {}
void setAvx512Enabled (bool) noexcept {}
} // namespace halcyon::dsp::blockmath::wide
#endif
