#include "presets/KXPresetManager.h"

#include "chrome/KXPlatform.h"
#include "presets/KXPresetFile.h"
#include "processor/TextChecks.h"

#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <filesystem>
#include <string_view>
#include <unistd.h>

namespace
{
const juce::String factoryPathStart { "$FACTORY" };
const juce::Identifier valueProperty { "value" };

/** Equal within a relative float epsilon, or closer than the smallest normal float. */
bool valuesMatch (float a, float b)
{
    const auto difference = std::abs (a - b);

    return difference <= std::numeric_limits<float>::min()
           || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

/** A file for a path string; no file for an empty or relative path, which names no user preset. */
juce::File fileForPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

struct FolderEntry
{
    juce::File file;
    bool isFolder, isRegularFile;
};

/** A folder's entries in file order, each with what it is (links followed): a folder, a
    regular file of a preset's size, or something else (a FIFO, a device, a dangling link,
    a huge file), which no preset is.
    At most `budget` entries are read, and each one read counts against it. */
std::vector<FolderEntry> listFolder (const juce::File& folder, int& budget)
{
    std::vector<FolderEntry> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it (folder.getFullPathName().toStdString(), error), end; ! error && it != end && budget > 0; it.increment (error), --budget)
    {
        std::error_code typeError;
        const auto status = it->status (typeError);
        // A file larger than any preset can be is none either.
        std::error_code sizeError;
        const auto isRegular = ! typeError && std::filesystem::is_regular_file (status);
        const auto fits = isRegular && it->file_size (sizeError) <= halcyon::mostFileBytes && ! sizeError;
        entries.push_back ({ juce::File (juce::String (it->path().string())),
                             ! typeError && std::filesystem::is_directory (status),
                             fits });
    }

    std::sort (entries.begin(), entries.end(), [] (const auto& a, const auto& b)
               { return a.file < b.file; });
    return entries;
}

/** A folder's identity, links followed; nothing when it cannot be read. */
std::optional<std::pair<dev_t, ino_t>> folderIdentity (const juce::File& folder)
{
    struct stat status {};
    if (::stat (folder.getFullPathName().toRawUTF8(), &status) != 0 || ! S_ISDIR (status.st_mode))
        return std::nullopt;
    return std::make_pair (status.st_dev, status.st_ino);
}

/** Whether the start of a preset file already names the preset `name` in its root element,
    read in one go without parsing the document. False whenever it cannot tell. */
bool namesPreset (const juce::File& file, const juce::String& name)
{
    // Names that XML would escape are left to the full check.
    if (name.containsAnyOf ("&<>\"'"))
        return false;

    char head[1024];
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return false;
    struct stat status {};
    const auto read = ::fstat (descriptor, &status) == 0 && S_ISREG (status.st_mode) ? ::read (descriptor, head, sizeof (head)) : -1;
    ::close (descriptor);
    if (read <= 0)
        return false;

    const std::string_view text (head, (size_t) read);
    const auto root = text.find ("<Parameters ");
    const auto rootEnd = text.find ('>', root);
    if (root == std::string_view::npos || rootEnd == std::string_view::npos)
        return false;

    const auto attribute = " presetName=\"" + name.toStdString() + "\"";
    return text.substr (root, rootEnd - root).find (attribute) != std::string_view::npos;
}

juce::String quoted (const juce::String& path)
{
    return "\"" + path + "\"";
}
} // namespace

const juce::String KXPresetManager::extension { ".preset" };
const juce::String KXPresetManager::presetNameProperty { "presetName" };

KXPresetManager::KXPresetManager (juce::AudioProcessorValueTreeState& tree,
                                  juce::Value& presetPath,
                                  juce::File folder,
                                  FailureReporter reporter)
    : parameterTree (tree)
    , userPresetFolder (folder.getChildFile ("Presets").getChildFile ("User"))
    , dataFolder (folder)
    , failureReporter (std::move (reporter))
{
    if (! userPresetFolder.exists() && userPresetFolder.createDirectory().failed())
        report ("Unable to create preset directory",
                "Unable to create preset directory in the following location: " + quoted (userPresetFolder.getFullPathName())
                    + " - please make sure the specified location is valid.");

    refreshPresets (userPresetFolder, presetMenu, 0);
    loadFavouritePresets();

    parameterTree.state.addListener (this);
    currentPresetName.referTo (parameterTree.state.getPropertyAsValue (presetNameProperty, nullptr));
    currentPresetPath.referTo (presetPath);
}

KXPresetManager::~KXPresetManager()
{
    parameterTree.state.removeListener (this);
}

