#pragma once

#include "dsp/DspModuleBase.h"
#include "dsp/chain/ChainControls.h"
#include "dsp/chain/ChannelChain.h"

namespace halcyon::dsp
{
/** The lifecycle both compressor modules share: init runs instanceInit, which computes the
    rate constants, resets the controls and clears the state, in that order. The module
    itself provides its declarations, control reset, state clearing and compute. */
template <typename Module>
class CompressorModule : public DspModuleBase
{
public:
    int getSampleRate() override { return sampleRate; }

    static void classInit (int /*sampleRate*/) {}

    void init (int sr) override
    {
        classInit (sr);
        instanceInit (sr);
    }

    void instanceInit (int sr) override
    {
        instanceConstants (sr);
        instanceResetUserInterface();
        instanceClear();
    }

    void instanceConstants (int sr) override
    {
        sampleRate = sr;
        constants = RateConstants::make (sr);
    }

    std::unique_ptr<DspModuleBase> clone() override { return std::make_unique<Module>(); }

    using DspModuleBase::compute;

    /** The module's chunks (Module::computeChunks), in its AVX2 and FMA build where the CPU
        has both and the block math uses them, else in the baseline build. */
    void compute (int count, float** inputs, float** outputs) final
    {
#if HALCYON_HAS_FUSED_BUILD
        if (blockmath::wide::isEnabled())
            return computeFused (count, inputs, outputs);
#endif
        computeBaseline (count, inputs, outputs);
    }

private:
    // Both builds of the chunk loop: defined in CompressorModuleBuilds.h, which the module's own
    // file includes where Module::computeChunks is defined, and instantiated there. The fused
    // build's attributes belong on this declaration: on the definition alone, GCC would take
    // it for another version of the function rather than this one.
    void computeBaseline (int count, float** inputs, float** outputs) noexcept;
#if HALCYON_HAS_FUSED_BUILD
    HALCYON_FUSED_BUILD void computeFused (int count, float** inputs, float** outputs) noexcept;
#endif

protected:
    static void declareMetadata (Meta* m, const char* name, const char* description)
    {
        m->declare ("name", name);
        m->declare ("author", "Kaleidobox");
        m->declare ("version", HALCYON_VERSION_STRING);
        m->declare ("description", description);
    }

    int sampleRate = 0; // as given, unclamped; only reported back
    RateConstants constants {};
};
} // namespace halcyon::dsp
