// Writes an LV2 bundle's description files (manifest.ttl, dsp.ttl, ui.ttl) at build time,
// through the entry JUCE's LV2 client offers for it: the "turtle_recall" extension of the
// plug-in's descriptor. Making the files constructs the processor and its editor, so the
// plug-in runs here in a private home inside the build folder, removed afterwards, with the
// update check off and no display: a build never asks the network, never writes into the
// builder's home and gives the same files on every machine.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace
{
// The first members of LV2's plug-in descriptor, as lv2/core/lv2.h declares it.
struct Lv2Descriptor
{
    const void* unused[7];
    const void* (*extensionData) (const char* uri);
};

struct TurtleRecall
{
    int (*doRecall) (const char* libraryPath);
};

constexpr const char* turtleRecallUri = "https://lv2-extensions.juce.com/turtle_recall";

/** Points every per-user folder at `home`; returns false when one cannot be made. */
bool usePrivateHome (const std::filesystem::path& home)
{
    const std::pair<const char*, const char*> folders[] = {
        { "HOME", "" }, { "XDG_CONFIG_HOME", "config" }, { "XDG_CACHE_HOME", "cache" }, { "XDG_DATA_HOME", "data" }, { "XDG_STATE_HOME", "state" }, { "XDG_RUNTIME_DIR", "run" }
    };
    for (const auto& [variable, name] : folders)
    {
        const auto folder = home / name;
        std::error_code error;
        std::filesystem::create_directories (folder, error);
        if (error || ::chmod (folder.c_str(), 0700) != 0 || ::setenv (variable, folder.c_str(), 1) != 0)
            return false;
    }
    return true;
}

int writeDescription (const char* library)
{
    auto* handle = ::dlopen (library, RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr)
    {
        std::fprintf (stderr, "lv2-manifest: %s\n", ::dlerror());
        return 1;
    }

    using GetDescriptor = const Lv2Descriptor* (*) (uint32_t);
    const auto getDescriptor = reinterpret_cast<GetDescriptor> (::dlsym (handle, "lv2_descriptor"));
    const auto* descriptor = getDescriptor != nullptr ? getDescriptor (0) : nullptr;
    const auto* recall = descriptor != nullptr && descriptor->extensionData != nullptr
                             ? static_cast<const TurtleRecall*> (descriptor->extensionData (turtleRecallUri))
                             : nullptr;
    if (recall == nullptr || recall->doRecall == nullptr)
    {
        std::fprintf (stderr, "lv2-manifest: %s offers no way to describe itself\n", library);
        return 1;
    }
    return recall->doRecall (library);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: lv2-manifest PLUGIN.so\n");
        return 2;
    }

    std::string pattern = (std::filesystem::current_path() / "lv2-manifest-home-XXXXXX").string();
    if (::mkdtemp (pattern.data()) == nullptr)
    {
        std::perror ("lv2-manifest: cannot make a private home");
        return 1;
    }
    const std::filesystem::path home (pattern);

    auto status = 1;
    if (usePrivateHome (home))
    {
        // An empty address turns the plug-in's update check off.
        ::setenv ("HALCYON_UPDATE_URL", "", 1);
        ::unsetenv ("DISPLAY");
        ::unsetenv ("WAYLAND_DISPLAY");
        status = writeDescription (argv[1]);
    }
    else
    {
        std::fprintf (stderr, "lv2-manifest: cannot make a private home in %s\n", home.c_str());
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return status;
}
