#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

struct sf_private_tag; // libsndfile's SNDFILE

namespace halcyon
{
/** The formats libsndfile reads here, for messages. */
inline constexpr const char* readableFormats = "WAV, AIFF, FLAC, Ogg Vorbis, Opus or MP3";

/** Opens any audio file that libsndfile reads, as a juce::AudioFormatReader giving
    floats; nullptr when libsndfile cannot read it. The format name says what the
    file holds, e.g. "FLAC 24-bit". */
std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file);

/** An output format the renderer writes. */
enum class OutputFormat
{
    wavFloat, // 32-bit float WAV
    wav24,
    wav16, // TPDF dithered
    flac, // 24-bit
    aiff // 24-bit
};

/** "wav", "wav24", "wav16", "flac" or "aiff"; empty for an unknown name. */
std::optional<OutputFormat> outputFormatNamed (const juce::String& name);

/** The format a file name asks for: .flac, .aif/.aiff, anything else a float WAV. */
OutputFormat outputFormatFor (const juce::File& file);

/** ".wav", ".flac" or ".aiff". */
juce::String extensionOf (OutputFormat format);

/** What the summary calls it, e.g. "WAV 32-bit float". */
juce::String describe (OutputFormat format);

/** Writes audio through libsndfile. 16-bit output gets TPDF dither; integer
    formats clip at full scale. */
class SoundFileWriter
{
public:
    /** Opens the file for writing; check isOpen(), or getError() for why not. */
    SoundFileWriter (const juce::File& file, OutputFormat format, double sampleRate, int numChannels);
    ~SoundFileWriter();

    bool isOpen() const noexcept { return handle != nullptr; }
    juce::String getError() const { return error; }

    /** Writes numSamples frames of the buffer's channels; false on a write error. */
    bool write (const juce::AudioBuffer<float>& buffer, int numSamples);

    /** Finishes the file; false when it could not be completed. */
    bool close();

private:
    sf_private_tag* handle = nullptr;
    OutputFormat format;
    int numChannels;
    juce::String error;
    std::vector<float> interleavedFloat;
    std::vector<int> interleavedInt;
    juce::Random dither { 0x4a1c }; // fixed seed: the same input always renders to the same file

    JUCE_DECLARE_NON_COPYABLE (SoundFileWriter)
};
} // namespace halcyon
