#pragma once

#include "ui/kit/Palette.h"
#include "ui/sampleview/ControlsBase.h"
#include "ui/kit/ActionComponent.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace vexa
{

class AudioFiltersState;
class AudioLibraryItem;
class LayoutState;
class SelectedSampleState;

// The knob row of the selected-sample panel: gain, fades, cutoffs and the
// filter switch bound to the host parameters, drawn as knobs in the largest
// size class and as "Name: value" text otherwise. Every edit, the host's
// automation included, is stored as the setting of the sample it was made
// for: an edit still waiting when the selection moves on is stored on the
// sample before, never on the next one. Message thread; the parameter
// listener only records the edit (any thread).
class ParameterControls : public ActionComponent,
                          public juce::ChangeListener,
                          public ControlsBase,
                          private juce::ValueTree::Listener,
                          private juce::AudioProcessorParameter::Listener
{
public:
    ParameterControls();
    ~ParameterControls() override;

    void init() override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseUp (const juce::MouseEvent&) override;

    std::shared_ptr<AudioLibraryItem> getCurrentItem() const { return currentItem; }
    int getFirstSeparatorX() const noexcept { return firstSeparatorX; }
    int getSecondSeparatorX() const noexcept { return secondSeparatorX; }

    // How the filter menu is shown (at the mouse); tests put a chooser here.
    std::function<int (juce::PopupMenu&)> showMenu;

    static constexpr juce::uint32 separatorColour = Palette::dark;
    static constexpr int fadeDragPixels = 100;

private:
    enum Unit
    {
        gainUnit,
        fadeInUnit,
        fadeOutUnit,
        lowPassUnit,
        highPassUnit,
        filterUnit,
        unitCount
    };

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    void applyLayoutState();
    void layOutKnobs();
    void layOutText();
    void selectionMoved();
    std::shared_ptr<AudioLibraryItem> itemFor (int fileId) const;
    void storeCurrent (Unit unit);
    void storeRecorded (Unit unit, int fileId, float value);
    void storeFilters (const std::shared_ptr<AudioLibraryItem>& item, bool on, double lowPassCutoff, double highPassCutoff,
                       const AudioFiltersState* filters);
    void showFilterSettings (bool lowPassFilter);

    // An edit not yet stored: the sample's file id and the value, in one word
    // so that any thread can leave it and the message thread take it whole.
    static std::uint64_t pack (int fileId, float value);
    static void unpack (std::uint64_t record, int& fileId, float& value);
    static constexpr std::uint64_t noRecord = ~(std::uint64_t) 0;

    std::shared_ptr<AudioLibraryItem> currentItem;
    LayoutState* layout = nullptr;
    SelectedSampleState* selected = nullptr;
    AudioFiltersState* filters = nullptr;
    int firstSeparatorX = 0, secondSeparatorX = 0;
    std::array<juce::RangedAudioParameter*, unitCount> parameters {};
    std::array<int, unitCount> parameterIndices {};
    std::array<std::atomic<std::uint64_t>, unitCount> pendingEdits;
    std::atomic<int> editTarget { -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterControls)
};

} // namespace vexa
