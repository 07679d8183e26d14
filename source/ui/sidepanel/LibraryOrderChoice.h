#pragma once

#include "ui/kit/ActionComponent.h"

#include <functional>

namespace vexa
{

class LayoutState;

// The libraries page's sort chooser: a click on the text flips ascending and
// descending, a click on the chevron chooses the sort property. It keeps
// itself as wide as its text plus the chevron. Message thread.
class LibraryOrderChoice : public ActionComponent,
                           public juce::SettableTooltipClient,
                           public juce::ChangeListener
{
public:
    LibraryOrderChoice();
    ~LibraryOrderChoice() override;

    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // The chevron's popup, synchronous; answers the chosen id (0 dismissed).
    // Tests replace it.
    std::function<int (juce::PopupMenu&)> showMenu;

    std::function<void()> onChange;
    juce::Font font;

    const juce::String& getText() const noexcept { return text; }
    static juce::String textFor (int sortField, bool forwards);

    static constexpr int nameItemId = 1000, customItemId = 1001, dateItemId = 1002;

private:
    int textWidth() const;
    void fitToText();

    juce::String text;
    bool overChevron = false;
    LayoutState* layout = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryOrderChoice)
};

} // namespace vexa
