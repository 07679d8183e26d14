#pragma once

#include "ui/kit/Palette.h"
#include "ui/sidepanel/DatabaseSettingsView.h"
#include "ui/sidepanel/GeneralSettingsView.h"

namespace vexa
{

class LayoutState;

// The settings page: the "GENERAL" and "DATABASE" tabs above the chosen
// page; the layout's settingsOrHelp flag chooses (true: general).
// Message thread.
class SettingsViewSelector : public ActionComponent,
                             public juce::ChangeListener
{
public:
    SettingsViewSelector();
    ~SettingsViewSelector() override;

    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label databaseTab, generalTab;
    DatabaseSettingsView databasePage;
    GeneralSettingsView generalPage;

    static constexpr int tabStripHeight = 34;
    static constexpr juce::uint32 chosenTabColour = Palette::grey99;
    static constexpr juce::uint32 otherTabColour = Palette::dimGrey;

private:
    void updatePage();

    LayoutState* layout = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsViewSelector)
};

} // namespace vexa
