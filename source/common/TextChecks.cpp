#include "common/TextChecks.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace halcyon
{
bool isValidUtf8 (const void* data, size_t size)
{
    // Strict UTF-8, as the standard defines it: JUCE's own check lets overlong forms through
    // (0xC0 0xAF for '/'), which its strings then measure in fewer bytes than they hold. A
    // zero byte ends a JUCE string early, and no text of ours holds one.
    const auto* bytes = static_cast<const unsigned char*> (data);
    for (size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        unsigned int lowest = 0, code = 0;
        if ((lead & 0xe0) == 0xc0)
            extra = 1, lowest = 0x80, code = lead & 0x1fu;
        else if ((lead & 0xf0) == 0xe0)
            extra = 2, lowest = 0x800, code = lead & 0x0fu;
        else if ((lead & 0xf8) == 0xf0)
            extra = 3, lowest = 0x10000, code = lead & 0x07u;
        else
            return false;

        if (i + extra >= size)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (bytes[i + k] & 0x3fu);
        }

        if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return size <= (size_t) std::numeric_limits<int>::max();
}

bool jsonNestsDeeperThan (const juce::String& text, int limit)
{
    int depth = 0;
    bool inString = false, escaped = false;
    for (auto c : text)
    {
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > limit)
                return true;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    return false;
}

bool xmlHasMoreTagsThan (const juce::String& text, int limit)
{
    // The parser recurses at most once per tag, so counting every '<' bounds its depth
    // whatever the quotes and tags around it pretend.
    int tags = 0;
    for (auto c : text)
        if (c == '<' && ++tags > limit)
            return true;
    return false;
}

bool isRegularFile (const juce::File& file)
{
    struct stat status
    {
    };
    return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
}

std::optional<juce::String> readTextFile (const juce::File& file, size_t mostBytes)
{
    // Opened without blocking and checked on the descriptor: a FIFO would block in open(),
    // and /dev/zero never ends. Read to the end of the file that was opened: JUCE's reader
    // takes the length from the path, so a file replaced by another instance in between
    // would be read cut short or mixed.
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return std::nullopt;

    std::string data;
    struct stat status
    {
    };
    auto ok = ::fstat (descriptor, &status) == 0 && S_ISREG (status.st_mode) && (size_t) status.st_size <= mostBytes;
    if (ok)
    {
        data.resize ((size_t) status.st_size + 1);
        size_t got = 0;
        while (ok && got < data.size())
        {
            const auto n = ::read (descriptor, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n >= 0;
            if (n <= 0)
                break;
            got += (size_t) n;
        }
        // Grown past its size since the check: read at most the limit.
        ok = ok && got <= mostBytes;
        data.resize (got);
    }
    ::close (descriptor);

    if (! ok || ! isValidUtf8 (data.data(), data.size()))
        return std::nullopt;
    return juce::String::fromUTF8 (data.data(), (int) data.size());
}

juce::String readValidText (const juce::File& file)
{
    return readTextFile (file).value_or (juce::String());
}

namespace
{
    /** XML forbids an attribute twice in one element; JUCE keeps both, and a tree made from
        such an element holds two values under one name, of which only the first is seen.
        No element of ours has more than a few attributes: many more are refused before a
        tree is made of them (which takes time in the square of their number). */
    bool hasRepeatedOrTooManyAttributes (const juce::XmlElement& element)
    {
        const auto count = element.getNumAttributes();
        if (count > mostXmlAttributes)
            return true;

        std::unordered_set<std::string> names;
        for (int i = 0; i < count; ++i)
            if (! names.insert (element.getAttributeName (i).toStdString()).second)
                return true;

        for (auto* child : element.getChildIterator())
            if (hasRepeatedOrTooManyAttributes (*child))
                return true;
        return false;
    }

    /** Our documents hold one declaration, at the start, and no document type or character
        data sections; JUCE 7's parser can loop for ever on a declaration inside an element. */
    bool hasOnlyALeadingDeclaration (const juce::String& text)
    {
        const auto body = text.trimStart().fromFirstOccurrenceOf ("?>", false, false);
        const auto start = text.trimStart().startsWith ("<?") ? body : text;
        return ! start.contains ("<?") && ! start.replace ("<!--", "").contains ("<!");
    }
} // namespace

bool hasOnlyWholeReferences (const juce::String& text)
{
    static const char* const named[] = { "amp", "lt", "gt", "quot", "apos" };
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p != '&')
            continue;

        // The longest reference XML allows here is "&#x10FFFF;".
        juce::String name;
        auto q = p + 1;
        for (int length = 0; ! q.isEmpty() && *q != ';' && length < 8; ++q, ++length)
            name += juce::String::charToString (*q);
        if (q.isEmpty() || *q != ';' || name.isEmpty())
            return false;

        const auto isNamed = std::any_of (std::begin (named), std::end (named), [&name] (const char* n)
                                          { return name == n; });
        const auto isDecimal = name.length() > 1 && name[0] == '#' && name.substring (1).containsOnly ("0123456789");
        const auto isHex = name.length() > 2 && name.startsWith ("#x") && name.substring (2).containsOnly ("0123456789abcdefABCDEF");
        if (! isNamed && ! isDecimal && ! isHex)
            return false;
    }
    return true;
}

bool isSafeXmlText (const juce::String& text)
{
    return ! xmlHasMoreTagsThan (text, mostXmlTags) && hasOnlyALeadingDeclaration (text) && hasOnlyWholeReferences (text);
}

std::unique_ptr<juce::XmlElement> parseCheckedXml (const juce::String& text)
{
    if (! isSafeXmlText (text))
        return {};

    auto xml = juce::parseXML (text);
    if (xml != nullptr && hasRepeatedOrTooManyAttributes (*xml))
        return {};
    return xml;
}

std::unique_ptr<juce::XmlElement> parseCheckedXml (const void* data, size_t size)
{
    if (! isValidUtf8 (data, size))
        return {};
    return parseCheckedXml (juce::String::fromUTF8 (static_cast<const char*> (data), (int) size));
}

std::unique_ptr<juce::XmlElement> xmlFromHostState (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    // Bounded like every file of ours: JUCE's parser takes time that grows with the square of
    // some texts' length (long runs of references).
    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (stringLength <= 0 || (size_t) stringLength > mostFileBytes)
        return {};

    // The text stops at its terminating zero, as JUCE reads it.
    const auto* text = static_cast<const char*> (data) + 8;
    const auto available = (size_t) juce::jmin (sizeInBytes - 8, stringLength);
    const auto length = std::find (text, text + available, '\0') - text;
    return parseCheckedXml (text, (size_t) length);
}
} // namespace halcyon
