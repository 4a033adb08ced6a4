/*
 * Opens audio files for reading and writes rendered audio, with libsndfile doing the decoding and
 * most of the encoding. On the input side a path becomes a checked descriptor, then a libsndfile
 * handle, then a reader that owns both and hands out floats. On the output side a format is chosen
 * by name or by file extension, and the writer then takes one of two routes: its own WAV code over
 * a buffered descriptor stream, or a libsndfile handle. Each block is interleaved, scaled to
 * integers where the format needs it, and passed on. Closing matters on both routes, because the
 * WAV sizes are filled in and late write errors surface only then.
 */
#include "SoundFile.h"

#include "common/SystemNames.h"

#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halcyon
{
namespace
{
    // The container's short name. Ogg needs the subtype too, since Opus and Vorbis share that
    // container. For other types libsndfile's own description is cut at its first space, so "AU
    // (Sun/NeXT)" becomes "AU".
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
                // Lossy codecs have no sample width. The reader's constructor trims the space this
                // leaves, so "MP3 " becomes "MP3".
                return {};
        }
    }

    /** A libsndfile handle as a juce::AudioFormatReader giving floats. */
    class SoundFileReader : public juce::AudioFormatReader
    {
    public:
        // The base class gets a null stream because the file is reached through the handle, which
        // this object closes itself.
        SoundFileReader (SNDFILE* h, const SF_INFO& info)
            : juce::AudioFormatReader (nullptr, (majorName (info.format) + " " + subtypeName (info.format)).trim())
            , handle (h)
        {
            sampleRate = info.samplerate;
            numChannels = (unsigned int) info.channels;
            lengthInSamples = info.frames;
            // These two describe what readSamples() delivers, not what the file stores: a 16-bit
            // file also reports 32-bit float here.
            bitsPerSample = 32;
            usesFloatingPointData = true;
            // Integer data is scaled by 1/2^(bits-1), so full scale reads as exactly -1.
            sf_command (handle, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
        }

        ~SoundFileReader() override { sf_close (handle); }

        // Fills every requested sample, with silence where the file has none. With 1000 frames in
        // the file, a read of 256 from frame 900 gets 100 frames and 156 of silence, and returns
        // true because 100 is all that was left.
        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples) override
        {
            const auto channels = (int) numChannels;
            interleaved.resize ((size_t) (numSamples * channels));

            sf_count_t got = 0;
            // Sequential reads skip the seek. When a seek fails nothing is read, so got stays 0
            // and the whole block becomes silence.
            if (startSampleInFile != position && sf_seek (handle, startSampleInFile, SEEK_SET) < 0)
                position = -1;
            else
                got = sf_readf_float (handle, interleaved.data(), numSamples);

            // After a failed or empty read the handle's place is unknown; -1 matches no real
            // start, so the next read has to seek.
            position = got > 0 ? startSampleInFile + got : -1;

            for (int c = 0; c < numDestChannels; ++c)
            {
                // A caller may pass null for a channel it does not want.
                if (destChannels[c] == nullptr)
                    continue;

                // The base class declares the destinations as int*, but with usesFloatingPointData
                // set they hold floats.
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
            case OutputFormat::oggVorbis:
                return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
            case OutputFormat::opus:
                return SF_FORMAT_OGG | SF_FORMAT_OPUS;
            case OutputFormat::mp3:
                return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        }
        return 0;
    }

    // Bits per sample of the integer formats. 0 sends write() down its float route, and that
    // includes the float WAV, so the constructor sets that format's 32 bits itself.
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
            case OutputFormat::oggVorbis:
            case OutputFormat::opus:
            case OutputFormat::mp3:
                break;
        }
        return 0;
    }
} // namespace

juce::String systemReason (int error)
{
    // Only the first letter is lowered, so the text fits after a colon or inside a sentence and
    // names further on keep their capitals.
    auto reason = juce::String (std::strerror (error));
    return reason.substring (0, 1).toLowerCase() + reason.substring (1);
}

