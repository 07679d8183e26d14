/*
 * Asks a yes/no question in a small box placed beside an anchor component. show sets the text and
 * places the box, and place runs again on each resize to follow the anchor. Both buttons go
 * through answer, which leaves hiding to the callback, whereas a click outside hides first and
 * then reports No. The callback is set apart from show and stays installed until it is replaced.
 */
#include "ui/kit/MiniConfirmation.h"

#include "ui/kit/Palette.h"

namespace vexa
{

namespace
{
    // The composite deletes its children, so the raw pointers need no other owner. The image has
    // the buttons' own size, 27 by 17, because ImageRaw draws it unscaled.
    std::unique_ptr<juce::Drawable> answerImage (const juce::String& text, juce::Colour fill, const juce::Font& font)
    {
        auto image = std::make_unique<juce::DrawableComposite>();
        auto* box = new juce::DrawablePath();
        juce::Path path;
        path.addRoundedRectangle (0.0f, 0.0f, 27.0f, 17.0f, 2.0f);
        box->setPath (path);
        box->setFill (fill);
        image->addAndMakeVisible (box);
        auto* label = new juce::DrawableText();
        label->setText (text);
        label->setFont (font, true);
        label->setColour (juce::Colours::white);
        label->setJustification (juce::Justification::centred);
        label->setBoundingBox (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 27.0f, 17.0f)));
        image->addAndMakeVisible (label);
        return image;
    }
} // namespace

void MiniConfirmation::Container::Background::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (Palette::dimGrey));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
}

MiniConfirmation::Container::Container()
{
    addAndMakeVisible (background);
    label.setFont ((*fonts)[EmbeddedFonts::signikaRegular13]);
    label.setJustificationType (juce::Justification::topLeft);
    label.setBorderSize ({});
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    const auto font = (*fonts)[EmbeddedFonts::signikaRegular13];
    const auto yesNormal = answerImage (juce::translate ("Yes"), juce::Colour (Palette::accent), font);
    const auto yesOver = answerImage (juce::translate ("Yes"), juce::Colour (Palette::accentOver), font);
    const auto noNormal = answerImage (juce::translate ("No"), juce::Colour (Palette::grey7f), font);
    const auto noOver = answerImage (juce::translate ("No"), juce::Colour (Palette::grey94), font);
    // setImages copies the drawables, so the local ones may end with the constructor.
    yes.setImages (yesNormal.get(), yesOver.get());
    no.setImages (noNormal.get(), noOver.get());
    yes.setSize (27, 17);
    no.setSize (27, 17);
    addAndMakeVisible (yes);
    addAndMakeVisible (no);

    alwaysAsk.setButtonText (juce::translate ("Always ask?"));
    alwaysAsk.setClickingTogglesState (true);
    alwaysAsk.setToggleState (true, juce::dontSendNotification);
    alwaysAsk.setLookAndFeel (&tickBoxLookAndFeel);
    addChildComponent (alwaysAsk);
}

MiniConfirmation::Container::~Container()
{
    // tickBoxLookAndFeel is declared after the button and so destroyed before it; the button has
    // to let go of it first.
    alwaysAsk.setLookAndFeel (nullptr);
}

void MiniConfirmation::Container::resized()
{
    background.setBounds (getLocalBounds());
    label.setBounds (6, 6, getWidth() - 12, 20);
    // In the 150 by 50 box Yes spans 84 to 111 and No 117 to 144, which leaves 6 pixels between
    // them, to the right and below.
    yes.setTopLeftPosition (getWidth() - 66, getHeight() - 23);
    no.setTopLeftPosition (getWidth() - 33, getHeight() - 23);
    alwaysAsk.setBounds (3, getHeight() - 40, 100, 12);
}

MiniConfirmation::MiniConfirmation()
{
    setName ("MiniConfirmation");
    addAndMakeVisible (container);
    container.yes.onClick = [this]
    { answer (true); };
    container.no.onClick = [this]
    { answer (false); };
    setVisible (false);
}

MiniConfirmation::~MiniConfirmation() = default;

void MiniConfirmation::show (const juce::String& text, juce::Point<int> newOffset, juce::Component* newAnchor)
{
    offset = newOffset;
    anchor = newAnchor;
    anchorMode = 1;
    container.label.setText (text, juce::dontSendNotification);
    // Comes before place, which picks the box's height by the tick box's visibility.
    container.alwaysAsk.setVisible (false);
    setVisible (true);
    toFront (false);
    place();
}

void MiniConfirmation::setCallback (Callback callback)
{
    container.callback = std::move (callback);
}

void MiniConfirmation::hide()
{
    // Without an anchor, later resizes leave the box where it is.
    anchor = nullptr;
    setVisible (false);
}

void MiniConfirmation::answer (bool yes)
{
    // The callback hides the box and may ask again: run a copy.
    if (auto callback = container.callback)
        callback (yes, container.alwaysAsk.getToggleState());
}

void MiniConfirmation::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent != this || ! e.mods.isLeftButtonDown())
        return;
    // Hidden before the callback runs, so that a callback which calls show again isn't undone.
    setVisible (false);
    if (auto callback = container.callback)
        callback (false, true);
}

void MiniConfirmation::resized()
{
    place();
}

void MiniConfirmation::place()
{
    if (anchor == nullptr)
        return;

    // The anchor may have another parent, so its corner is converted to this component's
    // coordinates. An anchor 30 wide at 200, 40 with an offset of 160, 10 puts the box at 70, 30.
    const auto position = getLocalPoint (anchor->getParentComponent(), anchor->getPosition());
    auto x = position.x - offset.x;
    auto y = position.y - offset.y;
    if (anchorMode == 1 || anchorMode == 3)
        x += anchor->getWidth();
    if (anchorMode == 2 || anchorMode == 3)
        y += anchor->getHeight();
    container.setBounds (x, y, boxWidth, container.alwaysAsk.isVisible() ? boxHeightWithTickBox : boxHeight);
}

} // namespace vexa
