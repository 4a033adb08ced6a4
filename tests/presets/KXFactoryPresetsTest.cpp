/*
 * Checks the presets embedded in BinaryData against one fixed table of names, versions and value
 * texts. Each row runs through three parameterised tests: lookup by index, path and menu, then the
 * parsed tree, then the parameters after a load through the manager. The last two share
 * expectedValues, so an edit to a row changes what both expect. The plain tests after them work
 * without the table: they check raw bytes, menu sizes and the answers for paths and indices that
 * match nothing. Row position, index and menu ID are tied together, so inserting a preset in the
 * middle shifts everything behind it.
 */
#include "PresetTestSupport.h"

#include <BinaryData.h>

namespace halcyon::test
{
namespace
{
    // Values are kept as text because the tree test compares them character by character; a float
    // member would lose the exact spelling. The layout member is an index into childLayouts and
    // must be 1, 2 or 3.
    struct FactoryRow
    {
        int index;
        const char* name;
        const char* version;
        const char *input, *output, *slope, *release, *hpf, *mix, *pad, *mode;
        int layout;
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // FactoryRow. Without it a failing row would be printed as raw bytes.
    inline void PrintTo (const FactoryRow& row, std::ostream* out) { *out << row.index << " \"" << row.name << "\""; }

    // The long decimals are floats widened to double, e.g. -27.3f becomes -27.29999923706055.
    // Shortening one to "-27.3" would still pass the load test with its tolerance but fail the
    // text comparison. Indices 0 to 14, 15 to 23 and 24 to 33 form the groups that the menu checks
    // rely on.
    const FactoryRow factoryRows[] = {
        { 0, "Default", "1.0.1", "-25.0", "-25.0", "2.0", "5.0", "0.0", "100.0", "0.0", "0.0", 1 },
        { 1, "808 & Heartbreak", "0.0.13", "-27.29999923706055", "-25.0", "0.0", "0.0", "0.0", "40.0", "0.0", "1.0", 2 },
        { 2, "Chimichurraizer", "0.0.10", "-19.0", "-39.70000076293945", "4.880000114440918", "6.989999771118164", "63.0", "13.0", "2.0", "0.0", 2 },
        { 3, "Clean Pickin", "0.0.10", "-17.89999961853027", "-34.0", "6.059999942779541", "3.259999990463257", "0.0", "100.0", "0.0", "0.0", 2 },
        { 4, "Crack the Whip", "0.0.12", "-20.10000038146973", "-40.40000152587891", "5.019999980926514", "4.049999713897705", "0.0", "100.0", "1.0", "0.0", 2 },
        { 5, "Drum Destroyer", "0.0.12", "-34.29999923706055", "-34.20000076293945", "1.779999971389771", "1.939999938011169", "100.0", "100.0", "2.0", "1.0", 2 },
        { 6, "Jedi Master", "0.0.10", "-34.70000076293945", "-21.69999885559082", "10.0", "0.0", "0.0", "100.0", "0.0", "0.0", 2 },
        { 7, "Kissing the Heads", "0.0.10", "-15.29999923706055", "-47.0", "8.989999771118164", "1.939999938011169", "0.0", "100.0", "1.0", "1.0", 2 },
        { 8, "Mono Abuse", "0.0.12", "-6.099998474121094", "-31.69999885559082", "0.7599999904632568", "0.7400000095367432", "0.0", "100.0", "0.0", "1.0", 2 },
        { 9, "Negan & Lucille", "0.0.10", "-15.29999923706055", "-46.59999847412109", "9.859999656677246", "0.0", "100.0", "100.0", "1.0", "1.0", 2 },
        { 10, "Smashin the Pipes", "0.0.12", "-12.79999923706055", "-27.39999961853027", "0.0", "1.990000009536743", "0.0", "100.0", "0.0", "1.0", 2 },
        { 11, "The Boot", "0.0.10", "-15.29999923706055", "-47.0", "8.989999771118164", "1.939999938011169", "0.0", "100.0", "1.0", "1.0", 2 },
        { 12, "The Gritty", "0.0.10", "-31.19999885559082", "-28.39999961853027", "0.6699999570846558", "5.920000076293945", "0.0", "100.0", "1.0", "1.0", 2 },
        { 13, "Thicken the Ivories", "0.0.12", "-19.39999961853027", "-30.5", "6.019999980926514", "7.909999847412109", "0.0", "100.0", "0.0", "1.0", 2 },
        { 14, "Wounded Moose", "0.0.12", "-31.0", "-30.0", "1.379999995231628", "4.059999942779541", "0.0", "100.0", "1.0", "1.0", 2 },
        { 15, "Brindle Acoustic Energy_start", "0.0.3", "-29.0", "-34.20000076293945", "6.659999847412109", "6.679999828338623", "0.0", "83.0", "1.0", "1.0", 3 },
        { 16, "Brindle Body_start", "0.0.3", "-28.60000038146973", "-31.60000038146973", "2.0", "2.990000009536743", "0.0", "100.0", "2.0", "0.0", 3 },
        { 17, "Brindle Body02_start", "0.0.3", "-37.90000152587891", "-37.70000076293945", "7.759999752044678", "3.049999952316284", "0.0", "100.0", "2.0", "1.0", 3 },
        { 18, "Brindle Bone_start", "0.0.3", "-24.60000038146973", "-44.5", "5.21999979019165", "0.4399999976158142", "100.0", "100.0", "2.0", "1.0", 3 },
        { 19, "Brindle Crunchy Smooth_start", "0.0.3", "0.0", "-46.59999847412109", "1.230000019073486", "0.3899999856948853", "100.0", "100.0", "2.0", "1.0", 3 },
        { 20, "Brindle Hash_start", "0.0.3", "-36.90000152587891", "-31.19999885559082", "2.879999876022339", "0.85999995470047", "100.0", "100.0", "2.0", "1.0", 3 },
        { 21, "Brindle LV Chest_start", "0.0.3", "-15.09999847412109", "-34.20000076293945", "2.769999980926514", "1.159999966621399", "0.0", "51.0", "1.0", "1.0", 3 },
        { 22, "Brindle Piano Jelly_start", "0.0.3", "-12.79999923706055", "-42.09999847412109", "5.920000076293945", "2.119999885559082", "100.0", "37.0", "1.0", "1.0", 3 },
        { 23, "Brindle Piano Mousse_start", "0.0.3", "-27.79999923706055", "-34.70000076293945", "0.0", "1.679999947547913", "100.0", "72.0", "1.0", "1.0", 3 },
        { 24, "808 long sustain", "0.0.12", "-36.0", "-28.19999885559082", "8.809999465942383", "0.7099999785423279", "0.0", "65.0", "1.0", "0.0", 2 },
        { 25, "808 medium sustain", "0.0.12", "-36.0", "-28.19999885559082", "8.179999351501465", "6.139999866485596", "0.0", "65.0", "1.0", "0.0", 2 },
        { 26, "Aggressive EDM synth", "0.0.12", "-20.89999961853027", "-36.40000152587891", "7.789999961853027", "6.529999732971191", "33.0", "100.0", "1.0", "0.0", 2 },
        { 27, "Guitar bounce", "0.0.12", "-32.79999923706055", "-21.69999885559082", "4.769999980926514", "6.769999980926514", "0.0", "100.0", "0.0", "0.0", 2 },
        { 28, "Hip hop vox comp", "0.0.12", "-21.0", "-34.79999923706055", "2.0", "2.779999971389771", "0.0", "49.0", "0.0", "0.0", 2 },
        { 29, "Huge ballad snare", "0.0.12", "-28.10000038146973", "-25.0", "6.079999923706055", "7.0", "36.0", "100.0", "0.0", "0.0", 2 },
        { 30, "Mix Bus Punchy", "0.0.12", "-29.39999961853027", "-26.29999923706055", "8.059999465942383", "6.799999713897705", "62.0", "70.0", "0.0", "0.0", 2 },
        { 31, "Old School Drum Loop", "0.0.12", "-15.79999923706055", "-35.59999847412109", "7.429999828338623", "9.300000190734863", "0.0", "100.0", "0.0", "1.0", 2 },
        { 32, "Pumping synth Tron", "0.0.12", "-21.60000038146973", "-30.10000038146973", "5.389999866485596", "6.87999963760376", "90.0", "100.0", "0.0", "0.0", 2 },
        { 33, "Rim Clap Limited & wide", "0.0.12", "-11.09999942779541", "-28.69999885559082", "7.559999942779541", "8.989999771118164", "88.0", "100.0", "1.0", "0.0", 2 },
    };

