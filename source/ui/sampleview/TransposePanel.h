#pragma once

#include "ui/sampleview/KeyDropdown.h"
#include "ui/sampleview/ParameterFollower.h"
#include "ui/sampleview/TransposeScrub.h"

namespace vexa
{

class SamplerState;
class SelectedSampleState;

// The "Pitch" part of the playback bar: the target key and the extra
// transposition in semitones and cents. Follows host automation of the
// transposition through a follower that brings the newest value to the
// message thread. Message thread.
class TransposePanel : public ActionComponent,
                       public juce::ChangeListener
{
public:
    TransposePanel();
    ~TransposePanel() override;

    void init() override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    KeyDropdown& getKeyDropdown() noexcept { return keyDropdown; }
    TransposeScrub& getTransposeField() noexcept { return transposeField; }
    ParameterFollower& getTransposeFollower() noexcept { return transposeFollower; }

    static constexpr int panelWidth = 171;
    static constexpr int followIntervalMs = 100;

private:
    void applyHostTranspose (float semitones);

    SamplerState* samplerState = nullptr;
    SelectedSampleState* selectedSample = nullptr;
    KeyDropdown keyDropdown;
    TransposeScrub transposeField;
    ParameterFollower transposeFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransposePanel)
};

} // namespace vexa
