#pragma once

// What the mono module (dsp408M) and the stereo module (dsp408S) share: the control cells
// and their declaration, the values fixed over a block, the parameter smoothers, the values
// derived from the smoothed controls, and one channel's chain (detectors, wet chain, meters,
// dry chain). The mono module runs the channel once per sample, the stereo module runs its two
// channels side by side with the link step between.
//
// Each recursion keeps one state variable rather than a (current, previous) pair: every stage
// reads a state's previous value before it writes the new one, and nothing reads a state after
// it was written within the same sample, so the results are those of keeping both.

#include "dsp/ChainControls.h"
#include "dsp/ChannelChain.h"