    // Entry 0 is an empty filler so that row.layout can be used directly as the index. Order
    // counts, since children are compared position by position: layout 3 has MODE last, not in
    // alphabetical place. Layout 1 has ten IDs, layout 2 drops OUTTRIM and has nine, layout 3
    // drops OUTTRIM but adds BYPASS and has ten.
    const juce::StringArray childLayouts[] = {
        {},
        { "HPF", "INPUT", "METER", "MIX", "MODE", "OUTPUT", "OUTTRIM", "PAD", "RELEASE", "SLOPE" },
        { "HPF", "INPUT", "METER", "MIX", "MODE", "OUTPUT", "PAD", "RELEASE", "SLOPE" },
        { "BYPASS", "HPF", "INPUT", "METER", "MIX", "OUTPUT", "PAD", "RELEASE", "SLOPE", "MODE" },
    };

    /** The value text every PARAM of the row should carry. */
    juce::StringPairArray expectedValues (const FactoryRow& row)
    {
        juce::StringPairArray values;
        values.set ("INPUT", row.input);
        values.set ("OUTPUT", row.output);
        values.set ("SLOPE", row.slope);
        values.set ("RELEASE", row.release);
        values.set ("HPF", row.hpf);
        values.set ("MIX", row.mix);
        values.set ("PAD", row.pad);
        values.set ("MODE", row.mode);
        // These three are the same for every preset and are set even when the row's layout lacks
        // the ID. The load test needs that: a parameter the preset doesn't mention is still
        // expected to end at 0.0. An ID left out here would read as empty text.
        values.set ("METER", "0.0");
        values.set ("OUTTRIM", "0.0");
        values.set ("BYPASS", "0.0");
        return values;
    }

