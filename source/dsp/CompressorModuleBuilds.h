#pragma once

// The builds of a compressor module's chunk loop (see CompressorModule::compute). Included
// by the module's own file, after Module::computeChunks, with the explicit instantiation
// `template class CompressorModule<Module>;` there.

#include "dsp/CompressorModule.h"

namespace halcyon::dsp
{
template <typename Module>
void CompressorModule<Module>::computeBaseline (int count, float** inputs, float** outputs) noexcept
{
    static_cast<Module*> (this)->computeChunks (count, inputs, outputs);
}

#if HALCYON_HAS_FUSED_BUILD
template <typename Module>
HALCYON_FUSED_BUILD void CompressorModule<Module>::computeFused (int count, float** inputs, float** outputs) noexcept
{
    static_cast<Module*> (this)->computeChunks (count, inputs, outputs);
}

template <typename Module>
HALCYON_FUSED512_BUILD void CompressorModule<Module>::computeFused512 (int count, float** inputs, float** outputs) noexcept
{
    static_cast<Module*> (this)->computeChunks (count, inputs, outputs);
}
#endif
} // namespace halcyon::dsp
