#include "engine/RatioRange.h"

#include <algorithm>
#include <cmath>

namespace vexa
{

double RatioRange::fold (double ratio) const noexcept
{
    if (! std::isfinite (ratio) || ratio <= 0.0)
        return 0.0;

    // Exponent arithmetic instead of halving in a loop: a ratio of 1e-300 is
    // as quick as one of 3, and nothing is rounded on the way.
    int exponent = 0;
    const auto mantissa = std::frexp (ratio, &exponent);

    if (ratio > highest)
    {
        int highExponent = 0;
        std::frexp (highest, &highExponent);
        ratio = std::ldexp (mantissa, highExponent);

        if (ratio > highest)
            ratio *= 0.5;
    }
    else if (ratio < lowest)
    {
        int lowExponent = 0;
        std::frexp (lowest, &lowExponent);
        ratio = std::ldexp (mantissa, lowExponent);

        if (ratio < lowest)
            ratio *= 2.0;
    }

    // Only a range narrower than an octave needs this.
    return std::clamp (ratio, lowest, highest);
}

} // namespace vexa