// The descriptor has one owner at a time: this function until sf_open_fd(), then the libsndfile
// handle, then the reader that wraps the handle. Each early return leaves reader null and error
// set.
OpenedAudioFile openAudioFile (const juce::File& file)
{
    OpenedAudioFile opened;

    // Opened without blocking and checked before libsndfile sees it: a FIFO or a device
    // named like an audio file would otherwise hold the read for ever.
    const auto fd = ::open (systemPath (file).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        opened.error = systemReason (errno);
        return opened;
    }

    // Zeroed, so that st_mode is defined even when fstat() fails; 0 is no folder and gives "not a
    // regular file".
    struct stat status
    {
    };
    // Opening a folder read-only succeeds, so folders are caught here and not by the open above.
    if (fstat (fd, &status) != 0 || ! S_ISREG (status.st_mode))
    {
        ::close (fd);
        opened.error = S_ISDIR (status.st_mode) ? "it is a folder" : "not a regular file";
        return opened;
    }
    // The flag was needed only for the open itself; libsndfile gets an ordinary blocking
    // descriptor.
    fcntl (fd, F_SETFL, fcntl (fd, F_GETFL) & ~O_NONBLOCK);

    SF_INFO info {};
    // SF_TRUE hands the descriptor over, so sf_close() closes it too and it must not be closed
    // here again. The info is zeroed first, as libsndfile asks when it is to detect the format.
    auto* handle = sf_open_fd (fd, SFM_READ, &info, SF_TRUE);
    // A header can parse and still describe nothing playable. Such a file is closed and then
    // treated like one libsndfile refused.
    if (handle != nullptr && (info.channels < 1 || info.samplerate <= 0 || info.frames < 0))
    {
        sf_close (handle);
        handle = nullptr;
    }
    if (handle == nullptr)
    {
        opened.error = juce::String ("not an audio file this tool reads (") + readableFormats + ")";
        return opened;
    }

    opened.reader = std::make_unique<SoundFileReader> (handle, info);
    return opened;
}

std::optional<OutputFormat> outputFormatNamed (const juce::String& name)
{
    static const std::pair<const char*, OutputFormat> names[] = {
        { "wav", OutputFormat::wavFloat },
        { "wav24", OutputFormat::wav24 },
        { "wav16", OutputFormat::wav16 },
        { "flac", OutputFormat::flac },
        { "aiff", OutputFormat::aiff },
        { "ogg", OutputFormat::oggVorbis },
        { "opus", OutputFormat::opus },
        { "mp3", OutputFormat::mp3 },
    };
    // The match is exact and case-sensitive: "WAV" finds nothing.
    for (const auto& [n, format] : names)
        if (name == n)
            return format;
    return std::nullopt;
}

// JUCE compares extensions without regard to case and takes several separated by semicolons, so
// "take.AIF" gives AIFF. An extension cannot ask for 24-bit or 16-bit WAV; those need
// outputFormatNamed().
OutputFormat outputFormatFor (const juce::File& file)
{
    if (file.hasFileExtension ("flac"))
        return OutputFormat::flac;
    if (file.hasFileExtension ("aif;aiff"))
        return OutputFormat::aiff;
    if (file.hasFileExtension ("ogg;oga"))
        return OutputFormat::oggVorbis;
    if (file.hasFileExtension ("opus"))
        return OutputFormat::opus;
    if (file.hasFileExtension ("mp3"))
        return OutputFormat::mp3;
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
        case OutputFormat::oggVorbis:
            return ".ogg";
        case OutputFormat::opus:
            return ".opus";
        case OutputFormat::mp3:
            return ".mp3";
        // The three WAV types share one extension, so the sample type cannot be recovered from the
        // file name.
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
        case OutputFormat::oggVorbis:
            return "Ogg Vorbis";
        case OutputFormat::opus:
            return "Opus";
        case OutputFormat::mp3:
            return "MP3";
    }
    return {};
}

//==============================================================================
namespace
{
    /** A buffered stream on a file descriptor that, unlike juce::FileOutputStream, never
        ignores a failed write or seek: once one fails, the stream stays failed. */
    class DescriptorStream : public juce::OutputStream
    {
    public:
        // Borrows the descriptor and does not close it; WavFile does that.
        explicit DescriptorStream (int fd)
            : descriptor (fd)
        {
            // Reserved once in full: write() flushes before the buffer would outgrow this, so
            // appending does not reallocate.
            buffer.reserve (bufferBytes);
        }

        bool isOk() const noexcept { return ok; }

        /** The size the file has once everything is flushed. */
        juce::int64 getEnd() const noexcept { return juce::jmax (end, position); }

        // Testing ok first means that a failed stream writes nothing more.
        void flush() override { ok = ok && flushBuffer(); }

        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            if (newPosition == position)
                return ok;
            // The buffered bytes belong at the old position, so they must reach the file before
            // the descriptor moves.
            ok = ok && flushBuffer() && ::lseek (descriptor, (off_t) newPosition, SEEK_SET) == (off_t) newPosition;
            if (ok)
                position = newPosition;
            return ok;
        }

