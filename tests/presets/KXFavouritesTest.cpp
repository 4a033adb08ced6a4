/*
 * Checks the preset manager's favourites through the list it returns and the bytes of its file.
 * Entries are full paths for user presets and factory paths for factory ones. Adding, removing and
 * stepping act on the preset named by the shared path value, so tests load a preset or set that
 * value first. Reading the list picks up what others left in the file, drops entries that lead
 * nowhere, sorts the rest and writes the result back. That is how a second instance on the same
 * data folder sees a change.
 */
#include "PresetTestSupport.h"

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace halcyon::test
{
class KXFavouritesTest : public PresetManagerFixture
{
protected:
    juce::File favouritesFile() const { return dataFolder.getChildFile ("FavouritePresets.kx"); }

    juce::File userPreset (const juce::String& name)
    {
        return writeUserFile (name + ".preset", "<Parameters presetName=\"" + name + "\"/>");
    }

    /** The favourites file as this system writes it, one entry a line. */
    static juce::String favouritesText (const juce::StringArray& entries)
    {
        if (entries.isEmpty())
            return "[]";

        juce::StringArray lines;

        // Entries go in unescaped, so this suits only paths without quotes or backslashes.
        for (const auto& entry : entries)
            lines.add ("  \"" + entry + "\"");

        return "[\r\n" + lines.joinIntoString (",\r\n") + "\r\n]";
    }

    void writeFavourites (const juce::String& json) { favouritesFile().replaceWithText (json); }
};

// Walks one preset through the whole cycle: asking for the list creates no file, adding writes it,
// and removing the last entry leaves an empty array rather than deleting the file.
TEST_F (KXFavouritesTest, AddThenRemoveRewritesTheFile)
{
    EXPECT_TRUE (manager->getFavouritePresets().isEmpty());
    EXPECT_FALSE (favouritesFile().exists());

    const auto mine = userPreset ("Mine");
    manager->loadPreset (mine);
    EXPECT_FALSE (manager->isFavouritePreset());

    manager->addFavourite();
    EXPECT_TRUE (manager->isFavouritePreset());
    EXPECT_EQ (readBytes (favouritesFile()), favouritesText ({ mine.getFullPathName() }));

    manager->removeFavourite();
    EXPECT_FALSE (manager->isFavouritePreset());
    EXPECT_EQ (readBytes (favouritesFile()), "[]");
}

TEST_F (KXFavouritesTest, NothingCurrentAddsNothing)
{
    manager->addFavourite();
    EXPECT_TRUE (manager->getFavouritePresets().isEmpty());
    EXPECT_FALSE (manager->isFavouritePreset());
    EXPECT_FALSE (favouritesFile().exists());
}

TEST_F (KXFavouritesTest, LoadingSortsAndDropsVanishedEntries)
{
    // Names in natural order, case-insensitive; equal names by full path ("$" before letters).
    const struct RestoreWorkingDirectory
    {
        juce::File previous = juce::File::getCurrentWorkingDirectory();
        // Runs on each way out, including a failed ASSERT, so later tests don't inherit the data
        // folder as working directory.
        ~RestoreWorkingDirectory() { previous.setAsCurrentWorkingDirectory(); }
    } restoreWorkingDirectory;
    ASSERT_TRUE (dataFolder.setAsCurrentWorkingDirectory());
    const auto take10 = userPreset ("Take 10");
    const auto take2 = userPreset ("take 2");
    const auto userDefault = userPreset ("Default");
    const auto vanished = userFolder().getChildFile ("Vanished.preset");

    // Of these seven, three must go: the file that was not created, the number, and the factory
    // name that doesn't exist.
    writeFavourites (juce::JSON::toString (juce::Array<juce::var> { take10.getFullPathName(),
                                                                    vanished.getFullPathName(),
                                                                    42,
                                                                    userDefault.getFullPathName(),
                                                                    factoryPath ("Default"),
                                                                    factoryPath ("No Longer Shipped"),
                                                                    take2.getFullPathName() }));

    // Ignoring case, take 2 precedes Take 10 because 2 is less than 10 as a number; by plain
    // characters the 1 would come first.
    const juce::StringArray expected { factoryPath ("Default"), userDefault.getFullPathName(), take2.getFullPathName(), take10.getFullPathName() };
    EXPECT_EQ (manager->getFavouritePresets(), expected);
    EXPECT_EQ (readBytes (favouritesFile()), favouritesText (expected));

    // A new favourite goes to the end until the list is read again.
    manager->loadFactoryPreset (1);
    manager->addFavourite();
    auto appended = expected;
    appended.add (factoryPath ("808 & Heartbreak"));
    EXPECT_EQ (readBytes (favouritesFile()), favouritesText (appended));
    // 808 starts with a digit and sorts before the letters, so the entry at index 4 moves to the
    // front on reading.
    appended.move (4, 0);
    EXPECT_EQ (manager->getFavouritePresets(), appended);

    // A favourite whose file goes away is dropped at the next load, from the file too.
    ASSERT_TRUE (take2.deleteFile());
    appended.removeString (take2.getFullPathName());
    // This read does the dropping, so it has to come before the check of the file's bytes.
    EXPECT_EQ (manager->getFavouritePresets(), appended);
    EXPECT_EQ (readBytes (favouritesFile()), favouritesText (appended));
}

TEST_F (KXFavouritesTest, TwoInstancesHeartingDifferentPresetsKeepBoth)
{
    const auto a = userPreset ("A"), b = userPreset ("B");
    PresetTestProcessor otherProcessor;
    KXPresetManager other (otherProcessor.parameterTree, otherProcessor.presetPathValue, dataFolder, {});
    EXPECT_TRUE (other.getFavouritePresets().isEmpty()); // both have read the empty list

    manager->loadPreset (a);
    other.loadPreset (b);
    manager->addFavourite();
    // This instance last read an empty list; unless it reads the file again before adding, its
    // write would lose A.
    other.addFavourite();
    EXPECT_EQ (manager->getFavouritePresets(), juce::StringArray (a.getFullPathName(), b.getFullPathName()));

    manager->loadPreset (b);
    manager->removeFavourite();
    EXPECT_EQ (other.getFavouritePresets(), juce::StringArray (a.getFullPathName()));
}

TEST_F (KXFavouritesTest, AWriteThatCannotFinishKeepsTheOldFileAndSaysSo)
{
    const auto a = userPreset ("A"), b = userPreset ("B");
    manager->loadPreset (a);
    manager->addFavourite();
    const auto before = readBytes (favouritesFile());

    // A full disk, for root too: no file may grow past one byte.
    struct FileSizeLimit
    {
        FileSizeLimit()
        {
            // Passing the limit raises SIGXFSZ, which ends the process by default. Ignored, the
            // write fails with an error instead, which is the case to test.
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            ::getrlimit (RLIMIT_FSIZE, &previous);
            rlimit small = previous;
            // Only the soft limit drops; the hard one stays, so the destructor may raise it again
            // without privileges.
            small.rlim_cur = 1;
            ::setrlimit (RLIMIT_FSIZE, &small);
        }
        // Undoes the two steps in reverse, so the low limit is not in force while the signal could
        // still kill the process.
        ~FileSizeLimit()
        {
            ::setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
        }
        rlimit previous {};
        void (*previousHandler) (int) = nullptr;
    };

    struct Change
    {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = { { "adding", [&]
                                 { manager->loadPreset (b); manager->addFavourite(); } },
                               { "removing", [&]
                                 { manager->loadPreset (a); manager->removeFavourite(); } } };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        reports.clear();
        {
            // Lives only for the change; the limit covers the whole process, so the checks below
            // run without it.
            const FileSizeLimit full;
            change.make();
        }
        EXPECT_EQ (readBytes (favouritesFile()), before);
        ASSERT_EQ (reports.size(), 1u);
        EXPECT_EQ (reports[0].title, "Unable to save favourites");
        EXPECT_TRUE (reports[0].message.contains (favouritesFile().getFullPathName())) << reports[0].message;
        // After the failed add the current preset is B and no favourite; after the failed removal
        // it is A and still one.
        EXPECT_EQ (manager->isFavouritePreset(), manager->getCurrentPreset() == a) << "the heart shows what the file keeps";
    }
    EXPECT_TRUE (dataFolder.findChildFiles (juce::File::findFiles, false, ".*").isEmpty()) << "no temporary file left";
}

TEST_F (KXFavouritesTest, NotAnArrayEmptiesTheList)
{
    const auto mine = userPreset ("Mine");
    // Read as a valid list first, so the empty result below shows that the old entry was dropped
    // and not that none was loaded.
    writeFavourites (favouritesText ({ mine.getFullPathName() }));
    EXPECT_EQ (manager->getFavouritePresets().size(), 1);

    writeFavourites ("{ \"not\": \"a list\" }");
    EXPECT_TRUE (manager->getFavouritePresets().isEmpty());
}

TEST_F (KXFavouritesTest, SteppingWrapsAroundTheFavourites)
{
    const auto take2 = userPreset ("Take 2");
    const auto take10 = userPreset ("Take 10");
    writeFavourites (favouritesText ({ take10.getFullPathName(), factoryPath ("Jedi Master"), take2.getFullPathName() }));
    manager->getFavouritePresets(); // Jedi Master, Take 2, Take 10

    struct Step
    {
        juce::String from;
        bool next;
        juce::String to;
    };

    for (const auto& step : { Step { take10.getFullPathName(), true, factoryPath ("Jedi Master") },
                              Step { factoryPath ("Jedi Master"), true, take2.getFullPathName() },
                              Step { factoryPath ("Jedi Master"), false, take10.getFullPathName() },
                              Step { take10.getFullPathName(), false, take2.getFullPathName() },
                              // Not a favourite, or nothing current: no step.
                              Step { factoryPath ("Default"), true, factoryPath ("Default") },
                              Step { factoryPath ("Default"), false, factoryPath ("Default") },
                              Step { "", true, "" } })
    {
        SCOPED_TRACE (step.from + (step.next ? " next" : " previous"));
        // Sets the path without loading, so each step starts from its own preset and not from
        // where the last one ended.
        processor.presetPathValue = step.from;

        if (step.next)
            manager->loadNextFavourite();
        else
            manager->loadPrevFavourite();

        EXPECT_EQ (currentPath(), step.to);
    }

    EXPECT_TRUE (reports.empty());
}
} // namespace halcyon::test
