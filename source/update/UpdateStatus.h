#pragma once

#include <juce_core/juce_core.h>

/** What the update check found. The status value holds these numbers as plain integers, the
    form every reader of it (and the tests that set it) use; a void value reads as `noAnswer`. */
enum class UpdateStatus : int
{
    noAnswer = 0, // a check runs, or it failed
    upToDate = 1, // the published version is this one
    newerVersion = 2 // the published version differs
};

inline UpdateStatus updateStatusOf (const juce::var& value)
{
    const auto number = (int) value;
    return number == (int) UpdateStatus::upToDate || number == (int) UpdateStatus::newerVersion ? (UpdateStatus) number
                                                                                                : UpdateStatus::noAnswer;
}

inline juce::var toVar (UpdateStatus status) { return (int) status; }
