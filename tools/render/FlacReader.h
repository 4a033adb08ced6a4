#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace halcyon
{
/** Reads FLAC files through libFLAC, as a juce::AudioFormatReader.
    Sequential reads decode frame by frame; a jump seeks the decoder. */
class FlacReader : public juce::AudioFormatReader
{
public:
    /** Returns nullptr when the file is not a readable FLAC stream. */
    static std::unique_ptr<FlacReader> open (const juce::File& file);
    ~FlacReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples) override;

private:
    struct Decoder;
    explicit FlacReader (std::unique_ptr<Decoder> decoder);

    std::unique_ptr<Decoder> decoder;
};

/** Opens a WAV, AIFF or FLAC file for reading; nullptr when it is none of them or unreadable. */
std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file);
} // namespace halcyon