        bool write (const void* data, size_t bytes) override
        {
            if (! ok)
                return false;
            // A block at least as large as the buffer goes straight to the file, after whatever is
            // already buffered, to keep the order.
            if (bytes >= bufferBytes)
            {
                ok = flushBuffer() && writeAll (data, bytes);
            }
            else
            {
                // With 60000 bytes held and 10000 arriving, 70000 exceeds 65536: the 60000 are
                // written out and the 10000 start a new buffer.
                if (buffer.size() + bytes > bufferBytes)
                    ok = flushBuffer();
                if (ok)
                    buffer.insert (buffer.end(), static_cast<const char*> (data), static_cast<const char*> (data) + bytes);
            }
            // Counts bytes still in the buffer. It also advances on a call that fails, so it is
            // meaningful only while ok is set.
            position += (juce::int64) bytes;
            // The highest position reached, so going back to fill in the header does not lower the
            // size that getEnd() gives.
            end = juce::jmax (end, position);
            return ok;
        }

    private:
        static constexpr size_t bufferBytes = 1 << 16;

        // write() may take only part of the data, so this loops until all of it is gone. An
        // interrupted call is repeated; a result of 0 counts as failure, which keeps the loop from
        // spinning.
        bool writeAll (const void* data, size_t bytes)
        {
            for (auto* at = static_cast<const char*> (data); bytes > 0;)
            {
                const auto done = ::write (descriptor, at, bytes);
                if (done < 0 && errno == EINTR)
                    continue;
                if (done <= 0)
                    return false;
                at += done;
                bytes -= (size_t) done;
            }
            return true;
        }

        bool flushBuffer()
        {
            const auto written = writeAll (buffer.data(), buffer.size());
            // Cleared after a failure too. The lost bytes are not retried, and the caller records
            // the failure in ok.
            buffer.clear();
            return written;
        }

        int descriptor;
        std::vector<char> buffer;
        juce::int64 position = 0, end = 0;
        bool ok = true;
    };

    /** Opens a file to be written from its start, by the name the file system holds. */
    int openForWriting (const juce::File& file)
    {
        // O_TRUNC empties an existing file at once, so callers check the format before they get
        // here. O_CLOEXEC keeps the descriptor out of programs started later, and O_NOCTTY stops a
        // terminal from becoming the controlling one.
        return ::open (systemPath (file).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    }
} // namespace

/** A WAV file written directly: header, then the samples as they come; the sizes are
    filled in when it closes, as RF64 when they no longer fit in 32 bits. */
class SoundFileWriter::WavFile
{
public:
    // Takes over the descriptor and writes the whole header with zero sizes, noting the offset of
    // each field that close() must fill in. JUCE's writeInt and writeShort are little-endian, as
    // WAV needs.
    WavFile (int fd, bool isFloat, int bytesPerSample, int sampleRate, int channels, juce::uint64 limit)
        : floating (isFloat)
        , frameBytes (bytesPerSample * channels)
        , sizeLimit (limit)
        , descriptor (fd)
        , stream (fd)
    {
        // RIFF, WAVE, the reserve for the 64-bit sizes, the format (with its extension size
        // for a float file, which is no PCM), the fact chunk of a float file, then the data.
        writeTag ("RIFF");
        stream.writeInt (0);
        writeTag ("WAVE");
        // The chunk starts at byte 12 and its contents at byte 20, right after WAVE, where RF64
        // expects its ds64 chunk. Readers of a plain WAV skip it as an unknown chunk.
        writeTag ("JUNK");
        stream.writeInt (reserveBytes);
        reservePosition = stream.getPosition();
        for (int i = 0; i < reserveBytes; ++i)
            stream.writeByte (0);
        writeTag ("fmt ");
        // The 18 bytes are the 16 of a PCM format chunk plus the 2-byte extension size written
        // below. Format code 3 is IEEE float, 1 is PCM.
        stream.writeInt (floating ? 18 : 16);
        stream.writeShort (floating ? 3 : 1);
        stream.writeShort ((short) channels);
        stream.writeInt (sampleRate);
        // Bytes per second: 48000 Hz in float stereo gives 48000 * 8 = 384000. The writer's limits
        // on rate and channels keep the product within an int.
        stream.writeInt (sampleRate * frameBytes);
        stream.writeShort ((short) frameBytes);
        stream.writeShort ((short) (bytesPerSample * 8));
        if (floating)
        {
            stream.writeShort (0);
            writeTag ("fact");
            stream.writeInt (4);
            factPosition = stream.getPosition();
            stream.writeInt (0);
        }
        writeTag ("data");
        dataSizePosition = stream.getPosition();
        stream.writeInt (0);
    }

