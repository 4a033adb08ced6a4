// Test entry point: a private temporary home for the whole process (see
// PrivateHome.h), the X display prepared for windows, then every test.

#include "PrivateHome.h"
#include "XDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    if (! halcyon::test::ensurePrivateHome (argv))
        return 1;

    testing::InitGoogleTest (&argc, argv);

    // Before JUCE opens any window; tests that need one skip without a display.
    halcyon::connectToDisplay();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    halcyon::test::removePrivateHome();
    return result;
}
