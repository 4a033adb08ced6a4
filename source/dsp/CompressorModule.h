#pragma once

#include "dsp/DspModuleBase.h"
#include "dsp/chain/ChainControls.h"
#include "dsp/chain/ChannelChain.h"

#include <algorithm>
#include <utility>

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

    /** The module's chunks (Module::computeChunks), in its AVX-512 build or its AVX2 and FMA
        build where the CPU has them and the block math uses AVX2, else in the baseline build. */
    void compute (int count, float** inputs, float** outputs) final
    {
#if HALCYON_HAS_FUSED_BUILD
        if (blockmath::wide::isAvx512Enabled())
            return computeFused512 (count, inputs, outputs);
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
    HALCYON_FUSED512_BUILD void computeFused512 (int count, float** inputs, float** outputs) noexcept;
#endif

protected:
    static void declareMetadata (Meta* m, const char* name, const char* description)
    {
        m->declare ("name", name);
        m->declare ("author", "Kaleidobox");
        m->declare ("version", HALCYON_VERSION_STRING);
        m->declare ("description", description);
    }

    /** The chunk loop both modules run, from their computeChunks: per chunk of at most
        chunkSize samples, the sanitised input (the channels interleaved), the smoothed values
        towards `targets` with each run of samples' release coefficients (`setReleases (from,
        to, smoothed)`), the detection, the module's step from detected to applied gains
        (`applyGains (length)`), and the rest of the chain into the outputs; after the block,
        the meter bar's last samples. The module has `numChannels`, `chain`, `meters`,
        `smoothers`, `smoothersSettle`, `sampleValues`, `input`, `releaseCoef`, `scratch` and,
        for two channels, `output`. */
    template <typename Targets, typename SetReleases, typename ApplyGains>
    [[gnu::always_inline]] void runChunks (int count, float** inputs, float** outputs, const BlockValues& block, const Targets& targets, SetReleases&& setReleases, ApplyGains&& applyGains) noexcept
    {
        auto& m = static_cast<Module&> (*this);
        constexpr int lanes = Module::numChannels;
        if (std::exchange (m.smoothersSettle, false))
            m.smoothers.settleAt (targets, constants.smoothPole);

        for (int start = 0; start < count; start += chunkSize)
        {
            const int length = std::min (chunkSize, count - start);
            for (int n = 0; n < length; ++n)
                for (int ch = 0; ch < lanes; ++ch)
                    m.input[lanes * n + ch] = sanitiseInput (inputs[ch][start + n]);
            m.sampleValues.track (length, m.smoothers, targets, block.knee, constants, setReleases);

            m.sampleValues.withValues ([&] (const auto& values)
                                       {
                m.chain.detect (length, m.input, values, m.releaseCoef, block, constants, m.scratch, m.meters);
                applyGains (length);
                if constexpr (lanes == 1)
                    m.chain.render (length, m.input, values, block, constants, m.scratch, outputs[0] + start, m.meters);
                else
                    m.chain.render (length, m.input, values, block, constants, m.scratch, m.output, m.meters); });

            if constexpr (lanes > 1)
                for (int n = 0; n < length; ++n)
                    for (int ch = 0; ch < lanes; ++ch)
                        outputs[ch][start + n] = m.output[lanes * n + ch];
        }
        m.chain.finishBlock (constants, m.scratch, m.meters);
    }

    int sampleRate = 0; // as given, unclamped; only reported back
    RateConstants constants {};
};
} // namespace halcyon::dsp
