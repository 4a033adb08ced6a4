// The LV2 description amendment: what it adds where JUCE writes, and that a description it
// cannot place an amendment in fails instead of passing unamended.

#include "TtlAmendment.h"

#include <gtest/gtest.h>

namespace
{
// The parts of a description as JUCE 7.0.5 writes them.
const std::string description = "plug:INPUT\n\ta lv2:Parameter ;\n\trdfs:label \"Input\" ;\n\tlv2:maximum 0 .\n\n"
                                "plug:SLOPE\n\ta lv2:Parameter ;\n\trdfs:label \"Slope\" ;\n\tlv2:maximum 10 .\n\n"
                                "<urn:x>\n\ta lv2:Plugin ;\n\tlv2:minorVersion 0 ;\n\tlv2:microVersion 2 ;\n"
                                "\t\tfoaf:homepage <https://kaleidobox.audio> ;\n\t\tfoaf:mbox <support@kaleidobox.audio> ;\n"
                                "\t\tdoap:revision \"1.0.2\" ;\n";

// SLOPE is left out on purpose: the description holds both parameters, so the test can tell a unit
// added to the listed one from a unit added to all.
const halcyon::lv2::Amendment amendment { "lv2:CompressorPlugin", { { "INPUT", "db" } } };

TEST (Lv2Amendment, AddsClassUnitsStableVersionAndMailtoOnceOnly)
{
    std::string error;
    const auto amended = halcyon::lv2::amendDescription (description, amendment, error);
    ASSERT_FALSE (amended.empty()) << error;

    EXPECT_NE (amended.find ("\ta lv2:Plugin , lv2:CompressorPlugin ;\n"), std::string::npos);
    // The unit has to land inside the block of INPUT, between its type and its label, which is why
    // the match spans the lines around it.
    EXPECT_NE (amended.find ("plug:INPUT\n\ta lv2:Parameter ;\n\tunits:unit units:db ;\n\trdfs:label"), std::string::npos);
    EXPECT_EQ (amended.find ("plug:SLOPE\n\ta lv2:Parameter ;\n\tunits:unit"), std::string::npos) << "a unit for a parameter without one";
    // The description says minor version 0; the 200 can only come from its doap:revision, 1.0.2.
    EXPECT_NE (amended.find ("lv2:minorVersion 200 ;\n\tlv2:microVersion 2 ;"), std::string::npos);
    EXPECT_NE (amended.find ("foaf:mbox <mailto:support@kaleidobox.audio>"), std::string::npos);
    EXPECT_NE (amended.find ("foaf:homepage <https://kaleidobox.audio>"), std::string::npos);

    // Amending must be idempotent: text that already has the additions comes back unchanged, not
    // as an error and not with a second set.
    EXPECT_EQ (halcyon::lv2::amendDescription (amended, amendment, error), amended) << "a second run changed it again";
}

TEST (Lv2Amendment, VersionsAreEvenAboveZeroAndRiseWithEveryRelease)
{
    // The expected minor numbers fit 2 * (100 * major + minor): 1.10.3 gives 2 * 110 = 220, and
    // its last part, 3, becomes the micro version. Keep the rows in release order, since each is
    // compared with the one before.
    const std::pair<const char*, std::pair<int, int>> cases[] = {
        { "1.0.2", { 200, 2 } }, { "1.1.0", { 202, 0 } }, { "1.10.3", { 220, 3 } }, { "2.0.0", { 400, 0 } }
    };
    std::pair<int, int> previous { 0, 0 };
    for (const auto& [release, expected] : cases)
    {
        const auto version = halcyon::lv2::lv2VersionOf (release);
        EXPECT_EQ (version, expected) << release;
        // Pairs compare by their first number and then by the second, so { 202, 0 } is above {
        // 200, 2 } although the micro version falls.
        EXPECT_GT (version, previous) << release;
        EXPECT_EQ (version.first % 2, 0) << release;
        previous = version;
    }
}

TEST (Lv2Amendment, AMissingAnchorFails)
{
    const std::pair<std::string, std::string> broken[] = {
        { "\ta lv2:Plugin ;\n", "\ta lv2:EffectPlugin ;\n" },
        { "\tlv2:minorVersion 0 ;\n", "" },
        { "doap:revision \"1.0.2\"", "" },
        { "plug:INPUT\n", "plug:GAIN\n" },
    };
    for (const auto& [from, to] : broken)
    {
        // A fresh copy for each row, so that exactly one anchor is broken at a time.
        auto text = description;
        // The text to replace must occur in the description word for word; otherwise find gives
        // npos and replace throws.
        text.replace (text.find (from), from.size(), to);
        std::string error;
        EXPECT_EQ (halcyon::lv2::amendDescription (text, amendment, error), "") << from;
        EXPECT_FALSE (error.empty()) << from;
    }
}
} // namespace
