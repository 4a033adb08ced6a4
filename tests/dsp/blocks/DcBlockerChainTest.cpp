// The chain of DC blockers, one sample at a time and skewed.

#include "dsp/blocks/DcBlockerChain.h"
#include "DspTestHelpers.h"
#include "dsp/blocks/StateVariableSection.h"

#include <gtest/gtest.h>

using namespace halcyon::dsp;
using namespace halcyon::test::dsp;

TEST (DspBlocks, DcBlockerChainIsAnEightfold10HzHighPass)
{
    const auto k = RateConstants::make (48000);
    // The analytic response of one stage y = g (p y' + x - x').
    const auto stageDb = [&] (double f)
    {
        const double w = 6.283185307179586 * f / 48000.0;
        const double b = k.dcGain, a = (double) k.dcGain * k.dcPole;
        const double num = b * b * 2.0 * (1.0 - std::cos (w));
        const double den = 1.0 - 2.0 * a * std::cos (w) + a * a;
        return 10.0 * std::log10 (num / den);
    };
    EXPECT_NEAR (stageDb (10.0), -3.01, 0.02); // corner at 10 Hz

    for (float f : { 20.0f, 50.0f, 1000.0f })
    {
        DcBlockerChain<8> chain;
        const double measured = 20.0 * std::log10 (steadyGain (f, [&] (float x)
                                                               { return chain.process (x, k.dcPole, k.dcGain); }));
        EXPECT_NEAR (measured, 8.0 * stageDb (f), 0.02) << f << " Hz";
    }

    DcBlockerChain<8> chain;
    float y = 1.0f;
    for (int n = 0; n < 48000; ++n)
        y = chain.process (1.0f, k.dcPole, k.dcGain);
    EXPECT_LT (std::fabs (y), 1e-3f); // DC is removed
}

TEST (DspBlocks, DcBlockerChainRunSkewedGivesTheBitsOfOneSampleAtATime)
{
    // run works skewed over a chunk, with a ramp in and out of eight steps (and, on two lanes,
    // with the stages paired in one register): chunks shorter than the chain, as long and
    // longer, one after the other, must give process()'s bits and state in every lane
    const auto k = RateConstants::make (48000);
    const auto in = halcyon::test::dsp::drums (0.8, 0.1);
    const auto check = [&] (auto lanes)
    {
        using V = decltype (lanes);
        constexpr int count = LaneTraits<V>::count;
        const auto input = [&] (std::size_t n)
        {
            float x[4];
            for (int lane = 0; lane < count; ++lane)
                x[lane] = in[n] * (1.0f - 0.7f * (float) lane);
            return LaneTraits<V>::load (x);
        };
        DcBlockerChain<8, V> skewed, oneByOne;
        std::size_t start = 0;
        for (int length : { 1, 3, 7, 8, 9, 64, 2, 40, 128 })
        {
            std::vector<V> out ((std::size_t) length);
            skewed.run (
                length, k.dcPole, k.dcGain, [&] (int n)
                { return input (start + (std::size_t) n); },
                [&] (int n, V y)
                { out[(std::size_t) n] = y; });
            for (int n = 0; n < length; ++n)
            {
                const V want = oneByOne.process (input (start + (std::size_t) n), k.dcPole, k.dcGain);
                for (int lane = 0; lane < count; ++lane)
                    ASSERT_TRUE (sameBits (LaneTraits<V>::lane (out[(std::size_t) n], lane), LaneTraits<V>::lane (want, lane)))
                        << count << " lanes, lane " << lane << ", sample " << start + (std::size_t) n;
            }
            ASSERT_EQ (std::memcmp (&skewed, &oneByOne, sizeof skewed), 0) << count << " lanes, state after sample " << start + (std::size_t) length;
            start += (std::size_t) length;
        }
    };
    check (float {});
    check (ChannelPair {});
    check (ChannelQuad {});
}