    // Only releases the descriptor. Without a close() before it, the sizes in the header stay 0.
    ~WavFile() { ::close (descriptor); }

    bool isOpen() const noexcept { return stream.isOk(); }

    bool write (const void* data, size_t bytes)
    {
        // Counts audio bytes only, since the data chunk's size must not include the header or the
        // pad byte.
        dataBytes += bytes;
        return stream.write (data, bytes);
    }

    /** Fills in the sizes; the file's whole size, or -1 when it could not be written whole. */
    juce::int64 close()
    {
        if (! stream.isOk())
            return -1;
        // Three mono 24-bit frames are 9 bytes and get one pad byte. The data size still says 9,
        // while the RIFF size below includes the pad.
        if ((dataBytes & 1) != 0) // chunks are padded to even sizes
            stream.writeByte (0);

        // Must be taken before any seek, while the position is still the end of the file. The 8
        // bytes left out are the RIFF tag and the size field itself.
        const auto riffBytes = (juce::uint64) stream.getPosition() - 8;
        const auto frames = dataBytes / (juce::uint64) frameBytes;
        const auto rf64 = riffBytes > sizeLimit;
        // In an RF64 file each 32-bit size is set to 0xffffffff, which tells readers to take the
        // real value from the ds64 chunk.
        const auto size32 = [rf64] (juce::uint64 size)
        { return rf64 || size > 0xffffffffull ? (int) 0xffffffff : (int) (juce::uint32) size; };

        stream.setPosition (0);
        writeTag (rf64 ? "RF64" : "RIFF");
        stream.writeInt (size32 (riffBytes));
        if (rf64)
        {
            // Goes back 8 bytes to replace the JUNK tag. The chunk's size field between tag and
            // contents is skipped, since it already holds 28.
            stream.setPosition (reservePosition - 8);
            writeTag ("ds64");
            stream.setPosition (reservePosition);
            // Three 8-byte sizes and the 4-byte count after them fill the 28 reserved bytes
            // exactly; more would run into the format chunk.
            stream.writeInt64 ((juce::int64) riffBytes);
            stream.writeInt64 ((juce::int64) dataBytes);
            stream.writeInt64 ((juce::int64) frames);
            stream.writeInt (0); // no table of further sizes
        }
        // 0 means that no fact chunk was written, as in the integer files.
        if (factPosition > 0)
        {
            stream.setPosition (factPosition);
            stream.writeInt (size32 (frames));
        }
        stream.setPosition (dataSizePosition);
        stream.writeInt (size32 (dataBytes));
        // The last header fields are still in the buffer, so only after this flush does isOk()
        // speak for the whole file.
        stream.flush();
        return stream.isOk() ? stream.getEnd() : -1;
    }

private:
    static constexpr int reserveBytes = 28; // what the ds64 chunk holds

    void writeTag (const char* tag) { stream.write (tag, 4); }

    bool floating;
    // One sample for every channel: 6 bytes for 24-bit stereo.
    int frameBytes;
    juce::uint64 sizeLimit, dataBytes = 0;
    int descriptor;
    DescriptorStream stream;
    juce::int64 reservePosition = 0, factPosition = 0, dataSizePosition = 0;
};

// Leaves either a WavFile or a libsndfile handle, or neither and an error text. On both routes the
// format is checked before the file is opened, so a refused rate or channel count does not empty
// an existing file.
SoundFileWriter::SoundFileWriter (const juce::File& file, OutputFormat f, double sampleRate, int channels, juce::uint64 wavSizeLimit)
    : format (f)
    , numChannels (channels)
{
    if (format == OutputFormat::wavFloat || format == OutputFormat::wav24 || format == OutputFormat::wav16)
    {
        // bitsOf() gives 0 for the float WAV, so its width is set here.
        const auto bits = format == OutputFormat::wavFloat ? 32 : bitsOf (format);
        if (channels < 1 || channels > 64 || sampleRate < 1.0 || sampleRate > 768000.0)
        {
            error = describe (format) + " cannot hold " + juce::String (channels) + " channels at " + juce::String (std::lround (sampleRate)) + " Hz";
            return;
        }
        const auto fd = openForWriting (file);
        // errno has to be read before another call can change it.
        if (fd < 0)
        {
            error = systemReason (errno);
            return;
        }
        wav = std::make_unique<WavFile> (fd, format == OutputFormat::wavFloat, bits / 8, (int) std::lround (sampleRate), channels, wavSizeLimit);
        if (! wav->isOpen())
        {
            wav.reset();
            error = "write error (disk full?)";
        }
        return;
    }

    SF_INFO info {};
    info.samplerate = (int) std::lround (sampleRate);
    info.channels = channels;
    info.format = sndfileFormat (format);

    if (! sf_format_check (&info))
    {
        error = describe (format) + " cannot hold " + juce::String (channels) + " channels at " + juce::String (info.samplerate) + " Hz";
        return;
    }

    const auto fd = openForWriting (file);
    if (fd < 0)
    {
        error = systemReason (errno);
        return;
    }
    // libsndfile owns the descriptor from here, and closes it also when it fails.
    handle = sf_open_fd (fd, SFM_WRITE, &info, SF_TRUE);
    // With no handle to ask, libsndfile gives the reason of the last failed open when passed null.
    if (handle == nullptr)
        error = sf_strerror (nullptr);
}

