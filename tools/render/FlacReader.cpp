/*
 * Decodes FLAC through libFLAC's callbacks and hands the samples to JUCE as floats. readSamples
 * asks loadFrameContaining for the frame at each position; that call drives libFLAC, which calls
 * write, and write replaces the one frame kept in Decoder for readSamples to copy from. The
 * callbacks get the Decoder as their client pointer, so it must stay at one address from init
 * until the handle is deleted. openAudioFile picks between this reader and JUCE's WAV and AIFF
 * ones.
 */
#include "FlacReader.h"

#include <FLAC/stream_decoder.h>

namespace halcyon
{
/** Owns the libFLAC decoder and the most recently decoded frame. */
struct FlacReader::Decoder
{
    FLAC__StreamDecoder* handle = FLAC__stream_decoder_new();

    unsigned int sampleRate = 0, channels = 0, bitsPerSample = 0;
    juce::int64 totalSamples = 0;
    // Once set by the error callback it stays set, so later sequential loads fail too.
    bool failed = false;

    juce::AudioBuffer<float> frame; // last decoded frame, as floats
    juce::int64 frameStart = 0; // position of its first sample in the stream
    int frameLength = 0;

    ~Decoder()
    {
        if (handle != nullptr)
        {
            FLAC__stream_decoder_finish (handle);
            FLAC__stream_decoder_delete (handle);
        }
    }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* f, const FLAC__int32* const buffer[], void* client)
    {
        auto& d = *static_cast<Decoder*> (client);
        const auto length = (int) f->header.blocksize;
        const auto numChannels = (int) f->header.channels;
        // Full scale of signed n-bit samples is 2^(n-1): at 16 bits the scale is 1/32768, so 16384
        // becomes 0.5 and -32768 becomes -1.0.
        const auto scale = 1.0f / (float) (1u << (f->header.bits_per_sample - 1));

        d.frame.setSize (numChannels, length, false, false, true);
        for (int c = 0; c < numChannels; ++c)
        {
            auto* out = d.frame.getWritePointer (c);
            for (int i = 0; i < length; ++i)
                out[i] = (float) buffer[c][i] * scale;
        }

        // A header numbers either its first sample or the frame itself; frame 3 of 4096 samples
        // starts at 3 * 4096 = 12288.
        d.frameStart = f->header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                           ? (juce::int64) f->header.number.sample_number
                           : (juce::int64) f->header.number.frame_number * length;
        d.frameLength = length;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* client)
    {
        if (m->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;

        auto& d = *static_cast<Decoder*> (client);
        d.sampleRate = m->data.stream_info.sample_rate;
        d.channels = m->data.stream_info.channels;
        d.bitsPerSample = m->data.stream_info.bits_per_sample;
        d.totalSamples = (juce::int64) m->data.stream_info.total_samples;
    }

    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client)
    {
        static_cast<Decoder*> (client)->failed = true;
    }

    /** Makes the frame holding `position` the current one; false at the end or on error. */
    bool loadFrameContaining (juce::int64 position)
    {
        if (position >= frameStart && position < frameStart + frameLength)
            return true;

        // The position right after the current frame needs no seek. A first read from 0 also lands
        // here, since frameStart and frameLength both start at 0.
        if (position == frameStart + frameLength)
        {
            if (! FLAC__stream_decoder_process_single (handle) || failed)
                return false;
        }
        else if (! FLAC__stream_decoder_seek_absolute (handle, (FLAC__uint64) position))
        {
            // A failed seek can leave the decoder in its seek error state, and it won't decode
            // again until flushed.
            FLAC__stream_decoder_flush (handle);
            return false;
        }

        // process_single also returns true at the end of the stream without calling write; the old
        // frame is then still there, so the position has to be checked again.
        return frameLength > 0 && position >= frameStart && position < frameStart + frameLength;
    }
};

std::unique_ptr<FlacReader> FlacReader::open (const juce::File& file)
{
    auto decoder = std::make_unique<Decoder>();
    if (decoder->handle == nullptr)
        return nullptr;

    const auto status = FLAC__stream_decoder_init_file (decoder->handle,
                                                        file.getFullPathName().toRawUTF8(),
                                                        &Decoder::write,
                                                        &Decoder::metadata,
                                                        &Decoder::error,
                                                        decoder.get());
    if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return nullptr;

    // Metadata is read here so that the constructor finds the stream's figures filled in; a stream
    // without a rate or channels is refused.
    if (! FLAC__stream_decoder_process_until_end_of_metadata (decoder->handle) || decoder->failed
        || decoder->sampleRate == 0 || decoder->channels == 0)
        return nullptr;

    return std::unique_ptr<FlacReader> (new FlacReader (std::move (decoder)));
}

FlacReader::FlacReader (std::unique_ptr<Decoder> d)
    : juce::AudioFormatReader (nullptr, "FLAC file")
    , decoder (std::move (d))
{
    sampleRate = decoder->sampleRate;
    numChannels = decoder->channels;
    // Describes the samples readSamples hands out, not those in the file: 32-bit floats whatever
    // the source depth.
    bitsPerSample = 32;
    lengthInSamples = decoder->totalSamples;
    usesFloatingPointData = true;
}

FlacReader::~FlacReader() = default;

bool FlacReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples)
{
    auto position = startSampleInFile;
    auto offset = startOffsetInDestBuffer;
    auto remaining = numSamples;

    while (remaining > 0)
    {
        if (! decoder->loadFrameContaining (position))
        {
            // Past the end or a damaged stream: the rest reads as silence.
            for (int c = 0; c < numDestChannels; ++c)
                if (destChannels[c] != nullptr)
                    juce::zeromem (destChannels[c] + offset, sizeof (int) * (size_t) remaining);
            // True unless the error callback has run, so a read past the end counts as a success
            // padded with zeros.
            return ! decoder->failed;
        }

        // With a frame of 4096 samples starting at 8192, position 12000 is 3808 samples in, so at
        // most 288 are copied before the next frame is loaded.
        const auto within = (int) (position - decoder->frameStart);
        const auto count = juce::jmin (remaining, decoder->frameLength - within);

        for (int c = 0; c < numDestChannels; ++c)
        {
            if (destChannels[c] == nullptr)
                continue;

            // JUCE passes int pointers, but with usesFloatingPointData set the same 32-bit slots
            // hold floats.
            auto* dest = reinterpret_cast<float*> (destChannels[c]) + offset;
            if (c < decoder->frame.getNumChannels())
                juce::FloatVectorOperations::copy (dest, decoder->frame.getReadPointer (c, within), count);
            else
                juce::FloatVectorOperations::clear (dest, count);
        }

        position += count;
        offset += count;
        remaining -= count;
    }

    return true;
}

std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file)
{
    if (file.hasFileExtension ("flac"))
        return FlacReader::open (file);

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);

    if (auto reader = std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file)))
        return reader;

    // A FLAC stream under another extension is still worth a try.
    return FlacReader::open (file);
}
} // namespace halcyon
