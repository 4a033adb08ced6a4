// The audio thread never allocates: processBlock and the host's parameter
// automation run under a counter of every heap call this thread makes.

#include "TestSupport.h"
#include "processor/HalcyonC480Processor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>

#include "Sanitizers.h"

#define HALCYON_COUNT_ALLOCATIONS HALCYON_REPLACES_ALLOCATOR

#if HALCYON_COUNT_ALLOCATIONS
// The C library's own entry points, under the names glibc exports for this purpose. Every
// allocation of the process (operator new included: it calls malloc) passes through these
// replacements; only the thread that asked is counted.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace
{
// A plain int with a constant initial value needs no construction on first use. An object built
// lazily could itself allocate and so call malloc from within malloc.
thread_local int heapCalls = -1; // -1: this thread is not being counted

// Runs inside the allocator's entry points, so it must not allocate, log or throw.
inline void noteHeapCall() noexcept
{
    if (heapCalls >= 0)
        ++heapCalls;
}
} // namespace

extern "C"
{
    void* malloc (size_t size)
    {
        noteHeapCall();
        return __libc_malloc (size);
    }
    void* calloc (size_t count, size_t size)
    {
        noteHeapCall();
        return __libc_calloc (count, size);
    }
    // Counts as one call whether the block grows in place or moves, since the inner work goes
    // straight to the C library.
    void* realloc (void* p, size_t size)
    {
        noteHeapCall();
        return __libc_realloc (p, size);
    }
    void free (void* p)
    {
        // Freeing a null pointer does nothing, so it is not counted. Real frees are, because
        // releasing memory is heap work too.
        if (p != nullptr)
            noteHeapCall();
        __libc_free (p);
    }
    void* memalign (size_t alignment, size_t size)
    {
        noteHeapCall();
        return __libc_memalign (alignment, size);
    }
    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteHeapCall();
        return __libc_memalign (alignment, size);
    }
    int posix_memalign (void** out, size_t alignment, size_t size)
    {
        noteHeapCall();
        *out = __libc_memalign (alignment, size);
        // The result is an error code, which is how callers of posix_memalign learn of a failure.
        return *out != nullptr ? 0 : ENOMEM;
    }
}
#endif

namespace
{
/** Counts this thread's heap calls while it lives. */
class HeapCallCounter
{
public:
#if HALCYON_COUNT_ALLOCATIONS
    // Must live on the thread it measures, and only one at a time: the count is a single variable
    // per thread, so a second counter would restart it and switch counting off when it ends.
    HeapCallCounter()
    {
        heapCalls = 0;
    }
    ~HeapCallCounter() { heapCalls = -1; }
    int count() const { return heapCalls; }
#else
    // Lets the tests compile when the replacements are left out. SetUp skips them in that case, so
    // this zero never passes for a result.
    int count() const
    {
        return 0;
    }
#endif
};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

class RealTimeSafetyTest : public testing::Test
{
protected:
    void SetUp() override
    {
#if ! HALCYON_COUNT_ALLOCATIONS
        GTEST_SKIP() << "heap calls are not counted under AddressSanitizer";
#endif
    }

    /** Prepares for the layout and plays a second, so that nothing is left to set up lazily. */
    void prepare (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        // The fixture's one processor goes through every layout in turn, so it is released before
        // its buses change and prepared again afterwards.
        processor.releaseResources();
        // A failed ASSERT leaves only this function; the calling test carries on.
        ASSERT_TRUE (processor.setBusesLayout ({ { in }, { out } }));
        processor.setPlayHead (&head);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        // Wide enough for the larger side: mono to stereo needs 2 channels. This allocates, so
        // prepare() has to run before a counter exists.
        block.setSize (juce::jmax (in.size(), out.size()), blockSize);
        // 48000 / 512 gives 93 whole blocks, just under a second.
        for (int i = 0; i < (int) sampleRate / blockSize; ++i)
            play (blockSize);
    }

    /** One block of drum-like noise at a level that compresses. */
    void play (int numSamples, bool bypassed = false)
    {
        // The envelope restarts every 12000 samples, a quarter of a second, and has fallen to
        // exp(-6), about 0.0025, by then. numSamples must not exceed blockSize, the length of the
        // buffer.
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < numSamples; ++i)
                block.setSample (c, i, 0.8f * (random.nextFloat() * 2.0f - 1.0f) * std::exp (-(float) ((position + i) % 12000) / 2000.0f));
        position += numSamples;

        // Refers to the samples in `block` without copying them, so a shorter block needs no
        // resizing.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), block.getNumChannels(), numSamples);
        if (bypassed)
            processor.processBlockBypassed (view, midi);
        else
            processor.processBlock (view, midi);
    }

