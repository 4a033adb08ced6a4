#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

struct sf_private_tag; // libsndfile's SNDFILE

namespace halcyon
{
/** The formats libsndfile reads here, for messages. */
inline constexpr const char* readableFormats = "WAV, AIFF, FLAC, Ogg Vorbis, Opus or MP3";

/** An input file opened for reading, or why it could not be. */
struct OpenedAudioFile
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String error; // "permission denied", "not a regular file", "not an audio file ...", ...
};

/** Opens a regular file that libsndfile reads, as a juce::AudioFormatReader giving
    floats. The format name says what the file holds, e.g. "FLAC 24-bit". */
OpenedAudioFile openAudioFile (const juce::File& file);

/** The system's reason for an errno value, as a message part: "permission denied". */
juce::String systemReason (int error);

/** An output format the renderer writes. */
enum class OutputFormat
{
    wavFloat, // 32-bit float WAV
    wav24,
    wav16, // TPDF dithered
    flac, // 24-bit
    aiff, // 24-bit
    oggVorbis, // lossy, libsndfile's default quality
    opus, // lossy; 8, 12, 16, 24 or 48 kHz only
    mp3 // lossy, libsndfile's default bit rate
};

/** "wav", "wav24", "wav16", "flac", "aiff", "ogg", "opus" or "mp3"; empty for an unknown name. */
std::optional<OutputFormat> outputFormatNamed (const juce::String& name);

/** The format a file name asks for: .flac, .aif/.aiff, .ogg/.oga, .opus, .mp3, anything
    else a float WAV. */
OutputFormat outputFormatFor (const juce::File& file);

/** ".wav", ".flac", ".aiff", ".ogg", ".opus" or ".mp3". */
juce::String extensionOf (OutputFormat format);

/** What the summary calls it, e.g. "WAV 32-bit float". */
juce::String describe (OutputFormat format);

/** Writes audio: FLAC, AIFF, Ogg Vorbis, Opus and MP3 through libsndfile, WAV itself. 16-bit output gets TPDF
    dither; integer formats clip at full scale.

    A WAV file carries the standard header of its sample type (a float file's format
    chunk with its extension size, and a fact chunk) and a chunk held in reserve: when the
    file passes 4 GiB, where the 32-bit sizes of a WAV end, it becomes an RF64 file (EBU
    Tech 3306) with its 64-bit sizes in that chunk; smaller files stay plain WAV. */
class SoundFileWriter
{
public:
    /** Opens the file (by the name the file system holds) for writing, from its start;
        check isOpen(), or getError() for why not.
        `wavSizeLimit` is where a WAV becomes RF64 (tests set it low). */
    SoundFileWriter (const juce::File& file, OutputFormat format, double sampleRate, int numChannels, juce::uint64 wavSizeLimit = 0xffffffffull);
    ~SoundFileWriter();

    bool isOpen() const noexcept { return handle != nullptr || wav != nullptr; }
    juce::String getError() const { return error; }

    /** Writes numSamples frames of the buffer's channels; false on a write error. */
    bool write (const juce::AudioBuffer<float>& buffer, int numSamples);

    /** Finishes the file; false when it could not be completed. */
    bool close();

    /** The size of the finished file, for the formats written here (WAV); -1 otherwise or
        before close(). Checked against the file on the disk, which a silently short write
        would not match. */
    juce::int64 getWrittenSize() const noexcept { return writtenSize; }

private:
    class WavFile;

    sf_private_tag* handle = nullptr;
    std::unique_ptr<WavFile> wav;
    OutputFormat format;
    int numChannels;
    juce::String error;
    juce::int64 writtenSize = -1;
    std::vector<float> interleavedFloat;
    std::vector<int> interleavedInt;
    std::vector<juce::uint8> packed;
    juce::Random dither { 0x4a1c }; // fixed seed: the same input always renders to the same file

    JUCE_DECLARE_NON_COPYABLE (SoundFileWriter)
};
} // namespace halcyon
