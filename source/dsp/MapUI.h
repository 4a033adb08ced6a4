#pragma once

#include "dsp/UI.h"

#include <map>
#include <string>
#include <vector>

/** Builds full paths from the open groups and, once the outermost group closes, unique short
    names for every registered control. */
class PathBuilder
{
public:
    virtual ~PathBuilder() = default;

    /** "/" + every open group label + "/" + label, with the eleven characters
        space # * , ? [ ] { } ( ) replaced by "_". */
    std::string buildPath (const std::string& label) const;

    void pushLabel (const std::string& label) { groupStack.push_back (label); }

    /** Removes the innermost label; returns true when the stack is now empty. */
    bool popLabel();

    /** Computes the short name of every full path registered so far (fullToShort). */
    void computeShortNames();

    /** The text after the n-th "/" counted from the end; the whole path if it has fewer. */
    static std::string cut (const std::string& path, int n);

    /** Deletes every occurrence of "/0x00". */
    static std::string remove0x00 (const std::string& path);

    /** Keeps ASCII letters, digits and "/"; each run of other characters becomes one "_" before
        the next kept character (a run at the end is dropped). */
    static std::string str2ID (const std::string& text);

    const std::vector<std::string>& getFullPaths() const noexcept { return fullPaths; }
    const std::map<std::string, std::string>& getFullToShort() const noexcept { return fullToShort; }

protected:
    std::vector<std::string> groupStack;
    std::vector<std::string> fullPaths;
    std::map<std::string, std::string> fullToShort;
};

/** The control map: each module declares its controls into one MapUI; every control can then be
    reached by full path, short name or label. The maps hold CellRefs (a control float* or an
    output MeterCell*, see UI.h). Read-only after the declaration, so concurrent lookups are safe. */
class MapUI : public UI
    , public PathBuilder
{
public:
    using CellMap = std::map<std::string, CellRef>;

    // UI
    void openTabBox (const char* label) override { pushLabel (label); }
    void openHorizontalBox (const char* label) override { pushLabel (label); }
    void openVerticalBox (const char* label) override { pushLabel (label); }
    void closeBox() override;

    void addButton (const char* label, float* cell) override { addZoneLabel (label, cell); }
    void addCheckButton (const char* label, float* cell) override { addZoneLabel (label, cell); }
    void addVerticalSlider (const char* label, float* cell, float, float, float, float) override { addZoneLabel (label, cell); }
    void addHorizontalSlider (const char* label, float* cell, float, float, float, float) override { addZoneLabel (label, cell); }
    void addNumEntry (const char* label, float* cell, float, float, float, float) override { addZoneLabel (label, cell); }
    void addHorizontalBargraph (const char* label, MeterCell* cell, float, float) override { addZoneLabel (label, cell); }
    void addVerticalBargraph (const char* label, MeterCell* cell, float, float) override { addZoneLabel (label, cell); }
    void addSoundfile (const char*, const char*, Soundfile**) override {}
    void declare (CellRef, const char*, const char*) override {}

    /** Writes value into the cell found by name (full path, then short name, then label); prints
        "ERROR : setParamValue '<name>' not found" to stderr when none has it. */
    void setParamValue (const std::string& name, float value);

    /** Reads the cell found by name; 0 and "ERROR : getParamValue '<name>' not found" on stderr
        when none has it. */
    float getParamValue (const std::string& name) const;

    /** The cell found by name with the same three routes, or a null CellRef; prints nothing.
        Lets a host resolve a name once and reuse the cell (the maps never change). */
    CellRef findCell (const std::string& name) const;

    const CellMap& getFullpathMap() const noexcept { return fullpathMap; }
    const CellMap& getShortnameMap() const noexcept { return shortnameMap; }
    const CellMap& getLabelMap() const noexcept { return labelMap; }

    /** The short name computed for a full path, or an empty string. */
    std::string getShortname (const std::string& fullPath) const;

protected:
    void addZoneLabel (const std::string& label, CellRef cell);

    CellMap labelMap;
    CellMap shortnameMap;
    CellMap fullpathMap;
};
