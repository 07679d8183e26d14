/*
 * Shows a folder tree as nested components, one view per folder, and turns clicks into filter or
 * open/close requests. Construction builds the line and, recursively, the views under folders that
 * are already open. A click goes to the location filter actions; the view itself reacts when the
 * folder or the location filter broadcasts a change, the first adding or removing children, the
 * second recolouring. Sizes travel upwards: a view that changes size makes its parent view stack
 * its children again, up to the component holding the root.
 */
#include "ui/kit/FolderView.h"

#include "controller/AppActions.h"
#include "controller/LocationFilterActions.h"
#include "state/LayoutState.h"
#include "state/LocationFilterState.h"
#include "state/VexaModel.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Palette.h"

namespace vexa
{

namespace
{
    constexpr int showInFolderId = 1001;
} // namespace

FolderView::FolderView (AppActions* controller, const FolderState& folderToShow, bool withLine)
    : actions (controller),
      folder (folderToShow),
      hasLine (withLine)
{
    arrowPath.addTriangle (0.0f, -5.0f, 0.0f, 5.0f, 7.5f, 0.0f);
    folderIcon = Icons::create ("folder_icn");

    if (actions != nullptr)
    {
        locationFilter = actions->getModel().getLocationFilterState();
        locationFilter->addChangeListener (this);
        // The message is posted, so it arrives after construction and gives this view its colours
        // and dot through updateSelection; the filter's other listeners get it too.
        locationFilter->sendChangeMessage();
    }
    folder.addChangeListener (this);

    setup();
}

FolderView::~FolderView()
{
    if (locationFilter != nullptr)
        locationFilter->removeChangeListener (this);
    folder.removeChangeListener (this);
    children.clear();
}

bool FolderView::hasSubFolders() const
{
    return (bool) folder.getState().getProperty (FolderState::Ids::folderIsParent, false);
}

int FolderView::fileCount() const
{
    return (int) folder.getState().getProperty (FolderState::Ids::folderFileCount, 0);
}

juce::String FolderView::displayName (const juce::String& path)
{
    // The platform's own separator (and a Windows one in a stored path) ends
    // the parent part; a trailing separator is not a name.
    auto trimmed = path;
    while (trimmed.length() > 1 && (trimmed.endsWithChar ('\\') || trimmed.endsWithChar ('/')))
        trimmed = trimmed.dropLastCharacters (1);
    const auto cut = juce::jmax (trimmed.lastIndexOfChar ('\\'), trimmed.lastIndexOfChar ('/'));
    return cut >= 0 ? trimmed.substring (cut + 1) : trimmed;
}

void FolderView::setup()
{
    insideSelection = locationFilter != nullptr && locationFilter->isInsideSelectedFolder (folder.getFolderId());

    const auto depth = folder.getDepth();
    if (depth == 1)
    {
        indent = 26;
        recolourIcon();
        folderIcon->setTransformToFit ({ 24.0f, 3.0f, 12.0f, 12.0f }, juce::RectanglePlacement::centred);
        addAndMakeVisible (*folderIcon);
        folderIcon->setInterceptsMouseClicks (false, false);
    }
    else if (depth > 1)
    {
        // Depth 2 gives 43 and depth 3 gives 56, while a root at depth 0 keeps 0. The arrow, the
        // name and the click split in mouseUp are all placed from this value.
        indent = depth * 13 + 17;
    }

    if (hasLine)
        buildLine();
    if (hasSubFolders() && folder.isOpen())
        addChildViews();
    layoutChildren();
}

void FolderView::buildLine()
{
    const auto path = folder.getFolderName();
    setTooltip (path);
    nameLabel.setText (displayName (path), juce::dontSendNotification);
    nameLabel.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    nameLabel.setMinimumHorizontalScale (0.75f);
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setBounds (folder.getDepth() == 1 ? 45 : indent + 2, 0, 270, lineHeight);
    nameLabel.setInterceptsMouseClicks (false, false);
    juce::uint32 colour;
    if (insideSelection)
        colour = locationFilter != nullptr && locationFilter->isFolderSelected (folder.getFolderId()) ? blue : Palette::white;
    else
        colour = hasSubFolders() ? grey : darkGrey;
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (colour));
    addAndMakeVisible (nameLabel);
}

void FolderView::addChildViews()
{
    for (auto& child : folder.getChildren())
    {
        // The child's constructor runs the same setup, so open folders below it are built here
        // too. It sizes itself before it has a parent, which therefore hears nothing: the caller
        // must run layoutChildren afterwards.
        auto view = std::make_unique<FolderView> (actions, child, true);
        addAndMakeVisible (*view);
        children.push_back (std::move (view));
    }
}

void FolderView::layoutChildren()
{
    auto y = hasLine ? lineHeight : 0;
    auto width = hasLine ? minimumWidth : 0;
    for (auto& child : children)
    {
        // Only the position changes, so the child's resized isn't triggered and can't call back
        // into this loop.
        child->setBounds (0, y, child->getWidth(), child->getHeight());
        width = juce::jmax (width, child->getWidth());
        y += child->getHeight();
    }
    // An open folder with two closed children gets 22 + 22 + 22 = 66. A changed size triggers
    // resized, which passes it on to the parent; an unchanged one ends the chain.
    setSize (width, y);
}

