#pragma once

#include "ui/kit/ActionComponent.h"

#include <functional>

namespace vexa
{

class LayoutState;

// The account page's pack sort chooser: a click on the text flips ascending
// and descending, a click on the chevron chooses Name, Label or Genre. It
// keeps itself as wide as its text plus the chevron. Message thread.
class PackOrderChoice : public ActionComponent,
                        public juce::ChangeListener,
                        public juce::SettableTooltipClient
{
public:
    PackOrderChoice();
    ~PackOrderChoice() override;

    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onChange;
    // The chevron's popup, synchronous; answers the chosen id (0 dismissed).
    // Tests replace it.
    std::function<int (juce::PopupMenu&)> showMenu;
    juce::Font font;

    const juce::String& getText() const noexcept { return text; }
    static juce::String textFor (int sortField, bool forwards);

    static constexpr int nameItemId = 1000, labelItemId = 1001, genreItemId = 1002;
    static constexpr int byName = 0, byGenre = 1, byLabel = 2;

private:
    int textWidth() const;

    bool overArrow = false;
    juce::String text;
    LayoutState* layout = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackOrderChoice)
};

} // namespace vexa
