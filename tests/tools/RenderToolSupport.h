#pragma once

// Running halcyon-render as a user would, and writing and reading audio files
// with libsndfile, for the tool's tests.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace halcyon::test
{
struct RunResult
{
    int exitCode = -1;
    juce::String output; // standard output and standard error
};

/** Runs a program to its end (at most a minute), with its output. */
inline RunResult runProgram (const juce::String& program, const juce::StringArray& arguments)
{
    juce::StringArray command { program };
    command.addArray (arguments);

    juce::ChildProcess process;
    RunResult result;
    if (! process.start (command))
        return result;

    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    result.exitCode = (int) process.getExitCode();
    return result;
}

inline RunResult runTool (const juce::StringArray& arguments)
{
    return runProgram (HALCYON_RENDER_TOOL, arguments);
}

/** The tool running in the background, as a user's shell runs it: its output goes to a
    file, and it can be sent a signal. */
class StartedTool
{
public:
    explicit StartedTool (const juce::StringArray& arguments)
    {
        std::vector<std::string> words { HALCYON_RENDER_TOOL };
        for (const auto& a : arguments)
            words.push_back (a.toStdString());
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back (w.data());
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~StartedTool()
    {
        if (pid > 0)
        {
            kill (pid, SIGKILL);
            finish();
        }
    }

    /** Waits (up to 30 s) until the folder holds a file matching the pattern, hidden ones included. */
    bool waitForFileIn (const juce::File& folder, const juce::String& pattern) const
    {
        for (int i = 0; i < 30000 && pid > 0; ++i)
        {
            if (folder.getNumberOfChildFiles (juce::File::findFiles, pattern) > 0)
                return true;
            usleep (1000);
        }
        return false;
    }

    void signal (int number) const { kill (pid, number); }

    RunResult finish()
    {
        RunResult result;
        int status = 0;
        if (pid > 0 && waitpid (pid, &status, 0) == pid)
            result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        pid = -1;
        result.output = log.getFile().loadFileAsString();
        return result;
    }

private:
    juce::TemporaryFile log { ".log" };
    pid_t pid = -1;
};

/** The tool refused with exactly one line holding the message. */
inline void expectRefusal (const RunResult& run, const juce::String& message)
{
    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains (message)) << run.output;
    EXPECT_EQ (run.output.trim().indexOfChar ('\n'), -1) << "one line only:\n"
                                                         << run.output;
}

/** Writes the buffer through libsndfile in the given SF_FORMAT_* combination. */
inline bool writeSound (const juce::File& file, const juce::AudioBuffer<float>& audio, int format, int sampleRate = 48000)
{
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = audio.getNumChannels();
    info.format = format;
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (handle == nullptr)
        return false;

    std::vector<float> interleaved ((size_t) (audio.getNumSamples() * audio.getNumChannels()));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            interleaved[(size_t) (i * audio.getNumChannels() + c)] = audio.getSample (c, i);

    const auto written = sf_writef_float (handle, interleaved.data(), audio.getNumSamples());
    return sf_close (handle) == 0 && written == audio.getNumSamples();
}

/** A file read back whole with libsndfile, and what it holds. */
struct Sound
{
    juce::AudioBuffer<float> audio;
    int format = 0, sampleRate = 0;
};

inline Sound readSound (const juce::File& file)
{
    Sound sound;
    SF_INFO info {};
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (handle == nullptr)
        return sound;

    std::vector<float> interleaved ((size_t) (info.frames * info.channels));
    const auto frames = (int) sf_readf_float (handle, interleaved.data(), info.frames);
    sf_close (handle);

    sound.format = info.format;
    sound.sampleRate = info.samplerate;
    sound.audio.setSize (info.channels, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < info.channels; ++c)
            sound.audio.setSample (c, i, interleaved[(size_t) (i * info.channels + c)]);
    return sound;
}

/** A 1 kHz sine on every channel with its peak at the given level. */
inline juce::AudioBuffer<float> sine (int channels, float peakDb, double seconds, int sampleRate = 48000)
{
    juce::AudioBuffer<float> audio (channels, (int) (seconds * sampleRate));
    const auto gain = juce::Decibels::decibelsToGain (peakDb);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < channels; ++c)
            audio.setSample (c, i, gain * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / sampleRate));
    return audio;
}

/** Drum-like bursts: decaying low tones with a click, different per channel. */
inline juce::AudioBuffer<float> drums (int channels, double seconds, int sampleRate = 48000)
{
    juce::AudioBuffer<float> audio (channels, (int) (seconds * sampleRate));
    juce::Random noise (7);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto t = (float) (i % (sampleRate / 4)) / (float) sampleRate;
        const auto hit = std::exp (-t * 25.0f);
        for (int c = 0; c < channels; ++c)
            audio.setSample (c, i, 0.8f * hit * std::sin (6.2831853f * (60.0f + 20.0f * (float) c) * t) + 0.05f * hit * (noise.nextFloat() - 0.5f));
    }
    return audio;
}

/** The largest difference between two buffers' samples; infinite when their shapes differ. */
inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();

    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

inline float rmsDb (const juce::AudioBuffer<float>& audio)
{
    double sum = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += (double) audio.getSample (c, i) * audio.getSample (c, i);
    return (float) (10.0 * std::log10 (sum / juce::jmax (1, audio.getNumChannels() * audio.getNumSamples())));
}
} // namespace halcyon::test