void FolderView::resized()
{
    if (auto* parent = dynamic_cast<FolderView*> (getParentComponent()))
        parent->layoutChildren();
    else if (auto* other = getParentComponent())
        other->resized();
}

void FolderView::recolourIcon()
{
    if (folderIcon == nullptr || folder.getDepth() != 1)
        return;
    const auto wanted = juce::Colour (insideSelection ? Palette::white : grey);
    // Replaces the colour the icon has now, so iconColour must follow each change, or the next
    // call would look for a colour that is gone.
    folderIcon->replaceColour (iconColour, wanted);
    iconColour = wanted;
}

// Needs a location filter, which changeListenerCallback has checked. A selected folder doesn't
// count as inside the selection, so it turns blue and not white.
void FolderView::updateSelection()
{
    selected = locationFilter->isFolderSelected (folder.getFolderId());
    insideSelection = ! selected && locationFilter->isInsideSelectedFolder (folder.getFolderId());
    recolourIcon();

    juce::uint32 colour;
    if (insideSelection)
        colour = Palette::white;
    else if (selected)
        colour = blue;
    else if (folder.getFolderId() == -1)
        colour = red;
    else if (hasSubFolders() || fileCount() > 0)
        colour = grey;
    else
        colour = darkGrey;
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (colour));
    repaint();
}

void FolderView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (locationFilter != nullptr && source == locationFilter)
    {
        updateSelection();
        return;
    }

    if (! hasSubFolders())
        return;
    // Acts only when the open state and the child views disagree, so a repeated message from the
    // folder doesn't build the children twice.
    if (folder.isOpen() && children.empty())
    {
        addChildViews();
        layoutChildren();
    }
    else if (! folder.isOpen() && ! children.empty())
    {
        for (auto& child : children)
            removeChildComponent (child.get());
        // Must be emptied before layoutChildren, which would otherwise still add up these heights.
        children.clear();
        layoutChildren();
    }
}

void FolderView::paint (juce::Graphics& g)
{
    if (hasLine && hasSubFolders())
    {
        // Scaled, the arrow is 6 wide and 8 high; a quarter turn about (3, 0), the middle of its
        // width, points it down in place.
        auto transform = juce::AffineTransform::scale (0.8f);
        if (folder.isOpen())
            transform = transform.rotated (juce::MathConstants<float>::halfPi, 3.0f, 0.0f);
        const auto dx = (float) indent - (folder.getDepth() == 1 ? 4.5f : 8.5f);
        g.setColour (juce::Colour (grey));
        g.fillPath (arrowPath, transform.translated (dx, 10.5f));
    }
    if (selected)
    {
        g.setColour (juce::Colour (blue));
        g.fillEllipse (3.0f, 5.0f, 10.0f, 10.0f);
    }
}

void FolderView::writeHelp (const juce::String& title, const juce::String& sentence)
{
    if (actions == nullptr)
        return;
    auto* layout = actions->getModel().getLayoutState();
    layout->helpParameter = title;
    layout->helpText = sentence;
}

void FolderView::mouseEnter (const juce::MouseEvent&)
{
    if (hasSubFolders())
        writeHelp ("Filter Folder", "Click to restrict search results to this folder.  Click the arrow to "
                                    "expand/collapse this folder and see its sub-folders.");
    else if (folder.getFolderId() == -1)
        writeHelp ({}, "This folder is not in the database!");
    else if (fileCount() > 0)
        writeHelp ("Filter Folder", "Click to restrict search results to this folder.");
    else
        writeHelp ({}, "This folder contains no playable files!");
}

void FolderView::mouseExit (const juce::MouseEvent&)
{
    writeHelp ({}, {});
}

void FolderView::mouseUp (const juce::MouseEvent& e)
{
    if (actions == nullptr || e.y >= lineHeight)
        return;
    auto& filters = actions->getLocationFilterActions();

    // The released button still shows in the modifiers during mouseUp. At depth 2 the split lies
    // at 43 + 5: a click at x 48 or less opens or closes, one further right filters.
    if (e.mods.isLeftButtonDown() && ! e.mods.isRightButtonDown())
    {
        // A folder not in the database, or one with nothing under it, toggles.
        if (e.x > indent + 5 && folder.getFolderId() != -1 && (fileCount() > 0 || hasSubFolders()))
            filters.filterByFolder (folder);
        else
            filters.toggleFolderOpen (folder);
    }
    else if (e.mods.isRightButtonDown() && e.x > indent + 5)
    {
        // The view may be deleted before the menu returns its result, so the path is copied first
        // and the pointer checked after.
        const juce::Component::SafePointer<FolderView> safe (this);
        const auto path = folder.getFolderName();
        if (filters.showItemMenu ({}, true) == showInFolderId && safe != nullptr)
            LocationFilterActions::revealInFileBrowser (juce::File (path));
    }
}

} // namespace vexa
