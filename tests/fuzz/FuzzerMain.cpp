// libFuzzer entry point of one target, chosen when it is compiled:
// HALCYON_FUZZ_TARGET names a function of halcyon::fuzz (see FuzzTargets.h).

#include "FuzzTargets.h"

extern "C" int LLVMFuzzerInitialize (int*, char*** argv)
{
    halcyon::fuzz::initialise (*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    halcyon::fuzz::HALCYON_FUZZ_TARGET (data, size);
    return 0;
}
