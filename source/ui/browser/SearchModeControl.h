#pragma once

#include "state/LibraryState.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/ArrowHoverButton.h"

namespace vexa
{

class SearchFilterState;

// Shows whether several selected tags narrow (AND) or widen (OR) the search,
// and asks the controller to flip it. Holds no mode of its own: it relabels
// on every change of the search filter. Message thread.
class SearchModeControl : public ActionComponent,
                          public juce::ChangeListener
{
public:
    SearchModeControl();
    ~SearchModeControl() override;

    void init() override;

    juce::Label& getModeLabel() noexcept { return modeLabel; }
    ArrowHoverButton& getPreviousArrow() noexcept { return previousArrow; }
    ArrowHoverButton& getNextArrow() noexcept { return nextArrow; }
    float getIconAlpha() const noexcept { return iconAlpha; }

    static constexpr int width = 145, height = 14;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    bool isBetweenArrows (const juce::MouseEvent&) const;
    void showModeHelp();
    void updateEnablement();

    ArrowHoverButton previousArrow, nextArrow;
    juce::Label modeLabel;
    std::unique_ptr<juce::Drawable> tagIcon;
    SearchFilterState* searchFilter = nullptr;
    juce::SharedResourcePointer<LibraryState> library;
    float iconAlpha = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchModeControl)
};

} // namespace vexa
