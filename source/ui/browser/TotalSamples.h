#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/Palette.h"

namespace vexa
{

class LibraryState;
class SampleListModel;

// The result count in the table's header: "(shown/total files shown)". It
// asks for no repaint of its own; the list's repaint after each result
// brings the new counts. Message thread.
class TotalSamples : public ActionComponent,
                     public juce::ChangeListener
{
public:
    TotalSamples();
    ~TotalSamples() override;

    void init() override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void setCounts (int shownCount, int totalCount) noexcept { shown = shownCount, total = totalCount; }
    juce::String getText() const;

    // n up to 1000; then thousands with two decimals up to 10000, one above.
    static juce::String count (int n);
    static juce::String textFor (int shown, int total, int width);

    static constexpr int narrowWidth = 130;
    static constexpr juce::uint32 colour = Palette::dimGrey;

private:
    juce::SharedResourcePointer<LibraryState> library;
    SampleListModel* sampleList = nullptr;
    int shown = 0, total = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TotalSamples)
};

} // namespace vexa
