#pragma once

#include <juce_core/juce_core.h>

namespace halcyon
{
/** Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, as a service manager
    may start a tool. Called first thing in main: otherwise the next file opened (JUCE's
    message queue among them) takes that number, and what is printed goes into it. */
void openMissingStandardDescriptors();

/** Prints text on standard output and flushes it; false (remembered for
    checkStandardOutput) when it could not be written. */
bool printToStandardOutput (const juce::String& text);

/** Flushes standard output; fails, naming the cause, when anything printed on it was lost
    (a full disk, a closed pipe). */
juce::Result checkStandardOutput();
} // namespace halcyon
