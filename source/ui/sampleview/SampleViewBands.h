#pragma once

#include "state/LayoutState.h"

namespace vexa
{

// The sample view's two bands in a size class: the waveform's and, below it,
// the controls' (none in the smallest class, where the controls sit beside
// the waveform). `height` is the view's height less its bottom margin.
struct SampleViewBands
{
    int waveformY = 0, waveformHeight = 0, controlsY = 0, controlsHeight = 0;

    static SampleViewBands forSize (LayoutState::ViewSize size, int height);
};

} // namespace vexa
