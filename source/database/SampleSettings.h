#pragma once

namespace vexa
{

// One sample's row of sample_meta: what the analysis measured and what the
// user set. The defaults are the column defaults. A plain value.
struct SampleSettings
{
    // The two filters of a sample.
    struct Filters
    {
        bool useFilters = false;
        double lowPassCutoff = 140.0;
        double lowPassResonance = 1.0;
        bool lowPassSlope = false;
        double highPassCutoff = 0.0;
        double highPassResonance = 1.0;
        bool highPassSlope = false;
    };

    double tempo = 0.0;      // beats per minute
    int key = 0;             // key number, 0 = no key
    double length = -1.0;    // milliseconds
    bool loop = false;
    Filters filters;
    double fadeIn = 0.0;
    double fadeOut = 0.0;
    double gain = 1.0;
    double peakLevel = -1.0; // -1: not measured
};

} // namespace vexa