void KXPresetManager::showNativeMessageBox (const juce::String& title, const juce::String& message)
{
    KXPlatform::showMessageBox (title, message);
}

void KXPresetManager::setFailureReporter (FailureReporter newReporter)
{
    failureReporter = std::move (newReporter);
}

void KXPresetManager::report (const juce::String& title, const juce::String& message)
{
    if (failureReporter != nullptr)
        failureReporter (title, message);
}

//==============================================================================
/** What one listing of the user tree has seen: every real folder is listed once, however
    many links lead to it, and the walk stops at a depth and a number of entries that no
    preset collection reaches. */
struct KXPresetManager::FolderWalk
{
    std::set<std::pair<dev_t, ino_t>> visited;
    int entriesLeft = maxFolderEntries;
};

int KXPresetManager::refreshPresets (const juce::File& folder, juce::PopupMenu& menu, int nextIndex)
{
    FolderWalk walk;
    if (const auto identity = folderIdentity (folder))
        walk.visited.insert (*identity);
    return refreshFolder (folder, menu, nextIndex, walk, 0);
}

int KXPresetManager::refreshFolder (const juce::File& folder, juce::PopupMenu& menu, int nextIndex, FolderWalk& walk, int depth)
{
    auto counter = nextIndex;

    if (nextIndex == 0)
    {
        presetMenu.clear();
        userPresetFiles.clear();
        menu.clear();
        counter = 1;
    }

    for (const auto& entry : listFolder (folder, walk.entriesLeft))
    {
        const auto& child = entry.file;
        if (entry.isFolder)
        {
            const auto identity = folderIdentity (child);
            if (depth + 1 > maxFolderDepth || ! identity.has_value() || ! walk.visited.insert (*identity).second)
                continue;

            juce::PopupMenu subMenu;
            counter = refreshFolder (child, subMenu, counter, walk, depth + 1);
            menu.addSubMenu (child.getFileName(), subMenu, true);
        }
        else if (entry.isRegularFile && child.getFileExtension() == extension)
        {
            syncPresetName (child);
            userPresetFiles.add (child);
            menu.addItem (counter + factoryPresets.getNumFactoryPresets(), child.getFileNameWithoutExtension(), true, false);
            ++counter;
        }
    }

    return counter;
}

juce::PopupMenu KXPresetManager::getPresetPopup()
{
    refreshPresets (userPresetFolder, presetMenu, 0);
    return presetMenu;
}

juce::Array<juce::File> KXPresetManager::getAvailablePresets()
{
    return userPresetFiles;
}

juce::Array<juce::File> KXPresetManager::getAllPresetFiles() const
{
    // Listed as the menu lists them, so that links and odd entries are treated alike.
    KXPresetManager lister (*this);
    juce::PopupMenu menu;
    lister.refreshPresets (userPresetFolder, menu, 0);
    return lister.userPresetFiles;
}

//==============================================================================
void KXPresetManager::loadPreset (const juce::File& file)
{
    const auto path = quoted (file.getFullPathName());

    if (! file.existsAsFile() && ! file.exists())
    {
        report ("Unable to load preset",
                "Unable to load the following preset: " + path + " - please make sure the preset file exists on your disk.");
        return;
    }

    auto tree = KXPresetFile::read (file);

    if (! tree.isValid())
    {
        report ("Unable to load preset", "Unable to load the following preset: " + path + " - the file is not a valid preset.");
        return;
    }

    // The path first: whoever hears of the new state while it is installed
    // compares it with the preset it came from.
    currentPresetPath = file.getFullPathName();
    parameterTree.replaceState (tree);
    currentPresetName = file.getFileNameWithoutExtension();
}

void KXPresetManager::loadFactoryPreset (int index)
{
    auto tree = factoryPresets.getFactoryPreset (index);

    if (! tree.isValid())
        return;

    const auto name = tree.getProperty (presetNameProperty).toString();
    currentPresetPath = KXFactoryPresets::makeFactoryPath (name);
    parameterTree.replaceState (tree);
    currentPresetName = name;
}

void KXPresetManager::savePresetAs (const juce::File& file)
{
    if (file == juce::File() || file.exists())
        return;

    // The path first: whoever hears of the new name (the label, and through it the heart)
    // asks about the preset the path names. A failed write is reported, and the file
    // still becomes the current preset, to be saved again.
    currentPresetPath = file.getFullPathName();
    currentPresetName = file.getFileNameWithoutExtension();
    writePreset (file);
    refreshPresets (userPresetFolder, presetMenu, 0);
}