    /** Finds the text of the item with the given ID anywhere in the menu. */
    juce::String findItemText (const juce::PopupMenu& menu, int itemID)
    {
        // The flag true makes the iterator descend into submenus. The first match ends the search,
        // and an ID that isn't found gives an empty string, which equals no preset name.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID == itemID)
                return it.getItem().text;

        return {};
    }

    juce::StringArray topLevelNames (const juce::PopupMenu& menu)
    {
        juce::StringArray names;

        // Without the recursive flag the iterator stays on the top level, so a submenu adds its
        // own title but not its contents.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            names.add (it.getItem().text);

        return names;
    }
} // namespace

//==============================================================================
class FactoryPresetTable : public PresetManagerFixture
    , public ::testing::WithParamInterface<FactoryRow>
{
protected:
    // Queried directly by the lookup and text tests, whereas the load test goes through the
    // fixture's manager.
    KXFactoryPresets factory;
};

// Goes from name to path and back to name and index, then looks for the preset in the menus. Row
// 15, for example, has menu ID 16 and must turn up in the first talent submenu and nowhere else.
TEST_P (FactoryPresetTable, NameMenuAndPathRoundTrip)
{
    const auto& row = GetParam();
    const auto path = factoryPath (row.name);

    EXPECT_EQ (factory.getFactoryPresetName (row.index), row.name);
    EXPECT_EQ (factory.getFactoryName (path), row.name);
    EXPECT_TRUE (factory.isFactoryLoaded (path));
    EXPECT_EQ (factory.getFactoryIndex (path), row.index);

    // Exactly one menu holds the preset's item, with the ID index + 1; Default is in none.
    const auto menuID = row.index + 1;
    juce::StringArray holders;

    if (findItemText (factory.getFactoryMenu(), menuID) == row.name)
        holders.add ("Factory");

    // The iterator doesn't keep a copy of the menu, so the menu is held in a local that outlives
    // the loop.
    const auto talentMenu = factory.getTalentMenu();
    for (juce::PopupMenu::MenuItemIterator it (talentMenu); it.next();)
        if (findItemText (*it.getItem().subMenu, menuID) == row.name)
            holders.add (it.getItem().text);

    // The limits are the first index of the next group: 14 is still "Factory", 15 and 23 belong to
    // the first talent, 24 to the second. Row 0 also gets "Factory" here, but the comparison below
    // replaces it with an empty list.
    const auto* expectedHolder = row.index < 15 ? "Factory" : row.index < 24 ? "Marlo Quist"
                                                                             : "Eben Sorrel";
    EXPECT_EQ (holders, row.index == 0 ? juce::StringArray() : juce::StringArray (expectedHolder));
}

// Compares text, not numbers, so a stored "-25" would fail against "-25.0" even though it loads
// the same.
TEST_P (FactoryPresetTable, EmbeddedTextIsAPresetFileWithTheTableValues)
{
    const auto& row = GetParam();
    const auto tree = factory.getFactoryPreset (row.index);

    // Stops the test here, because the checks below would only repeat the failure on an invalid
    // tree.
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getType().toString(), "Parameters");

