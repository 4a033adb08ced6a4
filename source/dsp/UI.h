#pragma once

#include <atomic>
#include <cstddef>

/** An output (meter) cell of a compressor module: one float written by the audio thread on every
    sample and read by the editor's getters on the message thread. All accesses are relaxed atomic
    loads and stores: a reader sees the value of some recent sample, whole, without locks. */
using MeterCell = std::atomic<float>;

static_assert (MeterCell::is_always_lock_free, "meter cells must be lock-free");

/** The address of one cell a module declares: either a plain control float (written by the host
    between blocks, read by the module at the top of compute) or an output MeterCell. A null
    reference (both pointers null) is what group-level `declare` calls pass.

    This is how `MapUI` can keep one map per route (full path, short name, label) from names to
    cells of either kind: reads and writes go through load()/store(), which use plain accesses for
    controls and relaxed atomic accesses for meter cells. */
class CellRef
{
public:
    constexpr CellRef() noexcept = default;
    constexpr CellRef (std::nullptr_t) noexcept {}
    constexpr CellRef (float* controlCell) noexcept
        : control (controlCell)
    {
    }
    constexpr CellRef (MeterCell* meterCell) noexcept
        : meter (meterCell)
    {
    }

    bool isNull() const noexcept { return control == nullptr && meter == nullptr; }
    explicit operator bool() const noexcept { return ! isNull(); }

    bool isControl() const noexcept { return control != nullptr; }
    bool isMeter() const noexcept { return meter != nullptr; }

    float* getControl() const noexcept { return control; }
    MeterCell* getMeter() const noexcept { return meter; }

    /** Reads the cell (relaxed for meter cells); 0 for a null reference. */
    float load() const noexcept
    {
        if (control != nullptr)
            return *control;
        if (meter != nullptr)
            return meter->load (std::memory_order_relaxed);
        return 0.0f;
    }

    /** Writes the cell (relaxed for meter cells); does nothing for a null reference. */
    void store (float value) const noexcept
    {
        if (control != nullptr)
            *control = value;
        else if (meter != nullptr)
            meter->store (value, std::memory_order_relaxed);
    }

    friend bool operator== (const CellRef& a, const CellRef& b) noexcept { return a.control == b.control && a.meter == b.meter; }
    friend bool operator!= (const CellRef& a, const CellRef& b) noexcept { return ! (a == b); }

private:
    float* control = nullptr;
    MeterCell* meter = nullptr;
};

/** Opaque sound-file slot of the declaration interface; the compressor modules declare none. */
struct Soundfile;

/** The control-declaration interface a module calls from buildUserInterface.
    Labels, keys and values are zero-terminated strings. Control cells are float*; the output
    cells declared with the bargraph calls are MeterCell* (relaxed atomics, see MeterCell). */
class UI
{
public:
    virtual ~UI() = default;

    virtual void openTabBox (const char* label) = 0;
    virtual void openHorizontalBox (const char* label) = 0;
    virtual void openVerticalBox (const char* label) = 0;
    virtual void closeBox() = 0;

    virtual void addButton (const char* label, float* cell) = 0;
    virtual void addCheckButton (const char* label, float* cell) = 0;
    virtual void addVerticalSlider (const char* label, float* cell, float init, float min, float max, float step) = 0;
    virtual void addHorizontalSlider (const char* label, float* cell, float init, float min, float max, float step) = 0;
    virtual void addNumEntry (const char* label, float* cell, float init, float min, float max, float step) = 0;

    virtual void addHorizontalBargraph (const char* label, MeterCell* cell, float min, float max) = 0;
    virtual void addVerticalBargraph (const char* label, MeterCell* cell, float min, float max) = 0;

    virtual void addSoundfile (const char* label, const char* url, Soundfile** slot) = 0;

    /** Attaches a key/value hint to the cell declared next (or to the next group for a null cell). */
    virtual void declare (CellRef /*cell*/, const char* /*key*/, const char* /*value*/) {}

    /** Byte size of the control cell type. */
    virtual int sizeOfFAUSTFLOAT() { return static_cast<int> (sizeof (float)); }
};

/** Key/value visitor for a module's descriptive metadata. */
class Meta
{
public:
    virtual ~Meta() = default;
    virtual void declare (const char* key, const char* value) = 0;
};
