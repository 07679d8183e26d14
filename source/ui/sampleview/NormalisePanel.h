#pragma once

#include "ui/sampleview/LevelScrub.h"
#include "ui/kit/LeftClickOnly.h"

namespace vexa
{

// The "Level" part of the playback bar: loudness normalisation of the
// preview on or off, and the level it normalises to. Message thread.
class NormalisePanel : public ActionComponent,
                       public juce::SettableTooltipClient
{
public:
    NormalisePanel();

    void init() override;
    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    juce::ToggleButton& getTickBox() noexcept { return tickBox; }
    LevelScrub& getLevelField() noexcept { return levelField; }

    static constexpr int panelWidth = 165;

private:
    LeftClickOnly<juce::ToggleButton> tickBox { {} };
    LevelScrub levelField;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NormalisePanel)
};

} // namespace vexa
