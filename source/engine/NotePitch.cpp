/*
 * Multiplies a note's tuning ratio by its semitone shift, 12 doubling it, then folds the product.
 */
#include "engine/NotePitch.h"

#include <cmath>

namespace vexa
{

double NotePitch::of (const TuningTable& tuning, int note, double semitones) noexcept
{
    return range.fold (tuning.getRatio (note) * std::pow (2.0, semitones / 12.0));
}

} // namespace vexa
