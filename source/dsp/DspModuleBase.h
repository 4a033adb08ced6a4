#pragma once

#include "dsp/UI.h"

#include <memory>

/** Abstract interface of the two compressor modules. Holds no data. */
class DspModuleBase
{
public:
    virtual ~DspModuleBase() = default;

    virtual int getNumInputs() = 0;
    virtual int getNumOutputs() = 0;
    virtual void buildUserInterface (UI* ui) = 0;
    virtual int getSampleRate() = 0;
    virtual void init (int sampleRate) = 0;
    virtual void instanceInit (int sampleRate) = 0;
    virtual void instanceConstants (int sampleRate) = 0;
    virtual void instanceResetUserInterface() = 0;
    virtual void instanceClear() = 0;

    /** A newly constructed module of the same class, sharing nothing, not initialised. */
    virtual std::unique_ptr<DspModuleBase> clone() = 0;

    virtual void metadata (Meta* m) = 0;

    /** Real-time: never allocates, locks, logs or does I/O. */
    virtual void compute (int count, float** inputs, float** outputs) = 0;

    /** Same as the three-argument compute; `date` is ignored. */
    virtual void compute (double /*date*/, int count, float** inputs, float** outputs)
    {
        compute (count, inputs, outputs);
    }
};
