/*
 * Divides the view's height into the waveform band and the controls band by plain arithmetic, with
 * 8 pixels of offset above both. Every size is clamped at zero, so a very low view gives empty
 * bands instead of negative heights.
 */
#include "ui/sampleview/SampleViewBands.h"

#include <juce_core/juce_core.h>

namespace vexa
{

SampleViewBands SampleViewBands::forSize (LayoutState::ViewSize size, int height)
{
    const auto Hp = height;
    int My = 0, M = 0, By = 0, B = 0;
    switch (size)
    {
        case LayoutState::smallest:
            My = 8 + juce::jmin (Hp, 40);
            M = juce::jmin (juce::jmax (0, Hp - juce::jmin (Hp, 40)), 50);
            break;
        case LayoutState::small:
            B = juce::jmax (0, juce::jmin (Hp - 2, 35));
            By = Hp - 2 - B + 8;
            M = juce::jmin (juce::jmax (0, By - 8), 50);
            My = By - M;
            break;
        case LayoutState::medium:
        {
            B = juce::jmax (0, juce::jmin (Hp - 2, 35));
            By = Hp - 2 - B + 8;
            const auto rest = juce::jmax (0, By - 8);
            My = 8 + juce::jmin (rest, 69);
            M = juce::jmin (juce::jmax (0, By - My), 60);
            break;
        }
        case LayoutState::large:
        default:
        {
            // The controls take up to 80 pixels and the waveform gets the remainder: height 200
            // gives waveformY 77, controlsHeight 80, controlsY 128 and waveformHeight 51.
            My = 8 + juce::jmin (Hp, 69);
            B = juce::jmin (juce::jmax (0, Hp - juce::jmin (Hp, 69)), 80);
            By = 8 + Hp - B;
            M = juce::jmax (0, By - My);
            break;
        }
    }
    return { My, M, By, B };
}

} // namespace vexa
