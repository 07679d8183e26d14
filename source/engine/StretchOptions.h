#pragma once

namespace vexa
{

class TimestretcherState;

// The five Rubber Band option values a stretch preset stands for.
struct StretchOptions
{
    int transients = 0;
    int detector = 0;
    int pitch = 0;
    int phase = 0;
    int formant = 0;

    static StretchOptions fromState (const TimestretcherState& state);

    bool operator== (const StretchOptions& other) const noexcept
    {
        return transients == other.transients && detector == other.detector && pitch == other.pitch
               && phase == other.phase && formant == other.formant;
    }
};

} // namespace vexa
