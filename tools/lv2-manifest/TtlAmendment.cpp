/*
 * Passes a copy of the text through a chain of edits: class, version, mail address, units. The
 * first required edit that finds no anchor sets `error` and returns an empty string, so no
 * half-amended text gets out; only the mail address edit may find nothing. Anchors match exact
 * tabs and spaces.
 */
#include "TtlAmendment.h"

#include <cstdio>
#include <regex>

namespace halcyon::lv2
{
std::pair<int, int> lv2VersionOf (const std::string& release)
{
    // Parts that sscanf does not reach stay 0, so "1.2" has patch 0.
    int major = 0, minor = 0, patch = 0;
    std::sscanf (release.c_str(), "%d.%d.%d", &major, &minor, &patch);
    // "1.2.3" gives 2 × (100 + 2) = 204 and 3. The order of releases holds while MINOR is below
    // 100.
    return { 2 * (100 * major + minor), patch };
}

namespace
{
    bool replaceOnce (std::string& text, const std::regex& pattern, const std::string& replacement)
    {
        std::smatch match;
        if (! std::regex_search (text, match, pattern))
            return false;
        // `match` points into `text`, so the new string is built in full before the assignment
        // replaces it. format() expands $1 in the replacement.
        text = match.prefix().str() + match.format (replacement) + match.suffix().str();
        return true;
    }
} // namespace

std::string amendDescription (const std::string& ttl, const Amendment& amendment, std::string& error)
{
    auto text = ttl;

    // The class: JUCE writes "a lv2:Plugin" for every effect.
    if (text.find (amendment.pluginClass) == std::string::npos
        && ! replaceOnce (text, std::regex ("\ta lv2:Plugin ;\n"), "\ta lv2:Plugin , " + amendment.pluginClass + " ;\n"))
    {
        error = "no plug-in class to amend";
        return {};
    }

    // The version, from the release JUCE writes as the doap:revision.
    std::smatch release;
    // Only digits and dots may stand between the quotes; a revision with a suffix ends in the
    // error below.
    if (! std::regex_search (text, release, std::regex ("doap:revision \"([0-9.]+)\"")))
    {
        error = "no release version";
        return {};
    }
    const auto [minor, micro] = lv2VersionOf (release[1].str());
    if (! replaceOnce (text, std::regex ("lv2:minorVersion [0-9]+ ;"), "lv2:minorVersion " + std::to_string (minor) + " ;")
        || ! replaceOnce (text, std::regex ("lv2:microVersion [0-9]+ ;"), "lv2:microVersion " + std::to_string (micro) + " ;"))
    {
        error = "no version to amend";
        return {};
    }

    // JUCE writes the bare address, which is a path relative to the bundle.
    replaceOnce (text, std::regex ("foaf:mbox <([^:>]+@[^:>]+)>"), "foaf:mbox <mailto:$1>");

    for (const auto& [id, unit] : amendment.units)
    {
        const auto anchor = "plug:" + id + "\n\ta lv2:Parameter ;\n";
        const auto at = text.find (anchor);
        if (at == std::string::npos)
        {
            error = "no parameter " + id;
            return {};
        }
        const auto body = at + anchor.size();
        // The statement's closing dot bounds the search, so another parameter's unit does not
        // count as this one's.
        const auto end = text.find (" .\n", body);
        if (text.substr (body, end - body).find ("units:unit") != std::string::npos)
            continue;
        text.insert (body, "\tunits:unit units:" + unit + " ;\n");
    }
    return text;
}
} // namespace halcyon::lv2