void KXPresetManager::replacePreset (const juce::File& file)
{
    if (! file.existsAsFile())
        return reportSaveFailure (file);

    // The name goes into the file as well, so that it is the preset the file names.
    const auto previousName = currentPresetName.getValue();
    currentPresetName = file.getFileNameWithoutExtension();
    if (writePreset (file))
        loadPreset (file);
    else
        currentPresetName = previousName;
    refreshPresets (userPresetFolder, presetMenu, 0);
}

void KXPresetManager::savePreset()
{
    const auto path = currentPresetPath.toString();

    if (isFactory (path))
        return;

    const auto file = fileForPath (path);

    if (! file.existsAsFile())
        return;

    writePreset (file);
    refreshPresets (userPresetFolder, presetMenu, 0);
}

bool KXPresetManager::writePreset (const juce::File& file)
{
    auto state = parameterTree.copyState();

    // A parameter the loaded preset lacked gets its child without a value until the parameter
    // next changes; the file records the value it has now, and never a non-finite one.
    KXPresetFile::completeValues (state, parameterTree);

    if (auto xml = state.createXml(); xml == nullptr || ! KXPresetFile::write (*xml, file))
    {
        reportSaveFailure (file);
        return false;
    }
    return true;
}

void KXPresetManager::reportSaveFailure (const juce::File& file)
{
    report ("Unable to save preset",
            "Unable to save the following preset: " + quoted (file.getFullPathName()) + " - please make sure the specified location is valid.");
}

bool KXPresetManager::deletePreset (const juce::File& file)
{
    return file.existsAsFile() && file.deleteFile();
}

//==============================================================================
juce::ValueTree KXPresetManager::readStoredPreset (const juce::String& path)
{
    if (isFactory (path))
        return factoryPresets.getFactoryPreset (factoryPresets.getFactoryIndex (path));

    const auto file = fileForPath (path);
    return file.existsAsFile() ? KXPresetFile::read (file) : juce::ValueTree();
}

bool KXPresetManager::isPresetSaved()
{
    const auto stored = readStoredPreset (currentPresetPath.toString());

    if (! stored.isValid())
        return false;

    const auto& live = parameterTree.state;
    auto allEqual = true;

    // Children are matched by position; only the stored preset's children count.
    for (int i = 0; i < stored.getNumChildren(); ++i)
        allEqual = valuesMatch (live.getChild (i).getProperty (valueProperty), stored.getChild (i).getProperty (valueProperty)) && allEqual;

    return allEqual;
}

//==============================================================================
void KXPresetManager::loadNextPreset()
{
    stepPreset (1);
}

void KXPresetManager::loadPreviousPreset()
{
    stepPreset (-1);
}

void KXPresetManager::stepPreset (int direction)
{
    // One ring: the factory presets in table order, then the user files in menu order.
    const auto numFactory = factoryPresets.getNumFactoryPresets();
    const auto ringSize = numFactory + userPresetFiles.size();

    if (ringSize == 0)
        return;

    const auto path = currentPresetPath.toString();
    const auto last = ringSize - 1;
    auto target = direction > 0 ? 0 : last;

    if (path.isNotEmpty())
    {
        const auto userIndex = userPresetFiles.indexOf (fileForPath (path));
        const auto position = isFactory (path) ? factoryPresets.getFactoryIndex (path)
                              : userIndex >= 0 ? numFactory + userIndex
                                               : -1;

        if (position >= 0)
            target = (position + direction + ringSize) % ringSize;
        else if (direction > 0 && ! userPresetFiles.isEmpty()) // a file from elsewhere: on to the user files
            target = numFactory;
    }

    if (target < numFactory)
        loadFactoryPreset (target);
    else
        loadPreset (userPresetFiles[target - numFactory]);
}

//==============================================================================
juce::File KXPresetManager::getCurrentPreset() const
{
    return fileForPath (currentPresetPath.toString()); // a factory path names no file
}

juce::String KXPresetManager::getCurrentPresetName()
{
    const auto name = currentPresetName.getValue();
    return name.isVoid() ? juce::String() : name.toString();
}

bool KXPresetManager::isFactory()
{
    return currentPresetPath.toString().startsWith (factoryPathStart);
}

bool KXPresetManager::isFactory (const juce::String& path)
{
    return factoryPresets.isFactoryLoaded (path) && path.startsWith (factoryPathStart);
}

