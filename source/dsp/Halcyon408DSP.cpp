#include "dsp/Halcyon408DSP.h"

// The one instantiation the plug-in uses, compiled once here.
template class Halcyon408DSP<float>;
