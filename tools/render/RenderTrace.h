#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace halcyon
{
/** Which of a picture's columns a sample falls in, for a signal of a given length. */
struct TimeColumns
{
    TimeColumns (int columnCount, juce::int64 lengthInSamples)
        : numColumns (juce::jmax (1, columnCount))
        , length (juce::jmax ((juce::int64) 1, lengthInSamples))
    {
    }

    size_t columnOf (juce::int64 sample) const
    {
        return (size_t) juce::jlimit ((juce::int64) 0, (juce::int64) numColumns - 1, sample * numColumns / length);
    }

    int numColumns;
    juce::int64 length;
};

/** Peak and mean square of a signal over each column of a picture's time axis. */
class EnvelopeTrace
{
public:
    struct Column
    {
        float peak = 0.0f;
        double sumOfSquares = 0.0;
        juce::int64 count = 0;
    };

    EnvelopeTrace (int numColumns, juce::int64 lengthInSamples)
        : positions (numColumns, lengthInSamples)
        , columns ((size_t) positions.numColumns)
    {
    }

    /** Adds numSamples frames that start at position; every channel counts. */
    void add (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, juce::int64 position)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            auto& column = columns[positions.columnOf (position + i)];
            for (int c = 0; c < numChannels; ++c)
            {
                const auto v = buffer.getSample (c, i);
                column.peak = juce::jmax (column.peak, std::abs (v));
                column.sumOfSquares += (double) v * (double) v;
                ++column.count;
            }
        }
    }

    const std::vector<Column>& getColumns() const noexcept { return columns; }

private:
    TimeColumns positions;
    std::vector<Column> columns;
};

/** The gain reduction the meter showed, per channel: the deepest over each column,
    and the deepest and the mean over the whole signal, in dB (positive). */
class GainReductionTrace
{
public:
    GainReductionTrace (int numColumns, int numChannels, juce::int64 lengthInSamples)
        : positions (numColumns, lengthInSamples)
        , columns ((size_t) numChannels, std::vector<float> ((size_t) positions.numColumns, -1.0f))
        , deepest ((size_t) numChannels, 0.0f)
        , weightedSum ((size_t) numChannels, 0.0)
    {
    }

    /** Records one block's reading per channel, held over the block's samples. */
    void add (const std::vector<float>& reductionDb, int numSamples, juce::int64 position)
    {
        const auto first = positions.columnOf (position), last = positions.columnOf (position + numSamples - 1);
        for (size_t c = 0; c < columns.size(); ++c)
        {
            const auto v = reductionDb[c];
            for (auto col = first; col <= last; ++col)
                columns[c][col] = juce::jmax (columns[c][col], v);
            deepest[c] = juce::jmax (deepest[c], v);
            weightedSum[c] += (double) v * numSamples;
        }
        samples += numSamples;
    }

    int getNumChannels() const noexcept { return (int) columns.size(); }

    /** Per column; -1 where no block ended. */
    const std::vector<float>& getColumns (int channel) const { return columns[(size_t) channel]; }
    float getDeepest (int channel) const { return deepest[(size_t) channel]; }
    float getMean (int channel) const { return samples > 0 ? (float) (weightedSum[(size_t) channel] / (double) samples) : 0.0f; }

private:
    TimeColumns positions;
    std::vector<std::vector<float>> columns;
    std::vector<float> deepest;
    std::vector<double> weightedSum;
    juce::int64 samples = 0;
};
} // namespace halcyon