void KXPresetManager::syncPresetName (juce::File file)
{
    // The usual case, a file that already carries its name, costs one short read.
    if (namesPreset (file, file.getFileNameWithoutExtension()))
        return;

    auto xml = KXPresetFile::readXml (file);

    if (xml == nullptr)
        return;

    const auto name = file.getFileNameWithoutExtension();

    if (xml->getStringAttribute (presetNameProperty) == name)
        return;

    xml->setAttribute (presetNameProperty, name);
    KXPresetFile::write (*xml, file);
}

void KXPresetManager::addValueListener (juce::Value::Listener& listener)
{
    currentPresetName.addListener (&listener);
}

void KXPresetManager::removeValueListener (juce::Value::Listener& listener)
{
    currentPresetName.removeListener (&listener);
}

void KXPresetManager::addValueTreeListener (juce::ValueTree::Listener& listener)
{
    parameterTree.state.addListener (&listener);
}

void KXPresetManager::removeValueTreeListener (juce::ValueTree::Listener& listener)
{
    parameterTree.state.removeListener (&listener);
}

void KXPresetManager::valueTreeRedirected (juce::ValueTree& tree)
{
    currentPresetName.referTo (tree.getPropertyAsValue (presetNameProperty, nullptr));
}

//==============================================================================
int KXPresetManager::FavouritePresetsSorter::compareElements (juce::String first, juce::String second)
{
    const auto folder = juce::File::getCurrentWorkingDirectory();
    const auto firstFile = folder.getChildFile (first);
    const auto secondFile = folder.getChildFile (second);

    if (const auto byName = firstFile.getFileNameWithoutExtension().compareNatural (secondFile.getFileNameWithoutExtension(), false); byName != 0)
        return byName;

    return firstFile.getFullPathName().compare (secondFile.getFullPathName());
}

juce::File KXPresetManager::getFavouritesFile() const
{
    return dataFolder.getChildFile ("FavouritePresets.kx");
}

void KXPresetManager::loadFavouritePresets()
{
    const auto file = getFavouritesFile();

    if (! file.existsAsFile())
        return;

    favouritePresets.clear();
    const auto text = halcyon::readValidText (file);
    const auto parsed = halcyon::jsonNestsDeeperThan (text, halcyon::deepestNesting) ? juce::var() : juce::JSON::parse (text);

    if (! parsed.isArray())
        return;

    FavouritePresetsSorter sorter;
    auto anyDropped = false;

    for (const auto& element : *parsed.getArray())
    {
        if (! element.isString())
            continue;

        const auto entry = element.toString();

        if (isFactory (entry) || userPresetFolder.getChildFile (entry).existsAsFile())
            favouritePresets.strings.addSorted (sorter, entry);
        else
            anyDropped = true;
    }

    if (anyDropped)
        saveFavouritePresets();
}

void KXPresetManager::saveFavouritePresets()
{
    const auto file = getFavouritesFile();

    if (! file.exists())
        file.create();

    file.replaceWithText (juce::JSON::toString (juce::var (favouritePresets), false, 15), false, false, "\r\n");
}

juce::StringArray KXPresetManager::getFavouritePresets()
{
    loadFavouritePresets();
    return favouritePresets;
}

juce::String KXPresetManager::getCurrentFavouriteEntry()
{
    const auto path = currentPresetPath.toString();
    return isFactory (path) ? path : fileForPath (path).getFullPathName();
}

void KXPresetManager::addFavourite()
{
    const auto entry = getCurrentFavouriteEntry();

    if (entry.isEmpty())
        return;

    favouritePresets.add (entry);
    saveFavouritePresets();
}

void KXPresetManager::removeFavourite()
{
    const auto index = favouritePresets.indexOf (getCurrentFavouriteEntry());

    if (index >= 0)
        favouritePresets.remove (index);

    saveFavouritePresets();
}

bool KXPresetManager::isFavouritePreset()
{
    const auto entry = getCurrentFavouriteEntry();
    return entry.isNotEmpty() && favouritePresets.contains (entry);
}

void KXPresetManager::loadNextFavourite()
{
    stepFavourite (1);
}

void KXPresetManager::loadPrevFavourite()
{
    stepFavourite (-1);
}

void KXPresetManager::stepFavourite (int direction)
{
    const auto entry = getCurrentFavouriteEntry();
    const auto index = entry.isEmpty() ? -1 : favouritePresets.indexOf (entry);

    if (index < 0)
        return;

    const auto size = favouritePresets.size();
    const auto target = favouritePresets[(index + direction + size) % size];

    if (isFactory (target))
        loadFactoryPreset (factoryPresets.getFactoryIndex (target));
    else
        loadPreset (userPresetFolder.getChildFile (target));
}
