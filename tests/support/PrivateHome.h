#pragma once

namespace halcyon::test
{
/** Makes sure this process runs with a private, temporary home. If HALCYON_TEST_HOME is
    not set yet, creates one, points HOME and XDG_CONFIG_HOME at it, turns the update check
    off and re-executes the process, so that even values computed during static
    initialisation (the plug-in's data folder) never see the real home folder. Returns false
    only when that failed. */
bool ensurePrivateHome (char** argv);

/** Deletes the private home; call it last. */
void removePrivateHome();
} // namespace halcyon::test
