#pragma once

// Amends the description JUCE's LV2 client writes (dsp.ttl) where it has no way to say what
// the plug-in is: a finer plug-in class, the parameters' units, a version that hosts read as
// a stable release, and the maintainer's address as a mailto: link. Plain text edits at the
// places JUCE writes; an anchor that is missing is an error, so that a changed JUCE fails the
// build instead of shipping a description that lost an amendment.

#include <string>
#include <utility>
#include <vector>

namespace halcyon::lv2
{
struct Amendment
{
    std::string pluginClass; // e.g. "lv2:CompressorPlugin"
    std::vector<std::pair<std::string, std::string>> units; // parameter ID, units: name ("db", "pc")
};

/** The LV2 minor and micro versions for a release "MAJOR.MINOR.PATCH": minor 2 × (100 × MAJOR
    + MINOR), always even and above zero from 1.0 on (what hosts call stable) and rising with
    every release; micro PATCH. */
std::pair<int, int> lv2VersionOf (const std::string& release);

/** The amended text, or an empty string with the reason in `error`. Amending twice changes
    nothing more. */
std::string amendDescription (const std::string& ttl, const Amendment& amendment, std::string& error);
} // namespace halcyon::lv2