    // Root attributes: the table's name and version, in the file format's order.
    const juce::StringArray expectedRoot { "presetName", "companyName", "pluginName", "version" };
    // The loop visits only the expected names, so this count is what catches an additional
    // attribute.
    ASSERT_EQ (tree.getNumProperties(), expectedRoot.size());
    for (int i = 0; i < expectedRoot.size(); ++i)
        EXPECT_EQ (tree.getPropertyName (i).toString(), expectedRoot[i]);

    EXPECT_EQ (tree["presetName"].toString(), row.name);
    EXPECT_EQ (tree["companyName"].toString(), "Kaleidobox");
    EXPECT_EQ (tree["pluginName"].toString(), "KX Halcyon 480 Levelkeeper");
    EXPECT_EQ (tree["version"].toString(), row.version);

    // Children: the layout's order, every value cell exactly as the table writes it.
    const auto& layout = childLayouts[row.layout];
    const auto values = expectedValues (row);
    // As with the attributes, a surplus child would go unseen by the loop without this count.
    ASSERT_EQ (tree.getNumChildren(), layout.size());

    for (int i = 0; i < layout.size(); ++i)
    {
        const auto child = tree.getChild (i);
        EXPECT_EQ (child.getType().toString(), "PARAM");
        EXPECT_EQ (child["id"].toString(), layout[i]);
        EXPECT_EQ (child["value"].toString(), values[layout[i]]) << layout[i];
    }
}

// Follows a preset all the way into the processor: path, name and flags first, then parameter
// values, then the shape of the state tree.
TEST_P (FactoryPresetTable, LoadingSetsTheParameters)
{
    const auto& row = GetParam();
    setParameter (ParamIDs::outtrim, 7.0f); // layouts 2 and 3 must bring it back to its default
    // METER is in all three layouts with 0.0. Moving it away first proves that the load writes it;
    // otherwise a load that skipped it could pass.
    setParameter (ParamIDs::meter, 2.0f);

    manager->loadFactoryPreset (row.index);

    EXPECT_EQ (currentPath(), factoryPath (row.name));
    EXPECT_EQ (manager->getCurrentPresetName(), row.name);
    EXPECT_TRUE (manager->isFactory());
    EXPECT_TRUE (manager->isPresetSaved());

    const auto values = expectedValues (row);
    for (const auto* id : ParamIDs::all)
        EXPECT_NEAR (parameterValue (id), values[id].getFloatValue(), 1.0e-4f) << id;

    const auto& state = processor.parameterTree.state;
    EXPECT_EQ (state.getChildWithProperty ("id", "BYPASS").isValid(), row.layout == 3);
    // Layout 3 brings ten children and lacks OUTTRIM, which makes eleven once that is present.
    // Layout 2 brings nine and reaches ten the same way, while layout 1 already has all ten.
    // BYPASS is therefore in the state only when the preset itself carries it.
    EXPECT_EQ (state.getNumChildren(), row.layout == 3 ? 11 : 10);
    EXPECT_TRUE (reports.empty());
}

// Test names may hold only letters, digits and underscores and must be unique. Preset names
// contain spaces and "&", so the index is used, giving e.g. "Index5".
INSTANTIATE_TEST_SUITE_P (AllFactoryPresets,
                          FactoryPresetTable,
                          ::testing::ValuesIn (factoryRows),
                          [] (const auto& info)
                          { return "Index" + std::to_string (info.param.index); });

//==============================================================================
TEST (KXFactoryPresets, EveryEmbeddedTextIsInTheExactFileFormat)
{
    // Rewriting each parsed text with JUCE's default format must give back the same bytes:
    // declaration, empty line, CR LF everywhere, attribute wrap and escaping.
    int numPresets = 0;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        // Resource names are C++ identifiers without a real file extension, so the filter needs
        // the original file name. Both arrays share the index i.
        const juce::String originalName (BinaryData::originalFilenames[i]);

        if (! originalName.endsWith (".preset"))
            continue;

        ++numPresets;
        int size = 0;
        // The call writes the byte count into size, which the next line needs.
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        const auto text = juce::String::createStringFromData (data, size);
        const auto xml = juce::parseXML (text);

        // Has to be an assertion, since xml is dereferenced on the next line.
        ASSERT_NE (xml, nullptr) << originalName;
        EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat()), text) << originalName;
        EXPECT_TRUE (text.endsWith ("</Parameters>\r\n")) << originalName;
    }

    // Keeps the loop from passing without having found any preset.
    EXPECT_EQ (numPresets, 34);
}

