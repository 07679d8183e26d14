#pragma once

#include "state/ValueTreeWrapper.h"

namespace vexa
{

// Direction in which a sample is previewed.
enum PlaybackMode
{
    forwardPlayback = 0,
    reversePlayback = 1,
    pingPongForwardReverse = 2,
    pingPongReverseForward = 3
};

} // namespace vexa

namespace juce
{
template <>
struct VariantConverter<vexa::PlaybackMode> : vexa::EnumVariantConverter<vexa::PlaybackMode> {};
} // namespace juce
