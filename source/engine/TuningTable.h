#pragma once

#include <array>

namespace vexa
{

// Frequency ratio of every MIDI note 0..127 relative to note 60. Copied by value.
class TuningTable
{
public:
    static constexpr int numNotes = 128;
    static constexpr int referenceNote = 60;

    // Equal temperament.
    TuningTable();

    static TuningTable makeEqualTempered();

    // The note is held within 0..127.
    double getRatio (int note) const noexcept;
    void setRatio (int note, double ratio) noexcept;

    bool operator== (const TuningTable& other) const noexcept { return ratios == other.ratios; }

private:
    std::array<double, numNotes> ratios;
};

} // namespace vexa
