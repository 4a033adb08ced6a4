/*
 * Collects controls under nested group labels and makes their cells reachable by name. Declaring a
 * control joins the open group labels into a full path and files the cell under that path and
 * under its bare label. Closing the outermost group derives short names from the paths gathered so
 * far and files the cells under those too, so a short name resolves only after that close. Lookups
 * try the maps in a fixed order.
 */
#include "dsp/MapUI.h"

#include <cstdio>

namespace
{
// Explicit ranges ignore the locale and accept negative char values, which std::isalnum does not.
bool isAsciiAlnum (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Uses find rather than operator[], so an unknown name adds no entry to the map; null means
// absent.
const CellRef* findIn (const MapUI::CellMap& map, const std::string& name)
{
    const auto it = map.find (name);
    return it != map.end() ? &it->second : nullptr;
}
} // namespace

//==============================================================================
std::string PathBuilder::buildPath (const std::string& label) const
{
    std::string path = "/";
    for (const auto& group : groupStack)
        path += group + "/";
    path += label;

    // A "/" inside a label stays and so adds a level. Group "Comp A" with label "Gain (dB)" gives
    // "/Comp_A/Gain__dB_".
    for (auto& c : path)
    {
        switch (c)
        {
            case ' ':
            case '#':
            case '*':
            case ',':
            case '?':
            case '[':
            case ']':
            case '{':
            case '}':
            case '(':
            case ')':
                c = '_';
                break;
            default:
                break;
        }
    }
    return path;
}

bool PathBuilder::popLabel()
{
    // An unmatched close leaves the empty stack alone and still returns true.
    if (! groupStack.empty())
        groupStack.pop_back();
    return groupStack.empty();
}

std::string PathBuilder::cut (const std::string& path, int n)
{
    int found = 0;
    // Testing before the decrement lets the unsigned index reach 0 without wrapping. For
    // "/P0/Main/Gain", n = 1 gives "Gain" and n = 2 gives "Main/Gain".
    for (std::size_t i = path.size(); i-- > 0;)
    {
        if (path[i] == '/' && ++found == n)
            return path.substr (i + 1);
    }
    return path;
}

std::string PathBuilder::remove0x00 (const std::string& path)
{
    static const std::string pattern = "/0x00";
    std::string result = path;
    // Searching again from the start also removes a pattern formed by joining the text around an
    // erased one.
    for (auto pos = result.find (pattern); pos != std::string::npos; pos = result.find (pattern))
        result.erase (pos, pattern.size());
    return result;
}

std::string PathBuilder::str2ID (const std::string& text)
{
    std::string id;
    bool pendingUnderscore = false;
    for (const char c : text)
    {
        if (isAsciiAlnum (c) || c == '/')
        {
            if (pendingUnderscore)
                id += '_';
            pendingUnderscore = false;
            id += c;
        }
        else
        {
            pendingUnderscore = true;
        }
    }
    return id;
}

void PathBuilder::computeShortNames()
{
    // 1. One unique path per registration: "/P<k>" + str2ID(remove0x00(full path)).
    std::map<std::string, std::string> uniqueToFull;
    // The index k keeps two registrations of the same full path distinct.
    for (std::size_t k = 0; k < fullPaths.size(); ++k)
        uniqueToFull["/P" + std::to_string (k) + str2ID (remove0x00 (fullPaths[k]))] = fullPaths[k];

    // 2. Every unique path starts at level 1.
    std::map<std::string, int> level;
    for (const auto& entry : uniqueToFull)
        level[entry.first] = 1;

    // 3. Raise the level of colliding paths until no two cuts are equal. Distinct unique paths
    //    differ as whole paths, so the loop ends; the bound only guards against the impossible.
    for (int pass = 0; pass < 4096; ++pass)
    {
        std::map<std::string, std::string> owner; // cut -> unique path that produced it first
        std::map<std::string, bool> colliding;
        for (const auto& entry : level) // ascending string order
        {
            const auto c = cut (entry.first, entry.second);
            const auto it = owner.find (c);
            if (it == owner.end())
            {
                owner.emplace (c, entry.first);
            }
            else
            {
                // Both sides are marked, and the map raises each path once per pass however often
                // it collides. "/Main/A/Gain" and "/Main/B/Gain" both cut to "Gain" at level 1,
                // then to "A/Gain" and "B/Gain" at level 2.
                colliding[entry.first] = true;
                colliding[it->second] = true;
            }
        }

        if (colliding.empty())
            break;

        for (const auto& entry : colliding)
            ++level[entry.first];
    }

    // 4. Short name: the cut at its final level with "/" replaced by "_"; later wins.
    for (const auto& entry : level)
    {
        // Later means string order, in which "/P10" comes before "/P2".
        auto shortName = cut (entry.first, entry.second);
        for (auto& c : shortName)
            if (c == '/')
                c = '_';
        fullToShort[uniqueToFull[entry.first]] = shortName;
    }
}

//==============================================================================
void MapUI::closeBox()
{
    if (! popLabel())
        return;

    computeShortNames();
    for (const auto& path : fullPaths)
        shortnameMap[fullToShort[path]] = fullpathMap[path];
}

void MapUI::addZoneLabel (const std::string& label, CellRef cell)
{
    const auto path = buildPath (label);
    fullPaths.push_back (path);
    // A repeated path or label keeps the last cell registered.
    fullpathMap[path] = cell;
    labelMap[label] = cell;
}

CellRef MapUI::findCell (const std::string& name) const
{
    if (const auto* cell = findIn (fullpathMap, name))
        return *cell;
    if (const auto* cell = findIn (shortnameMap, name))
        return *cell;
    if (const auto* cell = findIn (labelMap, name))
        return *cell;
    return {};
}

void MapUI::setParamValue (const std::string& name, float value)
{
    const auto cell = findCell (name);
    if (cell.isNull())
    {
        std::fprintf (stderr, "ERROR : setParamValue '%s' not found\n", name.c_str());
        return;
    }
    cell.store (value);
}

float MapUI::getParamValue (const std::string& name) const
{
    const auto cell = findCell (name);
    if (cell.isNull())
    {
        std::fprintf (stderr, "ERROR : getParamValue '%s' not found\n", name.c_str());
        // A stored zero reads the same; findCell tells the two apart.
        return 0.0f;
    }
    return cell.load();
}

std::string MapUI::getShortname (const std::string& fullPath) const
{
    const auto it = fullToShort.find (fullPath);
    return it != fullToShort.end() ? it->second : std::string();
}