// Finishes the file if nobody has, but drops the result; a caller that needs to know of a failure
// must call close() first. A second close() touches nothing.
SoundFileWriter::~SoundFileWriter()
{
    close();
}

// The buffer must hold at least numSamples frames in each of the numChannels channels given to the
// constructor. The scratch vectors are members, so blocks of equal size reuse their memory.
bool SoundFileWriter::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (! isOpen())
        return false;

    const auto frames = (size_t) numSamples * (size_t) numChannels;
    const auto bits = bitsOf (format);

    if (bits == 0)
    {
        interleavedFloat.resize (frames);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                interleavedFloat[(size_t) (i * numChannels + c)] = buffer.getSample (c, i);
        if (wav != nullptr)
            return wav->write (interleavedFloat.data(), frames * sizeof (float)); // little-endian, as WAV wants
        return sf_writef_float (handle, interleavedFloat.data(), numSamples) == numSamples;
    }

    // Integers are written left-aligned in 32 bits, as libsndfile expects; the scale
    // 2^(bits-1) matches the reader's, so a file read back gives the same values.
    const auto scale = (double) (1 << (bits - 1));
    // 16 for 16-bit samples, 8 for 24-bit ones.
    const auto shift = 32 - bits;
    interleavedInt.resize (frames);
    for (int c = 0; c < numChannels; ++c)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            auto v = (double) buffer.getSample (c, i) * scale;
            // The difference lies between -1 and 1 LSB and averages 0. Values are drawn one
            // channel after the other within a block, so in a multichannel file the dither also
            // depends on how the audio is split into blocks.
            if (bits == 16) // TPDF: the sum of two uniform values, each one LSB wide
                v += (double) dither.nextFloat() - (double) dither.nextFloat();
            // Clipping comes after dither and rounding, so neither can push a sample past the
            // range and wrap it. In 16 bits, -1.0 gives -32768 exactly, while +1.0 gives 32768 and
            // is held at 32767.
            const auto q = juce::jlimit (-scale, scale - 1.0, std::round (v));
            // The product is formed in 64 bits. Its lowest value, -32768 * 65536 = -2147483648,
            // still fits an int.
            interleavedInt[(size_t) (i * numChannels + c)] = (int) ((juce::int64) q * (1 << shift));
        }
    }

    if (wav != nullptr)
    {
        // The top `bits` of each left-aligned sample, little-endian.
        const auto bytes = (size_t) (bits / 8);
        packed.resize (frames * bytes);
        // For 24 bits the shifts are 8, 16 and 24, which skips the empty lowest byte; for 16 bits
        // they are 16 and 24.
        for (size_t k = 0; k < frames; ++k)
            for (size_t b = 0; b < bytes; ++b)
                packed[k * bytes + b] = (juce::uint8) ((juce::uint32) interleavedInt[k] >> (8 * (4 - bytes + b)));
        return wav->write (packed.data(), packed.size());
    }
    return sf_writef_int (handle, interleavedInt.data(), numSamples) == numSamples;
}

// True only for the call that finishes the file. After it both routes are null, so isOpen() is
// false and another close() returns false.
bool SoundFileWriter::close()
{
    if (wav != nullptr)
    {
        writtenSize = wav->close();
        // Destroying the WavFile closes the descriptor, so this comes after the sizes are written.
        wav.reset();
        return writtenSize >= 0;
    }
    if (handle == nullptr)
        return false;

    // libsndfile keeps a write error it met; sf_close reports one met while finishing.
    const auto failedBefore = sf_error (handle) != SF_ERR_NO_ERROR;
    // sf_close() stands first so that it runs even after an earlier error. That error had to be
    // read beforehand, because the handle is gone once it is closed.
    const auto ok = sf_close (handle) == 0 && ! failedBefore;
    handle = nullptr;
    return ok;
}
} // namespace halcyon
