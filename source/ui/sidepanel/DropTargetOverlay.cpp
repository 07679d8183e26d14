/*
 * Draws a blue frame and tint over a drop area, with one of two drawings on top. The drawings are
 * built from paths or handed to the constructor, added hidden by init(), placed by resized() and
 * chosen between in visibilityChanged() each time the overlay is shown. Either drawing may be
 * null, and each use checks for that. The overlay takes no mouse clicks, so they reach what lies
 * beneath.
 */
#include "ui/sidepanel/DropTargetOverlay.h"

#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/Icons.h"

namespace vexa
{
namespace
{
    constexpr float badgeWidth = 124.98f, badgeHeight = 39.88f, badgeCorner = 3.0f;
    constexpr float discSize = 145.0f;
    constexpr int introIconSize = 148;

    std::unique_ptr<juce::DrawablePath> filled (const juce::Path& path, juce::Colour colour)
    {
        auto drawable = std::make_unique<juce::DrawablePath>();
        drawable->setPath (path);
        drawable->setFill (colour);
        return drawable;
    }

    // The folder symbol of the icon set, fitted into `area`, in white.
    std::unique_ptr<juce::Drawable> folderIn (juce::Rectangle<float> area)
    {
        // An icon that cannot be created comes back as null, and the callers then build their
        // drawing without a folder.
        auto folder = Icons::create ("folder_icn", juce::Colours::white);
        if (folder != nullptr)
            folder->setTransformToFit (area, juce::RectanglePlacement::centred);
        return folder;
    }
} // namespace

DropTargetOverlay::DropTargetOverlay()
    : DropTargetOverlay (createAddLibraryBadge(), createIntroFolderIcon())
{
}

DropTargetOverlay::DropTargetOverlay (std::unique_ptr<juce::Drawable> badge, std::unique_ptr<juce::Drawable> icon)
    : addLibraryBadge (std::move (badge)),
      introFolderIcon (std::move (icon))
{
    setInterceptsMouseClicks (false, false);
}

std::unique_ptr<juce::Drawable> DropTargetOverlay::createAddLibraryBadge()
{
    auto badge = std::make_unique<juce::DrawableComposite>();
    juce::Path back;
    back.addRoundedRectangle (0.0f, 0.0f, badgeWidth, badgeHeight, badgeCorner);
    // A DrawableComposite deletes its children when it is destroyed, so ownership passes to the
    // badge with release(). The order of adding is the order of painting, which is why the
    // background goes first.
    badge->addAndMakeVisible (filled (back, juce::Colour (blue)).release());

    if (auto folder = folderIn ({ 10.0f, 9.0f, 24.0f, 22.0f }))
        badge->addAndMakeVisible (folder.release());
    juce::Path plus;
    // The two bars cross at 22, 21: one is 3 wide and 9 high, the other 9 wide and 3 high.
    plus.addRectangle (20.5f, 16.5f, 3.0f, 9.0f);
    plus.addRectangle (17.5f, 19.5f, 9.0f, 3.0f);
    badge->addAndMakeVisible (filled (plus, juce::Colours::white).release());

    // The words as shapes, so the badge looks the same whatever fonts there are.
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    juce::GlyphArrangement glyphs;
    // The words start at 40, to the right of the folder, and have 78.98 of width, which leaves 6
    // free before the badge's right edge. The limit of one line makes the text squeeze rather than
    // wrap.
    glyphs.addFittedText (fonts->withPointHeight (EmbeddedFonts::ralewayBold, 13.0f), "ADD LIBRARY", 40.0f, 0.0f,
                          badgeWidth - 46.0f, badgeHeight, juce::Justification::centredLeft, 1);
    juce::Path words;
    glyphs.createPath (words);
    badge->addAndMakeVisible (filled (words, juce::Colours::white).release());

    badge->setBoundingBox (juce::Rectangle<float> (0.0f, 0.0f, badgeWidth, badgeHeight));
    badge->resetContentAreaAndBoundingBoxToFitChildren();
    return badge;
}

std::unique_ptr<juce::Drawable> DropTargetOverlay::createIntroFolderIcon()
{
    auto icon = std::make_unique<juce::DrawableComposite>();
    juce::Path disc;
    disc.addEllipse (0.0f, 0.0f, discSize, discSize);
    icon->addAndMakeVisible (filled (disc, juce::Colour (blue)).release());
    if (auto folder = folderIn ({ 40.0f, 40.0f, 65.0f, 65.0f }))
        icon->addAndMakeVisible (folder.release());
    icon->resetContentAreaAndBoundingBoxToFitChildren();
    return icon;
}

void DropTargetOverlay::init()
{
    for (auto* drawing : { addLibraryBadge.get(), introFolderIcon.get() })
        if (drawing != nullptr)
        {
            drawing->setInterceptsMouseClicks (false, false);
            // Added without being made visible, since the choice between the two is not made until
            // the overlay itself appears.
            addChildComponent (drawing);
        }
}

// The intro question is asked at the moment of showing, so a change while the overlay is already
// up is not picked up until it is shown again. With no isIntroShowing set, the badge is used.
void DropTargetOverlay::visibilityChanged()
{
    if (! isVisible())
        return;
    const auto intro = isIntroShowing != nullptr && isIntroShowing();
    if (introFolderIcon != nullptr)
        introFolderIcon->setVisible (intro);
    if (addLibraryBadge != nullptr)
        addLibraryBadge->setVisible (! intro);
}

void DropTargetOverlay::resized()
{
    const auto w = getWidth(), h = getHeight();
    if (introFolderIcon != nullptr)
    {
        // The position follows the overlay's size while the icon's size stays fixed. An overlay of
        // 1000 by 1000 puts it at 270, 561, the fractions being cut off.
        introFolderIcon->setBounds ((int) ((double) w * 0.2709270927092709), (int) ((double) h * 0.5617283950617284),
                                    introIconSize, introIconSize);
        introFolderIcon->setTransformToFit (introFolderIcon->getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
    if (addLibraryBadge != nullptr)
    {
        // The badge is centred by a transform, so its drawing keeps its own coordinates and size.
        // The built-in one, 124.98 by 39.88, rounds up to 125 by 40; an overlay 325 wide shifts it
        // right by 100.
        const auto size = addLibraryBadge->getDrawableBounds().getSmallestIntegerContainer();
        addLibraryBadge->setTransform (juce::AffineTransform::translation ((float) ((w - size.getWidth()) / 2),
                                                                           (float) ((h - size.getHeight()) / 2)));
    }
}

// Painted beneath the two child drawings. The frame is four filled bands, and the tint uses the
// same blue at an alpha of 0.2 so that the content below stays readable.
void DropTargetOverlay::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (blue));
    g.fillRect (0, 0, w, frame);
    g.fillRect (0, h - frame, w, frame);
    g.fillRect (0, 0, frame, h);
    g.fillRect (w - frame, 0, frame, h);
    g.setColour (juce::Colour (blue).withAlpha (0.2f));
    g.fillRect (frame, frame, w - frame, h - frame);
}

} // namespace vexa
