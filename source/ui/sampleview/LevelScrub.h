#pragma once

#include "ui/sampleview/ScrubbableInput.h"

namespace vexa
{

// The normalisation level field: -12 to 0 dB, default -4, shown "-4.00dB".
// Message thread.
class LevelScrub : public ScrubbableInput
{
public:
    void init() override;

    static constexpr float lowestLevel = -12.0f;
    static constexpr float highestLevel = 0.0f;
    static constexpr float levelWheelStep = 0.01f;
};

} // namespace vexa
