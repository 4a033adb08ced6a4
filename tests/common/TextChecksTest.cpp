// What outside text must be before JUCE's parsers may see it.

#include "common/TextChecks.h"

#include <gtest/gtest.h>

namespace
{
TEST (TextChecks, OnlyStrictUtf8WithoutZeroBytesIsText)
{
    const std::pair<std::string, bool> cases[] = {
        { "plain ASCII", true },
        { "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9", true }, // 2, 3 and 4 byte forms
        { "", true },
        { "\xc0\xaf", false }, // an overlong '/'
        { "\xc1\x84", false }, // an overlong 'D'
        { "\xe0\x80\xaf", false }, // overlong in three bytes
        { "\xed\xa0\x80", false }, // a UTF-16 surrogate
        { "\xf4\x90\x80\x80", false }, // beyond U+10FFFF
        { "\xe2\x82", false }, // cut short
        { "\x80", false }, // a lone continuation byte
        { "\xff", false },
        { std::string ("a\0b", 3), false },
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ (halcyon::isValidUtf8 (text.data(), text.size()), valid) << juce::String::toHexString (text.data(), (int) text.size());
}

TEST (TextChecks, XmlThatJuceCannotParseSafelyIsRefused)
{
    const std::pair<const char*, bool> cases[] = {
        { "<?xml version=\"1.0\"?>\n<Parameters a=\"1\"><PARAM id=\"X\" value=\"1\"/></Parameters>", true },
        { "<Parameters><!-- a comment --><PARAM id=\"X\"/></Parameters>", true },
        { "<Parameters><a><b x=\"/>\"><c/></b></a></Parameters>", true },
        { "<P><a x=\"<a><a><a>\"/></P>", true },
        { "<?xml version=\"1.0\"?><P><?xml version=\"1.0\"?></P>", false }, // a declaration inside
        { "<P><!DOCTYPE x></P>", false },
        { "<P><PARAM id=\"X\" value=\"1\" value=\"nan\"/></P>", false }, // an attribute twice
        { "<P a=\"&amp;&lt;&gt;&quot;&apos;&#38;&#x26;\">&#x10FFFF;</P>", true }, // every kind of reference
        { "<Parameters presetName=\"x\">&#x", false }, // unfinished: JUCE reads past its buffer
        { "<P a=\"&#x\"/>", false },
        { "<P>&</P>", false },
        { "<P>&#;</P>", false },
        { "<P>&#xZ;</P>", false },
        { "<P>&nbsp;</P>", false }, // not an XML entity
        { "<P>&amp</P>", false },
        { "<P>&#12345678901;</P>", false },
    };
    for (auto [text, parses] : cases)
    {
        const std::string bytes (text);
        EXPECT_EQ (halcyon::parseCheckedXml (bytes.data(), bytes.size()) != nullptr, parses) << text;
    }

    // Nesting cannot hide behind quotes or broken attributes: every '<' counts.
    for (const auto* element : { "<a>", "<a x=\"/>\">", "<a x=\"\"<b>" })
    {
        const auto deep = "<P value=\"" + juce::String::repeatedString (element, 300);
        EXPECT_TRUE (halcyon::xmlHasMoreTagsThan (deep, halcyon::mostXmlTags)) << element;
        EXPECT_EQ (halcyon::parseCheckedXml (deep), nullptr) << element;
    }
    // Attributes by the tens of thousands are refused at once, not compared in pairs: compared
    // in pairs, these took over a minute. The bound leaves room for a sanitizer build on a
    // loaded machine.
    std::string many ("<P");
    for (int i = 0; i < 100000; ++i)
        many += " a" + std::to_string (i) + "=\"\"";
    many += "/>";
    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (halcyon::parseCheckedXml (many.data(), many.size()), nullptr);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 20000.0);
    EXPECT_NE (halcyon::parseCheckedXml ("<P a=\"1\" b=\"2\"/>"), nullptr);

    EXPECT_TRUE (halcyon::jsonNestsDeeperThan (juce::String::repeatedString ("[", 40), halcyon::deepestNesting));
    EXPECT_FALSE (halcyon::jsonNestsDeeperThan ("[\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"]", halcyon::deepestNesting));
}
} // namespace