TEST (KXFactoryPresets, DefaultIsTheFifteenLines)
{
    // Takes the resource by its generated symbol, so renaming the preset file breaks the build
    // here.
    const juce::String text (BinaryData::Default_preset, (size_t) BinaryData::Default_presetSize);
    EXPECT_EQ (text, defaultPresetText());
    EXPECT_EQ (juce::StringArray::fromLines (text).size(), 16); // 15 lines and the empty rest after the last CR LF
}

// The totals add up: Default, which is in no menu, plus 14 factory items, 9 and 10 talent items
// make 34.
TEST (KXFactoryPresets, MenusAndPathDecoding)
{
    KXFactoryPresets factory;

    EXPECT_EQ (factory.getNumFactoryPresets(), 34);
    EXPECT_EQ (factory.getFactoryMenu().getNumItems(), 14);
    EXPECT_EQ (topLevelNames (factory.getTalentMenu()), juce::StringArray ({ "Marlo Quist", "Eben Sorrel" }));

    const auto talentMenu = factory.getTalentMenu();
    for (juce::PopupMenu::MenuItemIterator it (talentMenu); it.next();)
    {
        EXPECT_TRUE (it.getItem().isEnabled);
        // Nine items for indices 15 to 23, ten for 24 to 33.
        EXPECT_EQ (it.getItem().subMenu->getNumItems(), it.getItem().text == "Marlo Quist" ? 9 : 10);
    }

    const auto factoryMenu = factory.getFactoryMenu();
    for (juce::PopupMenu::MenuItemIterator it (factoryMenu, true); it.next();)
    {
        EXPECT_TRUE (it.getItem().isEnabled);
        EXPECT_FALSE (it.getItem().isTicked);
    }

    EXPECT_EQ (factory.getFactoryIndex (""), -1);
    EXPECT_EQ (factory.getFactoryIndex ("$FACTORY/default.preset"), -1); // names are case-sensitive
    EXPECT_EQ (factory.getFactoryIndex ("$FACTORY/Nothing.preset"), -1);
    // The path ends inside the "$FACTORY/" prefix, so a partial match must not count as a factory
    // preset.
    EXPECT_FALSE (factory.isFactoryLoaded ("$FAC"));
    // Valid indices are 0 to 33, so these two lie just outside. As -1 is also what getFactoryIndex
    // returns for an unknown path, its result can be passed on and yields an invalid tree.
    EXPECT_FALSE (factory.getFactoryPreset (-1).isValid());
    EXPECT_FALSE (factory.getFactoryPreset (34).isValid());
    EXPECT_EQ (factory.getFactoryPresetName (34), "");
}
} // namespace halcyon::test