    /** What a VST3 host's automation does on the audio thread before a block. */
    static void automate (juce::AudioProcessorParameter* parameter, float normalised)
    {
        // setValue alone does not tell the listeners. The second call does, so whatever they do on
        // the audio thread is counted as well.
        parameter->setValue (normalised);
        parameter->sendValueChangedMessageToListeners (normalised);
    }

    HalcyonC480Processor processor;
    halcyon::test::FakePlayHead head;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    juce::Random random { 480 };
    juce::int64 position = 0;
};

TEST_F (RealTimeSafetyTest, ProcessingNeverTouchesTheHeap)
{
    head.playing = true;

    // A host holds the parameters it automates; looking them up is not the audio thread's work.
    std::vector<juce::AudioProcessorParameter*> controls;
    // MODE is left out because it has a step of its own below.
    for (const auto* id : ParamIDs::all)
        if (juce::String (id) != ParamIDs::mode)
            controls.push_back (processor.getParameterTree().getParameter (id));
    auto* const mode = processor.getParameterTree().getParameter (ParamIDs::mode);

    struct Layout
    {
        const char* name;
        juce::AudioChannelSet in, out;
    };
    const Layout layouts[] = {
        { "stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() },
        { "mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono() },
        { "mono to stereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() },
    };

    // Every oversampling choice (Off, 2x, 4x), and a switch of it between blocks.
    auto& oversampling = *processor.getParameters()[10];
    for (int choice = 0; choice < 3; ++choice)
        for (const auto& layout : layouts)
        {
            SCOPED_TRACE (juce::String (layout.name) + ", oversampling choice " + juce::String (choice));
            // The three choices are 0, 0.5 and 1 as normalised values. The choice is set before
            // prepare(), so that the warm-up already runs with it.
            oversampling.setValue ((float) choice / 2.0f);
            prepare (layout.in, layout.out);

            // The steps are built before any counter starts, so memory that std::function may take
            // for them is not counted.
            const std::pair<const char*, std::function<void()>> steps[] = {
                { "steady blocks", [&]
                  { for (int i = 0; i < 20; ++i) play (blockSize); } },
                { "blocks of every size", [&]
                  { for (int n : { 1, 7, 64, 333, 511, blockSize }) play (n); } },
                { "every control automated every block", [&]
                  {
                      for (int i = 0; i < 10; ++i)
                      {
                          // Every control moves on every block: the first goes 0, 7/9, 4/9 and so
                          // on. As 7 and 10 share no factor, ten blocks take each control through
                          // all ten values, both ends included.
                          for (size_t p = 0; p < controls.size(); ++p)
                              automate (controls[p], (float) ((i * 7 + (int) p) % 10) / 9.0f);
                          play (blockSize);
                      }
                  } },
                { "MODE switched", [&]
                  {
                      for (int i = 0; i < 4; ++i)
                      {
                          automate (mode, (float) (i & 1));
                          play (blockSize);
                      }
                  } },
                { "bypass on and off", [&]
                  {
                      for (int i = 0; i < 6; ++i)
                          play (blockSize, (i & 1) == 0);
                  } },
                { "oversampling switched", [&]
                  {
                      // Visits the other two choices and then returns: from choice 0 it goes 1, 2,
                      // 0. A normal and a bypassed block follow each switch, so both paths meet
                      // the change.
                      for (int i = 0; i < 3; ++i)
                      {
                          oversampling.setValue ((float) ((choice + 1 + i) % 3) / 2.0f);
                          play (blockSize);
                          play (blockSize, true);
                      }
                      oversampling.setValue ((float) choice / 2.0f);
                      play (blockSize);
                  } },
                { "transport stopped and started", [&]
                  {
                      // Stopped, playing, stopped, playing: two starts, so the reset at a
                      // transport start is counted too.
                      for (int i = 0; i < 4; ++i)
                      {
                          head.playing = (i & 1) != 0;
                          play (blockSize);
                      }
                      head.playing = true;
                  } },
            };

            for (const auto& [what, step] : steps)
            {
                // A new counter for each step, so that a failure names the step that caused it.
                HeapCallCounter counter;
                step();
                EXPECT_EQ (counter.count(), 0) << what;
            }
        }
    // The head is declared after the processor and so destroyed before it; detaching it here
    // leaves no dangling pointer.
    processor.setPlayHead (nullptr);
}

// Shows that the zeros above come from a working counter. The four calls are malloc, the malloc
// inside new, the free inside delete, and free.
TEST_F (RealTimeSafetyTest, TheCounterSeesAllocations)
{
    HeapCallCounter counter;
    auto* p = std::malloc (16);
    delete new int (3);
    std::free (p);
    EXPECT_EQ (counter.count(), 4);
}
} // namespace
