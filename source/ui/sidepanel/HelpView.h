#pragma once

#include "ui/kit/LeftClickOnly.h"
#include "ui/kit/Palette.h"
#include "ui/kit/QuickHelpWrapper.h"
#include "ui/kit/LeftPanelContentHeader.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexa
{

// The "HELP & SUPPORT" page of the help window: its header, the context help,
// links to the tutorials, the About box and support, the version and plug-in
// format (a right click copies them), and the free-product note with the
// shop link. init() runs each time the window opens. Message thread.
class HelpView : public ActionComponent
{
public:
    HelpView();
    ~HelpView() override;

    void init() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    juce::HyperlinkButton& getTutorialLink() noexcept { return tutorialLink; }
    juce::HyperlinkButton& getAboutLink() noexcept { return aboutLink; }
    juce::HyperlinkButton& getSupportLink() noexcept { return supportLink; }
    juce::HyperlinkButton& getShopLink() noexcept { return shopLink; }
    juce::Label& getVersionLabel() noexcept { return versionLabel; }
    LeftPanelContentHeader& getHeader() noexcept { return header; }
    QuickHelpWrapper& getContextHelp() noexcept { return contextHelp; }
    int getTextTop() const noexcept { return textTop; }

    static juce::String formatLabel (juce::AudioProcessor::WrapperType type);
    static juce::String tutorialAddress();
    static juce::String shopAddress();

    static constexpr juce::uint32 linkColour = Palette::grey99;
    static constexpr juce::uint32 versionColour = Palette::dimGrey;

private:
    // Opens its address through the product's opener; the About link has none.
    class Link : public LeftClickOnly<juce::HyperlinkButton>
    {
    public:
        using LeftClickOnly<juce::HyperlinkButton>::LeftClickOnly;
        juce::String address;

    private:
        void clicked() override;
    };

    void hoverHelp (juce::Button& link, const juce::String& title, const juce::String& text);

    Link tutorialLink, aboutLink, supportLink;
    juce::Label versionLabel;
    LeftPanelContentHeader header;
    QuickHelpWrapper contextHelp;
    int textTop = 0;
    Link shopLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpView)
};

} // namespace vexa
