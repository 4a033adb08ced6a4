// The state-variable section: its shelves and bells, and its formulas in every lane.

#include "dsp/blocks/StateVariableSection.h"
#include "DspTestHelpers.h"

#include <gtest/gtest.h>

using namespace halcyon::dsp;
using namespace halcyon::test::dsp;

//==============================================================================
TEST (DspBlocks, HighShelfHasUnityDcGainAndASquaredAboveTheCorner)
{
    // dbToAmplitude takes the square root of the usual amplitude ratio, so A is about 0.708 and
    // the full shelf gain A * A about 0.501.
    const float A = dbToAmplitude (-6.0f);
    const float t = std::tan (3.1415927f / rate * 2000.0f);
    // A section carries ic1 and ic2 from sample to sample, so each tone gets its own and starts
    // from rest.
    SvfSection dcSection, hfSection;
    const auto c = ShelfCoefs::make (t * std::sqrt (A), A);
    EXPECT_NEAR (steadyGain (20.0f, [&] (float x)
                             { return dcSection.highShelf (x, c); }),
                 1.0,
                 2e-3);
    EXPECT_NEAR (steadyGain (20000.0f, [&] (float x)
                             { return hfSection.highShelf (x, c); }),
                 A * A,
                 0.02);
}

TEST (DspBlocks, BellHasGainASquaredAtItsCentre)
{
    const float A = dbToAmplitude (6.0f);
    const float g = std::tan (3.1415927f / rate * 2000.0f);
    SvfSection centre, far;
    const auto c = BellCoefs::make (g, 2.0f / A, A);
    EXPECT_NEAR (steadyGain (2000.0f, [&] (float x)
                             { return centre.bell (x, c); }),
                 A * A,
                 0.01);
    EXPECT_NEAR (steadyGain (30.0f, [&] (float x)
                             { return far.bell (x, c); }),
                 1.0,
                 0.02);
}

TEST (DspBlocks, InverseShelvesAndInverseBellsCancel)
{
    const float t = std::tan (3.1415927f / rate * 2000.0f);
    const float preA = dbToAmplitude (-6.0f), postA = dbToAmplitude (6.0f);
    const auto pre = ShelfCoefs::make (t * std::sqrt (preA), preA);
    const auto post = ShelfCoefs::make (t * std::sqrt (postA), postA);
    const float tA = dbToAmplitude (-24.0f), tAinv = dbToAmplitude (24.0f);
    const float tG = std::tan (3.1415927f / rate * 600.0f);
    // Dividing by each bell's own A makes the pair reciprocal: 43.47826 / 0.251 is about 173,
    // 43.47826 / 3.98 about 10.9, and 173 times 0.251 squared is 10.9 again.
    const auto b1 = BellCoefs::make (tG, 43.47826f / tA, tA);
    const auto b2 = BellCoefs::make (tG, 43.47826f / tAinv, tAinv);

    SvfSection s1, s2, s3, s4;
    std::uint32_t state = 1;
    double maxErr = 0.0;
    for (int n = 0; n < 48000; ++n)
    {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly and map to -1 up to just below 1; the first state,
        // 1015568748, gives about -0.527.
        const float x = (float) (state >> 8) / 8388608.0f - 1.0f;
        // The innermost call runs first: pre, post, b1, b2. Each output is held against the input
        // of the same sample, so neither delay nor a start-up transient is tolerated.
        const float y = s4.bell (s3.bell (s2.highShelf (s1.highShelf (x, pre), post), b1), b2);
        maxErr = std::max (maxErr, (double) std::fabs (y - x));
    }
    EXPECT_LT (maxErr, 1e-4);
}

TEST (DspBlocks, StateVariableSectionFollowsItsLiteralFormulasInEveryLane)
{
    // The section multiplies by 1/D and updates ic2 as ic2 + 2g bp; its taps and states must
    // stay within float rounding of the literal formulas (run in double; at Q = 20 the rounding
    // of the coefficients alone moves the output by about 1e-5), and four lanes side by side must
    // each give their single-lane floats bit for bit.
    struct Literal
    {
        double ic1 = 0.0, ic2 = 0.0;
        double bp = 0.0, lp = 0.0;
        void tick (double x, double g, double D)
        {
            // Both taps need the states from before this sample, so the states change last. From
            // rest with g 0.9, k 0.05 and x 1, D is 1.855, bp 0.485, lp 0.437, then ic1 0.970 and
            // ic2 0.873.
            bp = (g * (x - ic2) + ic1) / D;
            lp = ic2 + g * bp;
            ic1 = 2.0 * bp - ic1;
            ic2 = 2.0 * lp - ic2;
        }
    };
    // Pairs of g and k. With g as tan (pi f / rate), as in the tests above, they run from about 20
    // Hz to 20 kHz.
    const std::pair<float, float> coefficients[] = { { 0.0013f, 1.5f }, { 0.13f, 2.0f }, { 0.9f, 0.05f }, { 3.7f, 43.0f } };
    for (const auto& [g, k] : coefficients)
    {
        const auto c = SvfCoefs::make (g, k);
        const double D = (double) g * ((double) g + k) + 1.0;
        Literal literal[4];
        SvfSection one[4];
        SvfSectionOf<ChannelQuad> four;
        std::uint32_t state = 7;
        double worst = 0.0;
        for (int n = 0; n < 20000; ++n)
        {
            float x[4];
            for (auto& v : x)
            {
                state = state * 1664525u + 1013904223u;
                // Each lane draws its own noise, so swapped lanes would show. The level drops by
                // 40 dB every other 2500 samples, which also covers decay from a loud state.
                v = (n % 5000 < 2500 ? 1.0f : 0.01f) * ((float) (state >> 8) / 8388608.0f - 1.0f);
            }
            const auto quadTaps = four.tick (ChannelQuad::load (x), c);
            for (int lane = 0; lane < 4; ++lane)
            {
                literal[lane].tick (x[lane], g, D);
                const auto taps = one[lane].tick (x[lane], c);
                const std::pair<float, double> pairs[] = { { taps.bp, literal[lane].bp }, { taps.lp, literal[lane].lp }, { one[lane].ic1, literal[lane].ic1 }, { one[lane].ic2, literal[lane].ic2 } };
                // The error is absolute up to a magnitude of 1 and relative above it: 20.0005
                // against 20 counts as 2.5e-5.
                for (const auto& [got, want] : pairs)
                    worst = std::max (worst, std::fabs (got - want) / std::max (1.0, std::fabs (want)));
                ASSERT_TRUE (sameBits (quadTaps.bp.lane (lane), taps.bp) && sameBits (quadTaps.lp.lane (lane), taps.lp)
                             && sameBits (four.ic1.lane (lane), one[lane].ic1) && sameBits (four.ic2.lane (lane), one[lane].ic2))
                    << "g " << g << ", lane " << lane << ", sample " << n;
            }
        }
        EXPECT_LT (worst, 5e-5) << "g " << g;
    }
}
