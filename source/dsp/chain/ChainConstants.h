#pragma once

// The chain's fixed numbers, named where the chain uses them.

namespace halcyon::dsp
{
/** INPUT and OUTPUT are smoothed as knob dB + 40, the level map's domain. */
inline constexpr float levelMapOffsetDb = 40.0f;
/** The input's level runs 4 dB above its calibration (INCAL + 4); the output's at it. */
inline constexpr float inputCalibrationOffsetDb = 4.0f;
inline constexpr float outputCalibrationOffsetDb = 0.0f;
/** The threshold lamp lights while the scaled input is above 0.01 (-40 dB). */
inline constexpr float thresholdLampLevel = 0.01f;
/** The output meter's +4 dB and +12 dB weightings, as gains: 10^(4/20), 10^(12/20). */
inline constexpr float meterWeightPlus4 = 1.5848932f;
inline constexpr float meterWeightPlus12 = 3.9810717f;
/** The pole of the DC-free copies the output meter weighs. */
inline constexpr float meterHighPassPole = 0.995f;
/** sqrt(overloadScale |x|) reaches 1, the overload lamp's level, at |x| = -9 dB. */
inline constexpr float overloadScale = 2.818383f;
/** The shortest gain recovery time, in seconds. */
inline constexpr float shortestRecoverySeconds = 0.0001f;
} // namespace halcyon::dsp
