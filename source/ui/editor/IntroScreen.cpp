/*
 * A welcome screen with two large icon buttons, one leading to the account panel and one to adding
 * a library, plus a close cross. The constructor creates the images, and init() makes them visible
 * and wires the clicks. Each click hides the screen, and visibilityChanged() records that in the
 * layout state, whichever way the screen was shown or hidden. Positions scale with the component
 * from a fixed design size while icon and font sizes stay constant, and paint() takes its caption
 * centres from the icons that resized() placed.
 */
#include "ui/editor/IntroScreen.h"

#include "controller/AppActions.h"
#include "controller/LibraryActions.h"
#include "controller/WindowCommands.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/Icons.h"

namespace vexa
{

IntroIcon::IntroIcon (std::unique_ptr<juce::Drawable> n, std::unique_ptr<juce::Drawable> h)
    : juce::Button ("IntroIcon"),
      normal (std::move (n)),
      hover (std::move (h))
{
    // The image depends on the mouse being over the button, so entering and leaving must trigger a
    // repaint.
    setRepaintsOnMouseActivity (true);
}

void IntroIcon::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // A missing image leaves the button invisible but still clickable.
    auto* image = highlighted ? hover.get() : normal.get();
    if (image != nullptr)
        image->drawWithin (g, getLocalBounds().toFloat(),
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
}

IntroScreen::IntroScreen()
    : logo (Icons::create ("intro_vexa_icn", juce::Colour (greyColour))),
      accountIcon (Icons::create ("intro_acct", juce::Colours::white),
                   Icons::create ("intro_acct_hover", juce::Colour (hoverColour))),
      folderIcon (Icons::create ("intro_folder", juce::Colours::white),
                  Icons::create ("intro_folder_hover", juce::Colour (hoverColour)))
{
    setName ("IntroScreen");
    // Two crossing diagonals in a 16 x 16 square, the same size resized() gives the button.
    juce::Path cross;
    cross.addLineSegment ({ 0.0f, 0.0f, 16.0f, 16.0f }, 2.0f);
    cross.addLineSegment ({ 16.0f, 0.0f, 0.0f, 16.0f }, 2.0f);
    closeButton.setShape (cross, false, true, false);
    // An empty drawable takes the place of a missing icon, so init() and resized() can use the
    // logo without a null check.
    if (logo == nullptr)
        logo = std::make_unique<juce::DrawablePath>();
}

void IntroScreen::init()
{
    // Clicks on the logo fall through to the screen behind it.
    logo->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*logo);
    addAndMakeVisible (accountIcon);
    addAndMakeVisible (folderIcon);
    addAndMakeVisible (closeButton);

    closeButton.onClick = [this]
    { setVisible (false); };
    // Hiding comes first, so the layout state already says the screen is gone when the command
    // runs. Without a controller the click still closes the screen.
    accountIcon.onClick = [this]
    {
        setVisible (false);
        if (actions != nullptr)
            actions->getWindowCommands().showAccountPanel();
    };
    folderIcon.onClick = [this]
    {
        setVisible (false);
        if (actions != nullptr)
            actions->getLibraryActions().addLibrary();
    };
}

void IntroScreen::visibilityChanged()
{
    // Visibility can change before a controller is attached or while there is no layout state;
    // nothing is recorded then.
    if (actions != nullptr)
        if (auto* layout = actions->getModel().getLayoutState())
            layout->introScreenVisible = isVisible();
}

void IntroScreen::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // Maps a design position to the current size. At half the design width, x 652 becomes 326, but
    // the icon there is still 148 wide.
    const auto at = [w, h] (float x, float y)
    { return juce::Point<int> ((int) (w * x / designWidth), (int) (h * y / designHeight)); };
    const auto logoAt = at (450.0f, 58.0f);
    // A drawable is scaled and placed by a transform, not by setBounds() as the buttons are.
    logo->setTransformToFit (juce::Rectangle<int> (logoAt.x, logoAt.y, 200, 200).toFloat(),
                             juce::RectanglePlacement::centred);
    const auto accountAt = at (652.0f, 364.0f), folderAt = at (301.0f, 364.0f);
    accountIcon.setBounds (accountAt.x, accountAt.y, 148, 148);
    folderIcon.setBounds (folderAt.x, folderAt.y, 148, 148);
    // Pinned to the corner instead of scaled: 26 minus its width of 16 leaves a gap of 10 at the
    // right.
    closeButton.setBounds (getWidth() - 26, 10, 16, 16);
}

// Measures with the font currently set on g, so setFont() must come before this call. A text 120
// wide around centre 400 starts at 340.
void IntroScreen::drawCentred (juce::Graphics& g, const juce::String& text, float centreX, float baseline)
{
    const auto width = g.getCurrentFont().getStringWidthFloat (text);
    g.drawSingleLineText (text, (int) (centreX - width / 2.0f), (int) baseline);
}

void IntroScreen::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (juce::Colour (backgroundColour));

    g.setColour (juce::Colour (greyColour));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayBold, 30.0f));
    g.drawText (TRANS ("Welcome to Vexa Tonalith"), juce::Rectangle<int> (0, (int) (h * 287.0f / designHeight), getWidth(), 30),
                juce::Justification::centredTop, true);

    g.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, 20.0f));
    drawCentred (g, TRANS ("or"), w / 2.0f, h * 445.0f / designHeight);

    // Taken from the real bounds, because the fixed icon size means the centres do not scale like
    // the left edges.
    const auto folderX = (float) folderIcon.getBounds().getCentreX();
    const auto accountX = (float) accountIcon.getBounds().getCentreX();
    g.setColour (juce::Colours::white);
    drawCentred (g, TRANS ("Drag a sample folder here"), folderX, h * 545.0f / designHeight);
    drawCentred (g, TRANS ("Log in to your Vexa account"), accountX, h * 545.0f / designHeight);

    g.setColour (juce::Colour (greyColour));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, 12.0f));
    drawCentred (g, TRANS ("Start with something small."), folderX, h * 570.0f / designHeight);
    drawCentred (g, TRANS ("Sample analysis can take a while."), folderX, h * 588.0f / designHeight);
    drawCentred (g, TRANS ("Browse and download your Vexa purchases."), accountX, h * 570.0f / designHeight);
}

} // namespace vexa
