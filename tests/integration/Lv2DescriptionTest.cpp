// The LV2 bundle's description step, run as the build runs it: it constructs the plug-in
// and its editor, yet must neither ask the network nor write into the builder's home.

#include <gtest/gtest.h>

#include "../update/LocalHttpServer.h"

#include <juce_core/juce_core.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
int runIn (const juce::File& folder, std::vector<std::string> arguments, const std::vector<std::string>& environment)
{
    std::vector<char*> argv, envp;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);
    std::vector<std::string> variables (environment);
    for (auto& variable : variables)
        envp.push_back (variable.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addchdir_np (&actions, folder.getFullPathName().toRawUTF8());
    pid_t child = -1;
    const auto started = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    if (started != 0)
        return -1;
    int status = 0;
    waitpid (child, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}
} // namespace

TEST (Lv2Description, WritesTheBundleFilesWithoutTheNetworkOrTheHome)
{
    const juce::TemporaryFile scratch;
    const auto root = scratch.getFile();
    ASSERT_TRUE (root.createDirectory());
    const auto bundle = root.getChildFile ("bundle.lv2");
    ASSERT_TRUE (juce::File (HALCYON_LV2_BUNDLE).copyDirectoryTo (bundle));
    for (const auto* name : { "manifest.ttl", "dsp.ttl", "ui.ttl" })
        ASSERT_TRUE (bundle.getChildFile (name).deleteFile());

    // An empty home nobody may write to, and an update address that counts the requests.
    const auto home = root.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());
    ASSERT_EQ (chmod (home.getFullPathName().toRawUTF8(), 0555), 0);
    const auto work = root.getChildFile ("build");
    ASSERT_TRUE (work.createDirectory());
    halcyon::test::LocalHttpServer server (halcyon::test::LocalHttpServer::Behaviour::answer, 200, R"({"linux":"9.9.9"})");

    const auto library = bundle.getChildFile ("libKX Halcyon 480 Levelkeeper.so").getFullPathName().toStdString();
    const auto status = runIn (work, { HALCYON_LV2_HELPER, library }, { "HOME=" + home.getFullPathName().toStdString(), "HALCYON_UPDATE_URL=" + server.url().toStdString(), "PATH=/usr/bin:/bin" });

    EXPECT_EQ (status, 0);
    for (const auto* name : { "manifest.ttl", "dsp.ttl", "ui.ttl" })
        EXPECT_GT (bundle.getChildFile (name).getSize(), 0) << name;
    EXPECT_TRUE (bundle.getChildFile ("dsp.ttl").loadFileAsString().contains ("Halcyon"));

    // Give a request in flight time to arrive before counting.
    juce::Thread::sleep (200);
    EXPECT_EQ (server.connectionCount(), 0);
    EXPECT_EQ (home.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (work.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "the private home was left behind";

    chmod (home.getFullPathName().toRawUTF8(), 0755);
}
