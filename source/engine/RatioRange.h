#pragma once

namespace vexa
{

// A range of pitch or time ratios the preview engine can render, and the one
// rule for a ratio outside it: moved by the fewest whole octaves that bring
// it inside, so a note keeps its pitch class. Any thread; plain arithmetic.
struct RatioRange
{
    // highest should be at least twice lowest, so every ratio has an octave inside.
    double lowest = 1.0;
    double highest = 1.0;

    bool contains (double ratio) const noexcept { return ratio >= lowest && ratio <= highest; }

    // The ratio inside the range; 0 when it is not a positive finite number,
    // which no octave can bring in.
    double fold (double ratio) const noexcept;
};

} // namespace vexa
