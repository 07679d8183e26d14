/*
 * Fills a ratio table by formula at construction; later, reads clamp the note while out-of-range
 * writes are dropped.
 */
#include "engine/TuningTable.h"

#include <algorithm>
#include <cmath>

namespace vexa
{

TuningTable::TuningTable()
{
    // Note 72 gives 2.0, note 48 gives 0.5.
    for (int note = 0; note < numNotes; ++note)
        ratios[(size_t) note] = std::pow (2.0, (note - referenceNote) / 12.0);
}

TuningTable TuningTable::makeEqualTempered()
{
    return {};
}

double TuningTable::getRatio (int note) const noexcept
{
    return ratios[(size_t) std::clamp (note, 0, numNotes - 1)];
}

void TuningTable::setRatio (int note, double ratio) noexcept
{
    if (note >= 0 && note < numNotes)
        ratios[(size_t) note] = ratio;
}

} // namespace vexa
