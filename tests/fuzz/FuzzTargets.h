#pragma once

#include <cstddef>
#include <cstdint>

/** What each fuzz target checks for one input; the libFuzzer entry points and the
    regression test that replays the kept seeds both call these. Each returns normally
    when everything that must hold holds, and aborts with a message otherwise. */
namespace halcyon::fuzz
{
/** setStateInformation, then getStateInformation and one processed block. */
void hostState (const std::uint8_t* data, std::size_t size);

/** The bytes as a preset file, loaded through the preset manager. */
void presetFile (const std::uint8_t* data, std::size_t size);

/** The bytes as the favourites file, read by the preset manager. */
void favouritesFile (const std::uint8_t* data, std::size_t size);

/** The bytes as the settings file, read as the window and the update notice read it. */
void settingsFile (const std::uint8_t* data, std::size_t size);

/** Sets up what every target needs once per process: JUCE, and a private home. */
void initialise (char** argv);

/** Lets go of the instance the targets share (for a test process that goes on). */
void shutdown();
} // namespace halcyon::fuzz
