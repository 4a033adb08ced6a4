#include "SoundFile.h"

#include <sndfile.h>

#include <cmath>

namespace halcyon
{
namespace
{
    juce::String majorName (int format)
    {
        switch (format & SF_FORMAT_TYPEMASK)
        {
            case SF_FORMAT_WAV:
            case SF_FORMAT_WAVEX:
            case SF_FORMAT_RF64:
                return "WAV";
            case SF_FORMAT_AIFF:
                return "AIFF";
            case SF_FORMAT_FLAC:
                return "FLAC";
            case SF_FORMAT_MPEG:
                return "MP3";
            case SF_FORMAT_OGG:
                return (format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS ? "Opus" : "Ogg Vorbis";
            default:
            {
                SF_FORMAT_INFO info { format & SF_FORMAT_TYPEMASK, nullptr, nullptr };
                return sf_command (nullptr, SFC_GET_FORMAT_INFO, &info, sizeof (info)) == 0 && info.name != nullptr
                           ? juce::String (info.name).upToFirstOccurrenceOf (" ", false, false)
                           : juce::String ("audio");
            }
        }
    }

    /** The sample type, for the formats that have one: "16-bit", "32-bit float", ... */
    juce::String subtypeName (int format)
    {
        switch (format & SF_FORMAT_SUBMASK)
        {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8:
                return "8-bit";
            case SF_FORMAT_PCM_16:
                return "16-bit";
            case SF_FORMAT_PCM_24:
                return "24-bit";
            case SF_FORMAT_PCM_32:
                return "32-bit";
            case SF_FORMAT_FLOAT:
                return "32-bit float";
            case SF_FORMAT_DOUBLE:
                return "64-bit float";
            default:
                return {};
        }
    }

    /** A libsndfile handle as a juce::AudioFormatReader giving floats. */
    class SoundFileReader : public juce::AudioFormatReader
    {
    public:
        SoundFileReader (SNDFILE* h, const SF_INFO& info)
            : juce::AudioFormatReader (nullptr, (majorName (info.format) + " " + subtypeName (info.format)).trim())
            , handle (h)
        {
            sampleRate = info.samplerate;
            numChannels = (unsigned int) info.channels;
            lengthInSamples = info.frames;
            bitsPerSample = 32;
            usesFloatingPointData = true;
            // Integer data is scaled by 1/2^(bits-1), so full scale reads as exactly -1.
            sf_command (handle, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
        }

        ~SoundFileReader() override { sf_close (handle); }

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples) override
        {
            const auto channels = (int) numChannels;
            interleaved.resize ((size_t) (numSamples * channels));

            sf_count_t got = 0;
            if (startSampleInFile != position && sf_seek (handle, startSampleInFile, SEEK_SET) < 0)
                position = -1;
            else
                got = sf_readf_float (handle, interleaved.data(), numSamples);

            position = got > 0 ? startSampleInFile + got : -1;

            for (int c = 0; c < numDestChannels; ++c)
            {
                if (destChannels[c] == nullptr)
                    continue;

                auto* out = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer;
                for (int i = 0; i < numSamples; ++i)
                    out[i] = c < channels && i < got ? interleaved[(size_t) (i * channels + c)] : 0.0f;
            }

            // Reads past the end are padded with silence; a short read inside the file is an error.
            return got == juce::jmin ((juce::int64) numSamples, lengthInSamples - startSampleInFile);
        }

    private:
        SNDFILE* handle;
        juce::int64 position = 0;
        std::vector<float> interleaved;
    };

    int sndfileFormat (OutputFormat format)
    {
        switch (format)
        {
            case OutputFormat::wavFloat:
                return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
            case OutputFormat::wav24:
                return SF_FORMAT_WAV | SF_FORMAT_PCM_24;
            case OutputFormat::wav16:
                return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            case OutputFormat::flac:
                return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
            case OutputFormat::aiff:
                return SF_FORMAT_AIFF | SF_FORMAT_PCM_24;
        }
        return 0;
    }

    int bitsOf (OutputFormat format)
    {
        switch (format)
        {
            case OutputFormat::wav16:
                return 16;
            case OutputFormat::wav24:
            case OutputFormat::flac:
            case OutputFormat::aiff:
                return 24;
            case OutputFormat::wavFloat:
                break;
        }
        return 0;
    }
} // namespace

std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file)
{
    SF_INFO info {};
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (handle == nullptr)
        return nullptr;

    if (info.channels < 1 || info.samplerate <= 0 || info.frames < 0)
    {
        sf_close (handle);
        return nullptr;
    }
    return std::make_unique<SoundFileReader> (handle, info);
}

std::optional<OutputFormat> outputFormatNamed (const juce::String& name)
{
    static const std::pair<const char*, OutputFormat> names[] = {
        { "wav", OutputFormat::wavFloat },
        { "wav24", OutputFormat::wav24 },
        { "wav16", OutputFormat::wav16 },
        { "flac", OutputFormat::flac },
        { "aiff", OutputFormat::aiff },
    };
    for (const auto& [n, format] : names)
        if (name == n)
            return format;
    return std::nullopt;
}

OutputFormat outputFormatFor (const juce::File& file)
{
    if (file.hasFileExtension ("flac"))
        return OutputFormat::flac;
    if (file.hasFileExtension ("aif;aiff"))
        return OutputFormat::aiff;
    return OutputFormat::wavFloat;
}

juce::String extensionOf (OutputFormat format)
{
    switch (format)
    {
        case OutputFormat::flac:
            return ".flac";
        case OutputFormat::aiff:
            return ".aiff";
        case OutputFormat::wavFloat:
        case OutputFormat::wav24:
        case OutputFormat::wav16:
            break;
    }
    return ".wav";
}

juce::String describe (OutputFormat format)
{
    switch (format)
    {
        case OutputFormat::wavFloat:
            return "WAV 32-bit float";
        case OutputFormat::wav24:
            return "WAV 24-bit";
        case OutputFormat::wav16:
            return "WAV 16-bit dithered";
        case OutputFormat::flac:
            return "FLAC 24-bit";
        case OutputFormat::aiff:
            return "AIFF 24-bit";
    }
    return {};
}

//==============================================================================
SoundFileWriter::SoundFileWriter (const juce::File& file, OutputFormat f, double sampleRate, int channels)
    : format (f)
    , numChannels (channels)
{
    SF_INFO info {};
    info.samplerate = (int) std::lround (sampleRate);
    info.channels = channels;
    info.format = sndfileFormat (format);

    if (! sf_format_check (&info))
    {
        error = describe (format) + " cannot hold " + juce::String (channels) + " channels at " + juce::String (info.samplerate) + " Hz";
        return;
    }

    handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (handle == nullptr)
        error = sf_strerror (nullptr);
}

SoundFileWriter::~SoundFileWriter()
{
    close();
}

bool SoundFileWriter::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (handle == nullptr)
        return false;

