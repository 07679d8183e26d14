#pragma once

#include <vector>

namespace vexa
{

// A two-channel band-limited resampler at one fixed ratio, for the offline
// renderer's pitch shift: a Kaiser-windowed sinc (90 dB stop band, 31 zero
// crossings a side, pass band to 0.975 of the lower Nyquist frequency), the
// design of Rubber Band's own "fastest tolerable" resampler, but with its
// phases worked out once per ratio instead of interpolated for every tap.
// The ratio is held as a fraction with at most maxPhases phases; the first
// output frame lies on the first input frame, so nothing is delayed.
// allocate() sizes everything; after it nothing allocates. One thread.
class PitchResampler
{
public:
    static constexpr int channels = 2;
    static constexpr int maxPhases = 1024;
    // The ratios allocate() makes room for: a pitch scale of 4 either way.
    static constexpr double lowestRatio = 0.25;
    static constexpr double highestRatio = 4.0;

    // Room for the widest filter and for pulls of up to maxPushFrames frames
    // at the lowest ratio, pushed maxPushFrames at a time.
    void allocate (int maxPushFrames);
    bool isAllocated() const noexcept { return ! table.empty(); }

    // Output frames per input frame, held within the allocated ratios; the
    // filter is rebuilt, and the frames held forgotten, only when the
    // fraction changes.
    void setRatio (double outputPerInput) noexcept;
    // The fraction in use, which the caller's time ratio should follow.
    double getRatio() const noexcept { return (double) phases / (double) step; }

    // Forgets every frame: the next frame pushed is the first.
    void reset() noexcept;

    // Takes up to frames frames of both channels (fewer when full); returns the number taken.
    int push (const float* const* input, int frames) noexcept;
    // Frames a push can take now.
    int space() const noexcept;
    // Frames that can be pulled now.
    int available() const noexcept;
    // How many more input frames the next outputs frames need.
    int inputFor (int outputs) const noexcept;
    // Writes up to frames output frames; returns the number written.
    int pull (float* const* output, int frames) noexcept;

private:
    void buildTable() noexcept;
    void compact() noexcept;

    std::vector<float> table;
    std::vector<float> history[channels];
    int capacity = 0;
    int maxTaps = 0;

    // The ratio is phases / step: each output frame moves step phases on,
    // and phases phases make one input frame.
    int phases = 1, step = 1;
    int taps = 0;
    // The frames held, and where the next output's filter starts within them.
    int filled = 0, start = 0, phase = 0;
};

} // namespace vexa
