// The WAV files halcyon-render writes: the standard header of each sample type, and
// RF64 once a file passes where 32-bit sizes end (here set low, so a test file is small).

#include "RenderToolSupport.h"
#include "SoundFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace halcyon::test;

/** The file's bytes from `offset`, as text where they are tags. */
juce::String bytesAt (const juce::MemoryBlock& data, size_t offset, size_t count)
{
    // The range is not checked, so offset plus count must lie within the data.
    return juce::String::fromUTF8 (static_cast<const char*> (data.getData()) + offset, (int) count);
}

juce::uint32 uint32At (const juce::MemoryBlock& data, size_t offset)
{
    // RIFF sizes are stored with the lowest byte first; this reads four bytes that way on any
    // host. The four bytes must lie within the data.
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (data.getData()) + offset);
}

class SoundFileWriterTest : public testing::Test
{
protected:
    juce::File folder = makeScratchFolder ("wav");

    /** Writes the audio in blocks of 100 frames, as the renderer does. */
    juce::File writeWav (const juce::String& name, halcyon::OutputFormat format, const juce::AudioBuffer<float>& audio, juce::uint64 sizeLimit)
    {
        const auto file = folder.getChildFile (name);
        // The rate is fixed at 8000 Hz, so the audio passed in has to be made at that rate. The
        // size limit is where the writer changes from plain WAV to RF64.
        halcyon::SoundFileWriter writer (file, format, 8000.0, audio.getNumChannels(), sizeLimit);
        EXPECT_TRUE (writer.isOpen()) << writer.getError();
        for (int start = 0; start < audio.getNumSamples(); start += 100)
        {
            // The last block may be shorter: 250 frames would go out as 100, 100 and 50.
            const auto count = juce::jmin (100, audio.getNumSamples() - start);
            juce::AudioBuffer<float> block (audio.getNumChannels(), count);
            for (int c = 0; c < audio.getNumChannels(); ++c)
                block.copyFrom (c, 0, audio, c, start, count);
            EXPECT_TRUE (writer.write (block, count));
        }
        // Closing comes before the file is handed back, because the callers read its header and
        // sizes straight away.
        EXPECT_TRUE (writer.close());
        return file;
    }
};

TEST_F (SoundFileWriterTest, EveryWavTypeReadsBackWholeBelowAndAboveTheSizeLimit)
{
    // Even as 16-bit samples this is 4000 x 2 x 2 = 16000 bytes, so each sample type passes the
    // low limit of 1000.
    const auto audio = sine (2, -6.0f, 0.5, 8000); // 4000 frames
    struct Case
    {
        const char* what;
        halcyon::OutputFormat format;
        int sndfileSubtype;
        // Float must come back exactly. A 24-bit step is about 1.2e-7 and a 16-bit step about
        // 3.1e-5, so the integer types may be off by a few steps of rounding.
        float tolerance;
    };
    const Case cases[] = {
        { "float", halcyon::OutputFormat::wavFloat, SF_FORMAT_FLOAT, 0.0f },
        { "24-bit", halcyon::OutputFormat::wav24, SF_FORMAT_PCM_24, 1.0e-6f },
        { "16-bit", halcyon::OutputFormat::wav16, SF_FORMAT_PCM_16, 1.0e-4f },
    };

    for (const auto& c : cases)
    {
        // The first limit is the largest 32-bit size, which these files stay far below; the second
        // is passed early in the audio.
        for (const auto limit : { (juce::uint64) 0xffffffffull, (juce::uint64) 1000 })
        {
            const auto rf64 = limit == 1000;
            SCOPED_TRACE (juce::String (c.what) + (rf64 ? ", past the limit" : ""));
            const auto file = writeWav (juce::String (c.what) + (rf64 ? "-rf64.wav" : ".wav"), c.format, audio, limit);

            const auto sound = readSound (file);
            // libsndfile gives the container and the sample type in one number, so both are
            // checked at once.
            EXPECT_EQ (sound.format, (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | c.sndfileSubtype);
            EXPECT_EQ (sound.sampleRate, 8000);
            // Buffers of different shape differ by infinity, so this also fails when a frame or a
            // channel is missing.
            EXPECT_LE (largestDifference (sound.audio, audio), c.tolerance) << "every frame, in full";

            juce::MemoryBlock data;
            ASSERT_TRUE (file.loadFileAsData (data));
            EXPECT_EQ (bytesAt (data, 0, 4), rf64 ? "RF64" : "RIFF");
            // The RIFF size leaves out the tag and the size field itself, 8 bytes. In RF64 the
            // field is all ones, which tells readers to take the size from the ds64 chunk.
            EXPECT_EQ (uint32At (data, 4), rf64 ? 0xffffffffu : (juce::uint32) data.getSize() - 8);
            // Both kinds have a chunk in this place, so a file can become RF64 by changing its
            // header without moving the audio.
            EXPECT_EQ (bytesAt (data, 12, 4), rf64 ? "ds64" : "JUNK") << "the reserve for 64-bit sizes";
        }
    }
}

TEST_F (SoundFileWriterTest, AFloatWavHasTheExtendedFormatAndAFactChunk)
{
    // 0.1 s at 8000 Hz is 800 mono frames of 4 bytes each, the source of the numbers checked
    // below.
    const auto file = writeWav ("float.wav", halcyon::OutputFormat::wavFloat, sine (1, -6.0f, 0.1, 8000), 0xffffffffull);
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));

    // RIFF, WAVE, JUNK (8 + 28), then fmt with its 18 bytes and fact.
    const size_t fmt = 12 + 8 + 28;
    EXPECT_EQ (bytesAt (data, fmt, 4), "fmt ");
    // The usual 16 bytes plus a 2-byte field for the size of an extension.
    EXPECT_EQ (uint32At (data, fmt + 4), 18u);
    // The format tag fills only the low 16 bits; the channel count follows in the high ones. One
    // channel gives 0x00010003, hence the mask.
    EXPECT_EQ (uint32At (data, fmt + 8) & 0xffff, 3u) << "IEEE float";
    // 8 bytes of chunk header and 18 of content end the fmt chunk at 26. The fact chunk takes 8 +
    // 4 bytes, so its value is at 34 and the data chunk starts at 38.
    EXPECT_EQ (bytesAt (data, fmt + 26, 4), "fact");
    EXPECT_EQ (uint32At (data, fmt + 34), 800u) << "the frame count";
    EXPECT_EQ (bytesAt (data, fmt + 38, 4), "data");
    EXPECT_EQ (uint32At (data, fmt + 42), 800u * 4u);
}
} // namespace