    const auto frames = (size_t) numSamples * (size_t) numChannels;
    const auto bits = bitsOf (format);

    if (bits == 0)
    {
        interleavedFloat.resize (frames);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                interleavedFloat[(size_t) (i * numChannels + c)] = buffer.getSample (c, i);
        return sf_writef_float (handle, interleavedFloat.data(), numSamples) == numSamples;
    }

    // Integers are written left-aligned in 32 bits, as libsndfile expects; the scale
    // 2^(bits-1) matches the reader's, so a file read back gives the same values.
    const auto scale = (double) (1 << (bits - 1));
    const auto shift = 32 - bits;
    interleavedInt.resize (frames);
    for (int c = 0; c < numChannels; ++c)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            auto v = (double) buffer.getSample (c, i) * scale;
            if (bits == 16) // TPDF: the sum of two uniform values, each one LSB wide
                v += (double) dither.nextFloat() - (double) dither.nextFloat();
            const auto q = juce::jlimit (-scale, scale - 1.0, std::round (v));
            interleavedInt[(size_t) (i * numChannels + c)] = (int) ((juce::int64) q * (1 << shift));
        }
    }
    return sf_writef_int (handle, interleavedInt.data(), numSamples) == numSamples;
}

bool SoundFileWriter::close()
{
    if (handle == nullptr)
        return false;

    sf_write_sync (handle);
    const auto ok = sf_close (handle) == 0;
    handle = nullptr;
    return ok;
}
} // namespace halcyon
