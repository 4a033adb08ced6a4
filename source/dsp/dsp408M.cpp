#include "dsp/dsp408M.h"

using namespace halcyon::dsp;

void dsp408M::buildUserInterface (UI* ui)
{
    declareModule (ui, "408ModuleM", controls, nullptr, nullptr, &meters, 1);
}

void dsp408M::instanceResetUserInterface()
{
    resetControls (controls);
}

void dsp408M::instanceClear()
{
    smoothers = {};
    channel.clear();
    sampleValues = {};
}

void dsp408M::metadata (Meta* m)
{
    declareMetadata (m, "408ModuleM", "Halcyon 480 Levelkeeper mono compressor module");
}

void dsp408M::compute (int count, float** inputs, float** outputs)
{
    const auto block = BlockValues::make (controls, constants);
    const float* in = inputs[0];
    float* out = outputs[0];

    for (int n = 0; n < count; ++n)
    {
        const float x = sanitiseInput (in[n]);

        smoothers.advance (block.targets, constants.smoothPole);
        const auto& s = sampleValues.get (smoothers.values.data(), block.knee, constants);

        const auto detection = channel.detect (x, block, s, s.releaseCoef, constants, meters);
        const float compressed = detection.scaledInput * ChannelChain::gainOfDb (detection.gainDb);
        out[n] = channel.render (x, detection, compressed, block, s, constants, meters);
    }
}
