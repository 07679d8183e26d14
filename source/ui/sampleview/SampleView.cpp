// Over 800 lines on purpose: the view's slots, their placing per size class
// and the refresh from the selection work on the same members; the band
// heights and the hidden-tags list already live apart.
#include "ui/sampleview/SampleView.h"

#include "controller/AppActions.h"
#include "controller/DragActions.h"
#include "controller/LocationFilterActions.h"
#include "controller/Menus.h"
#include "controller/ProductActions.h"
#include "controller/SampleEditActions.h"
#include "controller/TagActions.h"
#include "engine/DragAndDropExecutor.h"
#include "engine/TimeStretchSampler.h"
#include "state/DragOptionState.h"
#include "state/LibraryState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"
#include "ui/sampleview/EditButtonsSingle.h"
#include "ui/sampleview/SampleViewBands.h"
#include "ui/sampleview/WaveformRuler.h"
#include "ui/kit/FloatingWindowOverlay.h"
#include "ui/kit/MiniConfirmation.h"
#include "ui/kit/VexaLookAndFeel.h"
#include "ui/kit/AddTagButton.h"

namespace vexa
{

namespace
{
    constexpr juce::uint32 white = Palette::white, hover = Palette::hover;
    constexpr int bubbleDistance = 5, bubbleArrow = 5, draggingProgressMs = 66;
    constexpr int smallestMax = 137, smallMax = 170, mediumMax = 224;
    constexpr int showInFolderId = 1001;
    const juce::Point<int> confirmationOffset { 151, 51 };

    // True for an existing file, not for a folder. The absolute check has to come before the
    // juce::File is built, since JUCE asserts on relative paths in debug builds.
    bool namesFile (const juce::String& path)
    {
        return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
    }
} // namespace

SampleView::SampleView()
    : downloadButton ("Download sample", Icons::source ("cloud_dl_icn"), TRANS ("Download sample"), juce::Colour (white), juce::Colour (hover)),
      dragButton ("Drag Audio", Icons::source ("drag_icn"), {}, juce::Colour (white), juce::Colour (hover))
{
    // Menus go through this replaceable function. The default blocks until the menu closes and
    // returns the chosen id, or 0 when it is dismissed, so callers must expect the view to be gone
    // when it returns.
    showMenu = [] (juce::PopupMenu& menu, juce::Rectangle<int> target)
    {
        auto options = juce::PopupMenu::Options();
        // Without a target area JUCE opens the menu at the mouse position.
        if (! target.isEmpty())
            options = options.withTargetScreenArea (target);
        return menu.showMenu (options);
    };
}

// Undoes what init() and refresh() registered. selected and layout stay null until init() has run,
// hence the checks. The marker overlay, the hidden-tags list and the dragging progress can sit on
// the floating window rather than in this view, so they have to be taken off it by hand.
SampleView::~SampleView()
{
    stopTimer();
    if (layout != nullptr)
        layout->removeChangeListener (this);
    if (selected != nullptr)
        selected->removeChangeListener (this);
    libraryState->removeChangeListener (this);
    // The command manager holds a plain pointer to its first target. It is cleared if it leads
    // here, and another target is left in place.
    if (actions != nullptr)
        if (auto* manager = actions->getCommandManager())
            if (manager->getFirstCommandTarget (addTagCommand) == this)
                manager->setFirstCommandTarget (nullptr);
    if (markerOverlay != nullptr)
    {
        markerOverlay->removeMouseListener (&waveform);
        if (auto* parent = markerOverlay->getParentComponent())
            parent->removeChildComponent (markerOverlay.get());
    }
    if (listenedItem != nullptr)
        listenedItem->removeChangeListener (this);
    closeHiddenTags();
    hideDraggingProgress();
}

// Stores a component the caller keeps owning. It is added as an invisible child; init() and
// refresh() show it later. Null leaves the slot empty, which is why users of a slot check it
// first.
void SampleView::setSlot (Slot s, juce::Component* component)
{
    slots[(size_t) s] = component;
    if (component != nullptr)
        addChildComponent (component);
}

// The plain pointer is stored before ownership moves, since get() would give null afterwards. The
// last line destroys a component owned for this slot before, and its destructor takes it out of
// the view.
void SampleView::setSlot (Slot s, std::unique_ptr<juce::Component> component)
{
    setSlot (s, component.get());
    ownedSlots[(size_t) s] = std::move (component);
}

juce::Component* SampleView::getSlot (Slot s) const
{
    return slot (s);
}

// The limits are inclusive: 137 is smallest, 138 to 170 small, 171 to 224 medium, and 225 or more
// large.
LayoutState::ViewSize SampleView::sizeClassFor (int height)
{
    if (height <= smallestMax)
        return LayoutState::smallest;
    if (height <= smallMax)
        return LayoutState::small;
    if (height <= mediumMax)
        return LayoutState::medium;
    return LayoutState::large;
}

// Needs actions to be set, and the slots to be filled already, because their listeners, visibility
// and callbacks are wired here. The states are fetched near the end, and the closing refresh()
// fills the view from them.
void SampleView::init()
{
    // The view listens to its children instead of subclassing them: the mouse handlers below tell
    // them apart by e.eventComponent. False keeps events of deeper children out.
    dragButton.addMouseListener (this, false);
    dragButton.setTooltip (TRANS ("Drag sample to DAW"));
    // A pressed button matches neither case, so the help text stays while the mouse is held down.
    dragButton.onStateChange = [this]
    {
        if (dragButton.getState() == juce::Button::buttonOver)
            showHelp (TRANS ("Drag Sample"),
                      TRANS ("Drag this icon to a track in your DAW to add the sample to your session.  Right click for options."));
        else if (dragButton.getState() == juce::Button::buttonNormal)
            showHelp ({}, {});
    };
    addAndMakeVisible (downloadButton);
    downloadButton.addMouseListener (this, false);
    downloadButton.onStateChange = [this]
    {
        if (downloadButton.getState() == juce::Button::buttonOver)
            showHelp (TRANS ("Download sample"), TRANS ("Click to download this sample.\nRight click for more options."));
        else if (downloadButton.getState() == juce::Button::buttonNormal)
            showHelp ({}, {});
    };
    if (auto* progress = slot (Slot::downloadProgress))
        progress->addMouseListener (this, false);
    // A handler set before init() is kept; this is the default.
    if (onDownloadClicked == nullptr)
        onDownloadClicked = [this] (std::shared_ptr<AudioLibraryItem> item)
        {
            if (item != nullptr)
                actions->downloadPackItem (item);
        };

    nameLabel.setFont (fonts->withPointHeight (0, 20.0f));
    nameLabel.setColour (juce::Label::textColourId, findColour (VexaLookAndFeel::sampleViewLabelColourId));
    nameLabel.setJustificationType (juce::Justification::topLeft);
    // A scale of 1 stops the label from squeezing a long name; it is cut off with an ellipsis
    // instead.
    nameLabel.setMinimumHorizontalScale (1.0f);
    nameLabel.addMouseListener (this, false);
    waveform.addMouseListener (this, false);
    dragOptionsDots.addMouseListener (this, false);

    favouriteButton.actions = actions;
    favouriteButton.setButtonStyle (juce::DrawableButton::ImageFitted);
    addAndMakeVisible (favouriteButton);
    addAndMakeVisible (dragButton);
    addAndMakeVisible (dragOptionsDots);

    addAndInitialise (waveform);
    addAndInitialise (previewControls);
    addAndInitialise (renderProgress);
    // Owned slots that are action components get their actions here unless they already have some.
    // Components handed in as plain pointers are not in ownedSlots, so their owner has to
    // initialise them.
    for (auto& owned : ownedSlots)
        if (auto* view = dynamic_cast<ActionComponent*> (owned.get()); view != nullptr && view->getActions() == nullptr)
            ActionComponent::setActionsAndInit (*view, actions);
    if (auto* editButtons = dynamic_cast<EditButtonsSingle*> (slot (Slot::editButtons)))
        editButtons->attach();
    // A first, broad showing; applyVisibility() narrows it by size class once a sample is there or
    // the layout changes.
    for (auto s : { Slot::editButtons, Slot::tagsDropdown, Slot::controlsDropdown, Slot::levelMeters, Slot::ruler, Slot::parameterControls,
                    Slot::addTagButton })
        if (auto* component = slot (s))
            component->setVisible (true);
    addAndMakeVisible (tagChips);
    addAndMakeVisible (nameLabel);

    favouriteButton.onClick = [this]
    { actions->getSampleEdits().toggleSelectedFavourite(); };

    tagChips.setRemoveTooltips (TRANS ("Remove tag from this sample, does not delete tag from database"),
                                TRANS ("Remove genre from this sample, does not delete genre from database"),
                                TRANS ("Remove label from this sample, does not delete label from database"));
    tagChips.setRemoveHelp ("Remove Tag", "Removing this tag will only remove it from this sample. It will not be deleted from the internal tag database.",
                            "Remove Genre",
                            "Removing this genre will only remove it from this sample. It will not be deleted from the internal genre database.",
                            "Remove Label",
                            "Removing this label will only remove it from this sample. It will not be deleted from the internal label database.");
    tagChips.setChipHelp ("Tag", "This tag is associated with this sample.", "Genre", "This genre is associated with this sample.", "Label",
                          "This label is associated with this sample.");
    tagChips.setHelpTexts ("This tag is associated with this sample", "This genre is associated with this sample",
                           "This label is associated with this sample");
    tagChips.setActions (actions);
    tagChips.setLayoutMode (TagButtonCollection::LayoutMode::overflow);
    // Shared by onTagClicked and onTagRemoved, so a click on the chip and one on its cross lead to
    // the same question. When nothing lies under the mouse, the whole chip row becomes the anchor.
    const auto removeChosen = [this] (const TagNode::Ptr& tag)
    {
        // The anchor is what the mouse is over; a chip's cross stands for its chip.
        auto* anchor = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        if (anchor != nullptr && dynamic_cast<TagButton*> (anchor->getParentComponent()) != nullptr)
            anchor = anchor->getParentComponent();
        removeTag (tag, anchor != nullptr ? anchor : (juce::Component*) &tagChips);
    };
    tagChips.onTagClicked = [removeChosen] (const TagNode::Ptr& tag, bool)
    { removeChosen (tag); };
    tagChips.onTagRemoved = removeChosen;
    tagChips.onOverflowClicked = [this] (std::vector<TagNode::Ptr> hidden)
    { showHiddenTags (std::move (hidden)); };

    if (auto* addButton = dynamic_cast<AddTagButton*> (slot (Slot::addTagButton)))
    {
        addButton->setTooltip (TRANS ("Associate a new tag with this sample"));
        addButton->helpTitle = "Add Tag";
        addButton->helpText = "Adds a tag to be associated with this sample.";
        addButton->onClick = [this]
        { actions->getTagActions().askForTagToAdd (false); };
    }

    hiddenTags.getList().actions = actions;
    // The list is hidden before the question appears, and the question is anchored to the overflow
    // button because the clicked chip is no longer on screen. The view is checked again after
    // removeTag() before its members are touched.
    hiddenTags.getList().onRemoveTag = [this] (const TagNode::Ptr& tag)
    {
        hiddenTags.hide();
        tagChips.setOverflowHighlighted (false);
        juce::Component::SafePointer<SampleView> safeThis (this);
        removeTag (tag, &tagChips.getOverflowButton());
        if (safeThis != nullptr)
            closeHiddenTags();
    };

    auto& model = actions->getModel();
    selected = model.getSelectedSampleState();
    layout = model.getLayoutState();
    // From here on changes arrive in changeListenerCallback(). The destructor uses the two
    // pointers set above to unregister.
    selected->addChangeListener (this);
    libraryState->addChangeListener (this);
    layout->addChangeListener (this);
    // Registering makes the manager call getAllCommands() and getCommandInfo() at once. The latter
    // reads selected, so that has to be set first for the command to start with the right active
    // state.
    if (auto* manager = actions->getCommandManager())
        manager->registerAllCommandsForTarget (this);
    dragOptionsDots.setTooltip (TRANS ("Drag options"));
    ActionComponent::setActionsAndInit (draggingProgress, actions);
    refresh();
    resized();
}

//==============================================================================
void SampleView::resized()
{
    // Positions are set here from the height; which slots are visible is decided in
    // applyVisibility().
    const auto size = sizeClassFor (getHeight());
    // Only a height the panel was laid out at is the user's: not the empty
    // bounds before the first layout, nor the whole area it gets while hidden.
    if (layout != nullptr && getHeight() > 0 && isVisible())
    {
        layout->sampleInfoAreaSize = size;
        applyLayout (layout->sampleInfoAreaSize.get());
    }
    else
        applyLayout (size);
    // Both placements are derived from the new bounds of the waveform and the overflow button, so
    // they must follow applyLayout().
    placeOverlays();
    placeHiddenTags();
}

// Places everything for one size class without changing visibility. The rows and bands come from
// SampleViewBands, the right-hand columns from the widths the slot components already have.
void SampleView::applyLayout (LayoutState::ViewSize size)
{
    const auto W = juce::jmax (0, getWidth());
    const auto Hp = juce::jmax (0, getHeight() - 16);
    // An empty slot counts as width 0, so its neighbours close up instead of leaving a hole.
    const auto widthOf = [this] (Slot s)
    { return slot (s) != nullptr ? slot (s)->getWidth() : 0; };
    const auto EB = widthOf (Slot::editButtons), TD = widthOf (Slot::tagsDropdown), CD = widthOf (Slot::controlsDropdown);
    const auto w = W;
    // moveTo keeps a slot's own size, while place sets position and size. Both ignore an empty
    // slot.
    const auto moveTo = [this] (Slot s, int x, int y)
    {
        if (auto* c = slot (s))
            c->setTopLeftPosition (x, y);
    };
    // A negative size is raised to 0: at W = 40 the parameter controls would ask for 40 - 59 =
    // -19.
    const auto place = [this] (Slot s, juce::Rectangle<int> r)
    {
        if (auto* c = slot (s))
            c->setBounds (r.withWidth (juce::jmax (0, r.getWidth())).withHeight (juce::jmax (0, r.getHeight())));
    };

    const auto bands = SampleViewBands::forSize (size, Hp);
    const auto My = bands.waveformY, M = bands.waveformHeight, By = bands.controlsY, B = bands.controlsHeight;
    waveformArea = { 0, My, W, M };
    // Smallest and large put the drag icons in the name's row at the top. Small and medium put
    // them beside the waveform, which then starts at x = 36 to leave them a column.
    const auto topRow = size == LayoutState::smallest || size == LayoutState::large;
    const auto dragY = topRow ? 17 : My + 22;
    dragOptionsDots.setBounds (13, topRow ? 9 : My + 9, 15, 7);
    // The drag button, download button and download progress share one 16 by 16 place. For a
    // usable sample refresh() shows either the drag or the download button, never both.
    dragButton.setBounds (12, dragY, 16, 16);
    downloadButton.setBounds (12, dragY, 16, 16);
    place (Slot::downloadProgress, { 12, dragY, 16, 16 });
    renderProgress.setTopLeftPosition (9, size == LayoutState::smallest || size == LayoutState::large ? 40
                                          : size == LayoutState::small                                ? My + 40
                                                                                                      : My + 45);
    favouriteButton.setBounds (topRow ? 38 : 12, 18, 16, 14);
    const auto meterWidth = juce::jmin (W, 22);
    place (Slot::levelMeters, { W - 22, My, meterWidth, M });

    // In every size the waveform ends at W - 22, where the level meters begin: 59 + (W - 81), 36 +
    // (W - 58) or 0 + (W - 22). A change to one x offset needs the matching change in its width.
    switch (size)
    {
        case LayoutState::smallest:
            nameLabel.setFont (fonts->withPointHeight (0, 13.0f));
            nameLabel.setBounds (59, 16, juce::jmax (0, w - CD - TD - EB - 77), 18);
            // With W = 800, edit buttons 100 wide and both dropdowns 60 wide, these land at 560,
            // 660 and 730, and the last one ends 10 before the right edge.
            moveTo (Slot::editButtons, w - CD - TD - EB - 20, 14);
            moveTo (Slot::tagsDropdown, w - CD - TD - 20, 14);
            moveTo (Slot::controlsDropdown, w - CD - 10, 14);
            previewControls.setBounds (2, My, juce::jmin (W, 59), M);
            waveform.setBounds (59, My, juce::jmax (0, W - 81), M);
            break;
        case LayoutState::small:
            nameLabel.setFont (fonts->withPointHeight (0, 20.0f));
            nameLabel.setBounds (33, 12, juce::jmax (0, w - TD - EB - 77), 25);
            moveTo (Slot::editButtons, w - TD - EB - 10, 14);
            moveTo (Slot::tagsDropdown, w - TD - 10, 14);
            previewControls.setBounds (2, By, 59, B);
            waveform.setBounds (36, My, juce::jmax (0, W - 58), M);
            place (Slot::parameterControls, { 59, By, W - 59, B });
            break;
        case LayoutState::medium:
            nameLabel.setFont (fonts->withPointHeight (0, 20.0f));
            nameLabel.setBounds (33, 12, juce::jmax (0, w - EB - 77), 25);
            moveTo (Slot::editButtons, w - EB, 14);
            place (Slot::addTagButton, { 47, 45, 55, 24 });
            tagChips.setBounds (108, 45, juce::jmax (0, W - 61), 24);
            previewControls.setBounds (2, By, juce::jmin (W, 59), B);
            waveform.setBounds (36, My, juce::jmax (0, W - 58), M);
            place (Slot::parameterControls, { 59, By, W - 59, B });
            break;
        case LayoutState::large:
        default:
            nameLabel.setFont (fonts->withPointHeight (0, 20.0f));
            nameLabel.setBounds (59, 12, juce::jmax (0, w - EB - 77), 25);
            moveTo (Slot::editButtons, w - EB, 14);
            place (Slot::addTagButton, { 47, 45, 55, 24 });
            tagChips.setBounds (108, 45, juce::jmax (0, W - 116), 24);
            // The ruler takes up to 43 pixels at the top of the controls band, so the preview
            // controls start right below it. The minimum keeps both in step when the band is lower
            // than that.
            previewControls.setBounds (2, By + juce::jmin (B, 43), 80, 35);
            waveform.setBounds (0, My, juce::jmax (0, W - 22), M);
            place (Slot::parameterControls, { 106, By + 20, W - 106, B - 20 });
            place (Slot::ruler, { 0, By, W, juce::jmin (B, 43) });
            // The time ruler spans exactly the waveform.
            if (auto* ruler = dynamic_cast<WaveformRuler*> (slot (Slot::ruler)))
                ruler->setRulerWidth (W - 22);
            break;
    }
}

// Smallest replaces tags and controls with dropdowns, small keeps only the tags dropdown, and
// medium and large show the chips themselves. The stored size class is preferred to the current
// height, because resized() doesn't update it while the view is hidden. Without a shown sample
// everything handled here is hidden.
void SampleView::applyVisibility()
{
    const auto size = layout != nullptr ? layout->sampleInfoAreaSize.get() : sizeClassFor (getHeight());
    const auto s = sampleShown;
    const auto show = [this] (Slot which, bool visible)
    {
        if (auto* c = slot (which))
            c->setVisible (visible);
    };
    show (Slot::tagsDropdown, s && (size == LayoutState::smallest || size == LayoutState::small));
    show (Slot::controlsDropdown, s && size == LayoutState::smallest);
    const auto chipsShown = s && (size == LayoutState::medium || size == LayoutState::large);
    tagChips.setVisible (chipsShown);
    show (Slot::addTagButton, chipsShown);
    show (Slot::ruler, s && size == LayoutState::large);
    show (Slot::parameterControls, s && size != LayoutState::smallest);
}

// The overlay is a child of the floating window, so the waveform's bounds are converted to that
// parent's coordinates. timerCallback() repeats this at every tick, because a view that is moved
// along with its parent gets no resized() call; the comparison avoids setting unchanged bounds.
void SampleView::placeOverlays()
{
    if (markerOverlay == nullptr)
        return;
    if (auto* parent = markerOverlay->getParentComponent())
    {
        const auto target = parent->getLocalArea (this, waveform.getBounds());
        if (markerOverlay->getBounds() != target)
            markerOverlay->setBounds (target);
    }
}

//==============================================================================
bool SampleView::hasLibrarySources() const
{
    return ! libraryState->getSources().empty();
}

// Used by refresh() when there is no sample to show; sampleShown is cleared right after it, so
// that paint() draws a message instead.
void SampleView::hideAll()
{
    for (auto* c : std::initializer_list<juce::Component*> { &favouriteButton, &dragButton, &dragOptionsDots, &waveform, &nameLabel,
                                                             &previewControls, &tagChips, &downloadButton })
        c->setVisible (false);
    if (markerOverlay != nullptr)
        markerOverlay->setVisible (false);
    for (auto* c : slots)
        if (c != nullptr && c != slot (Slot::ruler))
            c->setVisible (false);
}

// Brings the view in line with the selected sample, after a change of the selection state or of
// the item itself. It finds the library item, decides whether that can be shown, and then shows
// the parts, hides them or leaves them as they are. Before init() it does nothing.
void SampleView::refresh()
{
    if (actions == nullptr || selected == nullptr)
        return;
    // The overlay is made on the first refresh that finds a floating window, since there may be
    // none yet during init(). The waveform listens to it and its children, so mouse events landing
    // on the overlay still reach the waveform beneath.
    if (auto* floating = actions->getFloatingWindowOverlay(); floating != nullptr && markerOverlay == nullptr)
    {
        markerOverlay = std::make_unique<SamplePropertiesOverlay>();
        ActionComponent::setActionsAndInit (*markerOverlay, actions);
        floating->addAndMakeVisible (*markerOverlay);
        markerOverlay->addMouseListener (&waveform, true);
    }

    // The platform's own file name: a path holds no backslash on Linux.
    const auto path = selected->samplePath.get();
    // A path that isn't absolute here is cut after its last backslash; if it has none, the whole
    // text stays.
    nameLabel.setText (juce::File::isAbsolutePath (path) ? juce::File (path).getFileName() : path.fromLastOccurrenceOf ("\\", false, false),
                       juce::dontSendNotification);
    // A bubble that is already open follows the new sample and the new name's place.
    if (nameBubble != nullptr)
    {
        nameBubble->setText (path);
        nameBubble->setPosition (&nameLabel, bubbleDistance, bubbleArrow);
        nameBubble->repaint();
    }

    const auto fileId = selected->sampleId.get();
    auto item = actions->getModel().getSelectedItem();
    // The selected item can belong to another sample than the selection state, so it counts only
    // when the ids match. The fallback is the list's cache, and item may still be null after that.
    if (item == nullptr || item->getListId() != fileId)
        item = actions->getSampleList().getCachedItem (fileId);
    // The listener moves only when another item is found. The old item is left before the pointer
    // is overwritten, otherwise its changes would keep arriving here.
    if (item != nullptr && item != listenedItem)
    {
        if (listenedItem != nullptr)
            listenedItem->removeChangeListener (this);
        listenedItem = item;
        listenedItem->addChangeListener (this);
    }
    // A first setting for any known item; the usable branch below sets both again from the
    // download status.
    if (item != nullptr)
    {
        downloadButton.setVisible (item->isOnline());
        if (auto* progress = slot (Slot::downloadProgress))
            progress->setVisible (item->isDownloading());
    }

    const auto status = item != nullptr ? item->getDownloadStatus() : selected->sampleStatus.get();
    const auto remote = status == DownloadStatus::remote;
    // A sample is usable with its own file on disk, or when it is remote and its preview is on
    // disk or queued. A remote sample with a queued preview is therefore shown before any file
    // exists, while a downloaded one whose file has disappeared is not.
    const auto usable = item != nullptr
                        && (namesFile (path) || (remote && (namesFile (selected->previewPath.get()) || item->isPreviewQueued())));
    // The edit buttons get the item only when it differs, so repeated refreshes of the same sample
    // leave them alone.
    if (auto* editButtons = dynamic_cast<EditButtonsSingle*> (slot (Slot::editButtons)); editButtons != nullptr && editButtons->getItem() != (usable ? item : nullptr))
        editButtons->setItem (usable ? item : nullptr);
    if (usable)
    {
        for (auto* c : std::initializer_list<juce::Component*> { &favouriteButton, &waveform, &nameLabel })
            c->setVisible (true);
        for (auto s : { Slot::editButtons, Slot::levelMeters })
            if (auto* c = slot (s))
                c->setVisible (true);
        downloadButton.setVisible (remote);
        dragButton.setVisible (! remote);
        dragOptionsDots.setVisible (! remote);
        if (auto* progress = slot (Slot::downloadProgress))
            progress->setVisible (! remote && item->isDownloading());
        const auto multiSelection = actions->getModel().getMultipleSelectionModel();
        const auto noMulti = multiSelection == nullptr || multiSelection->isEmpty();
        // The overlay isn't a child of this view and doesn't vanish with it, so the view's own
        // visibility is part of the condition. The markers belong to one sample and are hidden
        // during a multiple selection.
        if (markerOverlay != nullptr)
            markerOverlay->setVisible (noMulti && ! item->hasDownloadFailed() && isVisible());
        previewControls.setVisible (! item->hasDownloadFailed());
        // Has to be set first, as applyVisibility() reads it.
        sampleShown = true;
        applyVisibility();
    }
    else if (! namesFile (path) && selected->sampleStatus.get() != DownloadStatus::remote)
    {
        hideAll();
        sampleShown = false;
        if (listenedItem != nullptr)
            listenedItem->removeChangeListener (this);
        listenedItem = nullptr;
    }

    // A later update of the same sample (its analysis landing) leaves the
    // open list alone; another sample or other hidden tags close it.
    if (hiddenTags.isOpen() && (selected->samplePath.get() != hiddenTags.getSample() || hiddenTags.getList().getTags() != tagChips.getOverflowTags()))
        closeHiddenTags();
    resized();
    repaint();
    // The timer starts only after the check at the top of this method has passed. That matters
    // because timerCallback() uses actions and selected partly without checking them. A running
    // timer starts its interval afresh.
    startTimer (timerMs);
}

//==============================================================================
void SampleView::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.setColour (findColour (VexaLookAndFeel::sampleViewBackgroundColourId));
    g.fillRect (0, 0, w, h - 6);
    g.setColour (juce::Colour (accentColour));
    g.fillRect (0, 0, w, 4);
    g.setFont (fonts->withPointHeight (3, 13.0f));
    const auto size = layout != nullptr ? layout->sampleInfoAreaSize.get() : sizeClassFor (h);

    if (sampleShown)
    {
        g.setColour (findColour (VexaLookAndFeel::playbackPanelColourId));
        // waveformArea spans the full width, so the 8 extra pixels on either side fall outside the
        // view and are clipped.
        g.fillRect (waveformArea.getX() - 8, waveformArea.getY(), waveformArea.getWidth() + 16, waveformArea.getHeight());
        if (size == LayoutState::medium || size == LayoutState::large)
        {
            g.setColour (juce::Colour (tagsLabelColour));
            g.drawText (TRANS ("Tags:"), 10, 51, 34, 12, juce::Justification::centredLeft, false);
        }
    }
    else if (selected != nullptr && hasLibrarySources())
    {
        g.setColour (juce::Colour (messageColour));
        // The missing-library note fills the upper half and doesn't exclude the messages below, so
        // it can appear together with the file-missing line, which starts at the middle.
        if (libraryState->isKeepMissing (selected->sampleSource.get()))
            g.drawText (TRANS ("Sample is part of a missing library!  See Library panel for more detail."), 0, 0, w, h / 2 - 7,
                        juce::Justification::centred);
        const auto path = selected->samplePath.get();
        if (path.isNotEmpty() && ! namesFile (path))
            g.drawMultiLineText (TRANS ("File missing") + " : " + path, 0, h / 2 - 7, w - 20);
        else
            g.drawText (TRANS ("Select a sample from the list to hear it"), 0, 0, w, h, juce::Justification::centred);
    }
    g.setColour (juce::Colour (bottomLineColour));
    g.fillRect (0, h - 10, w, 4);
}

void SampleView::visibilityChanged()
{
    // The overlay has to be switched along with the view because it lives on the floating window.
    if (markerOverlay != nullptr)
        markerOverlay->setVisible (isVisible() && sampleShown);
}

void SampleView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == selected)
    {
        // Set without notification, since the button would otherwise act as if clicked and toggle
        // the favourite again.
        favouriteButton.setToggleState (selected->favourite.get(), juce::dontSendNotification);
        favouriteButton.setTooltip (TRANS (selected->favourite.get() ? "Remove sample from favorites" : "Mark sample as favorite"));
        // The chips must have the new tags before refresh(), which compares the open hidden-tags
        // list with the chips' current overflow.
        tagChips.setTags (selected->getTags(), true);
        refresh();
    }
    else if (source == layout)
    {
        applyVisibility();
    }
    else if (listenedItem != nullptr && source == listenedItem.get())
        refresh();
}

//==============================================================================
void SampleView::timerCallback()
{
    // Both countdowns rest at 0 and act once, on the tick that takes them from 1 to 0. Setting one
    // to 0 elsewhere cancels it.
    if (menuCooldown > 0 && --menuCooldown == 0)
        menuJustClosed = false;
    if (nameBubbleCountdown > 0 && --nameBubbleCountdown == 0)
    {
        nameBubble = std::make_unique<BubblePopover> (selected->samplePath.get());
        // The bubble is a desktop window of its own and ignores the mouse. If it caught the
        // pointer, the name label would get a mouseExit, which removes the bubble.
        nameBubble->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                                  | juce::ComponentPeer::windowIgnoresKeyPresses);
        nameBubble->setVisible (true);
        nameBubble->setPosition (&nameLabel, bubbleDistance, bubbleArrow);
    }
    updatePlayHead();
    updateRenderProgress();
    placeOverlays();
}

// Maps the play position into the visible part of the waveform. With a view from 0.25 to 0.75, a
// position of 0.5 and a width of 400, the line lands at 0.25 / 0.5 * 400 = 200. Outside the view,
// or while another file plays, the line is hidden.
void SampleView::updatePlayHead()
{
    auto* sampler = actions != nullptr ? actions->getSampler() : nullptr;
    if (sampler == nullptr || selected == nullptr)
        return;
    // Values the engine publishes as atomics: no lock, never stale for more than a tick.
    const auto playing = sampler->isNotePlaying() && sampler->getPlayingFileId() == selected->sampleId.get();
    if (! playing)
    {
        if (waveform.isPlayHeadShown())
            waveform.hidePlayHead();
        return;
    }
    const auto p = sampler->getPlayPosition();
    const auto start = layout->waveformViewStart.get(), end = layout->waveformViewEnd.get();
    if (start <= p && p <= end)
        waveform.showPlayHead ((float) ((p - start) / (end - start) * waveform.getWidth()));
    else
        waveform.hidePlayHead();
}

void SampleView::updateRenderProgress()
{
    const auto p = actions->getDragActions().getDragRenderProgress();
    // Exactly -1 means there is no render to report, so the value must not be rounded or computed
    // on its way here.
    if (p == -1.0)
    {
        renderProgress.setVisible (false);
        return;
    }
    const auto dragRaw = actions->getModel().getDragOptionState()->DRAG_RAW.get();
    // Shown only while there is something to wait for: a progress of 0.4 appears, but not in raw
    // mode, and not once the executor is ready to drag.
    renderProgress.setVisible (p < 1.0 && ! dragRaw && ! actions->getDragActions().getExecutor().isReadyToDrag());
    renderProgress.repaint();
}

//==============================================================================
void SampleView::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent == &waveform)
        showHelp (TRANS ("Sample Waveform"), TRANS ("This is the currently loaded sample's waveform. Double-click to play from mouse cursor position. "
                                                    "Click+drag vertically to zoom. Click+drag horizontally to scroll."));
    else if (e.eventComponent == &nameLabel)
    {
        showHelp (TRANS ("Sample Name"), TRANS ("The name of this sample, hover for full file path."));
        // Only starts the countdown; timerCallback() opens the bubble, and mouseExit() cancels it
        // if the mouse leaves earlier.
        nameBubbleCountdown = bubbleDelayTicks;
    }
    else if (e.eventComponent == &dragOptionsDots)
    {
        showHelp (TRANS ("Sample Drag Options"),
                  TRANS ("Options for dragging this sample from Tonalith.  Choose to drag either the original file (Raw) or what you hear "
                         "with trim, pitch, stretch etc all applied."));
        dragOptionsDots.repaint();
    }
}

// Runs for the view and for the children it listens to. Resetting the countdown as well as the
// bubble covers both a pending and an open one.
void SampleView::mouseExit (const juce::MouseEvent& e)
{
    clearHelp();
    if (e.eventComponent == &nameLabel)
    {
        nameBubbleCountdown = 0;
        nameBubble.reset();
    }
    else if (e.eventComponent == &dragOptionsDots)
        dragOptionsDots.repaint();
}

// Arms a possible drag and puts the progress display on the floating window, where it can follow
// the mouse beyond this view. mouseDrag() or mouseUp() disarms it and takes the display away.
void SampleView::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != &dragButton || ! e.mods.isLeftButtonDown())
        return;
    dragArmed = true;
    if (auto* floating = actions->getFloatingWindowOverlay())
    {
        floating->addAndMakeVisible (draggingProgress);
        draggingProgress.startTimer (draggingProgressMs);
    }
}

void SampleView::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent != &dragButton || ! e.mods.isLeftButtonDown())
        return;
    auto& drag = actions->getDragActions();
    // Raw mode needs no rendered audio, so the drag can start at once; otherwise it waits until
    // the executor is ready. dragArmed makes sure that the progress display is removed just once
    // per press.
    if (actions->getModel().getDragOptionState()->DRAG_RAW.get() || drag.getExecutor().isReadyToDrag())
    {
        if (dragArmed)
        {
            dragArmed = false;
            hideDraggingProgress();
        }
        drag.startDragSelection (e.mods.isAltDown());
        return;
    }
    // Still rendering: the display follows 13 pixels to the right of the pointer, converted from
    // the button's coordinates to the floating window's.
    if (auto* parent = draggingProgress.getParentComponent())
        draggingProgress.setTopLeftPosition (parent->getLocalPoint (e.eventComponent, e.getPosition()).translated (13, 0));
}

void SampleView::mouseUp (const juce::MouseEvent& e)
{
    // Comes before all other checks, so that a release ends the waiting display whichever
    // component it came from.
    if (dragArmed)
    {
        dragArmed = false;
        hideDraggingProgress();
    }
    if (actions == nullptr || selected == nullptr)
        return;

    if (e.eventComponent == &nameLabel)
    {
        // The Ctrl case comes first because JUCE on macOS also counts Ctrl+click as a popup click;
        // in the other order it would open the menu there.
        if (e.mods.isLeftButtonDown() && e.mods.isCtrlDown())
            actions->getLocationFilterActions().revealSelectedSample();
        else if (e.mods.isPopupMenu())
        {
            // Cancels a bubble still counting down, which would otherwise open while the menu is
            // up.
            nameBubbleCountdown = 0;
            if (selected->isStateOnly.get())
            {
                if (actions->getLocationFilterActions().showItemMenu ({}, true) == showInFolderId)
                    actions->getLocationFilterActions().revealSelectedSample();
            }
            else
                actions->getLocationFilterActions().showSampleContextMenu (actions->getModel().getSelectedItem());
        }
    }
    else if (e.eventComponent == &dragButton && e.mods.isPopupMenu())
        showDragOptionsMenu ({});
    else if (e.eventComponent == &dragOptionsDots && e.mods.isLeftButtonDown())
    {
        // The click that dismisses the menu can land on the dots again. The flag is raised before
        // the blocking menu call and cleared by timerCallback() only menuCooldownTicks after it
        // closes, so that click doesn't reopen the menu.
        if (menuJustClosed)
            return;
        menuJustClosed = true;
        dragOptionsDots.setState (ThreeDots::active);
        const juce::Component::SafePointer<SampleView> self (this);
        showDragOptionsMenu (dragOptionsDots.getScreenBounds().translated (-2, 3));
        // The view may have been deleted while the menu was open, so the member is touched only
        // after this check.
        if (self != nullptr)
            menuCooldown = menuCooldownTicks;
    }
    else if (e.eventComponent == &downloadButton && e.mods.isLeftButtonDown())
    {
        if (onDownloadClicked != nullptr)
            onDownloadClicked (actions->getModel().getSelectedItem());
    }
    else if (e.eventComponent != nullptr && e.eventComponent == slot (Slot::downloadProgress) && e.mods.isPopupMenu())
    {
        juce::PopupMenu menu;
        menu.addItem (cancelDownloadId, TRANS ("Cancel download"));
        juce::Component::SafePointer<SampleView> safeThis (this);
        const auto chosen = showMenu (menu, {});
        if (safeThis != nullptr && chosen == cancelDownloadId && listenedItem != nullptr)
            actions->getProductActions().cancelSampleDownload (listenedItem);
    }
}

void SampleView::hideDraggingProgress()
{
    // Can be called at any time, also when the display was never shown. It is only taken off its
    // parent, not deleted, and can be added again at the next press.
    draggingProgress.stopTimer();
    if (auto* parent = draggingProgress.getParentComponent())
        parent->removeChildComponent (&draggingProgress);
}

// An empty target opens the menu at the mouse. A dismissed menu matches neither id and leaves the
// mode unchanged, but the dots still go back to normal.
void SampleView::showDragOptionsMenu (juce::Rectangle<int> target)
{
    auto menu = Menus::createDragModeMenu (actions->getModel().getDragOptionState()->DRAG_RAW.get());
    juce::Component::SafePointer<SampleView> safeThis (this);
    const auto chosen = showMenu (menu, target);
    if (safeThis == nullptr)
        return;
    if (chosen == Menus::dragRawId)
        actions->getModel().getDragOptionState()->DRAG_RAW = true;
    else if (chosen == Menus::dragProcessedId)
        actions->getModel().getDragOptionState()->DRAG_RAW = false;
    dragOptionsDots.setState (ThreeDots::normal);
    repaint();
}

//==============================================================================
void SampleView::removeTag (const TagNode::Ptr& tag, juce::Component* anchor)
{
    // A tag from the hidden list takes that list off screen before the question appears. Nothing
    // is removed here: the tag goes only when the confirmation calls back with yes.
    const auto overflowTags = tagChips.getOverflowTags();
    if (std::find (overflowTags.begin(), overflowTags.end(), tag) != overflowTags.end())
    {
        hiddenTags.hide();
        tagChips.setOverflowHighlighted (false);
    }
    auto* confirmation = actions->getMiniConfirmation();
    if (confirmation == nullptr || tag == nullptr)
        return;
    const auto type = (int) tag->getType();
    const auto message = type == TagNode::standardTag ? TRANS ("Remove tag from sample?")
                         : type == TagNode::genreTag  ? TRANS ("Remove genre from sample?")
                         : type == TagNode::labelTag  ? TRANS ("Remove label from sample?")
                                                      : juce::String();
    // The callback can run after this view is gone, so it doesn't capture it. The controller is
    // held weakly and checked, and the tag's own pointer keeps the tag alive until the answer.
    juce::WeakReference<AppActions> controller (actions);
    auto* mini = confirmation;
    confirmation->setCallback ([controller, tag, mini] (bool yes, bool)
                               {
                                   if (yes && controller != nullptr)
                                       controller->getTagActions().removeTagFromSelectedItem (tag);
                                   mini->hide(); });
    confirmation->show (message, confirmationOffset, anchor);
}

// Keeps list and button in step: the highlight must not outlast the open list.
void SampleView::closeHiddenTags()
{
    hiddenTags.close();
    tagChips.setOverflowHighlighted (false);
}

// Acts as a toggle, so a second click on the overflow button closes the list. The sample's path is
// handed over because refresh() compares it later to see whether the list still belongs to the
// selection.
void SampleView::showHiddenTags (std::vector<TagNode::Ptr> hidden)
{
    if (hiddenTags.isOpen())
    {
        closeHiddenTags();
        return;
    }
    auto* overlay = actions != nullptr ? actions->getFloatingWindowOverlay() : nullptr;
    if (overlay == nullptr)
        return;
    juce::Component::SafePointer<SampleView> safeThis (this);
    hiddenTags.show (*overlay, hidden, selected != nullptr ? selected->samplePath.get() : juce::String(), [safeThis]
                     {
                         if (safeThis != nullptr)
                             safeThis->closeHiddenTags(); });
    // Must follow show(), since placeHiddenTags(), which resized() calls, does nothing while the
    // list is closed.
    resized();
    tagChips.setOverflowHighlighted (true);
}

void SampleView::placeHiddenTags()
{
    if (! hiddenTags.isOpen())
        return;
    // Right edge on the overflow button's right edge, bottom on its top.
    hiddenTags.place (*this, getLocalArea (&tagChips.getOverflowButton(), tagChips.getOverflowButton().getLocalBounds()));
}

//==============================================================================
void SampleView::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (addTagCommand);
}

void SampleView::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    if (id != addTagCommand)
        return;
    info.setInfo (TRANS ("Add Tag to Sample"), TRANS ("Add an existing tag to the current sample"), TRANS ("Tags"), 0);
    info.addDefaultKeypress ('T', juce::ModifierKeys::shiftModifier);
    // The command is active with exactly one sample in play: one is selected and there is no
    // multiple selection. perform() tests the same condition, so the two must change together.
    const auto* multi = actions != nullptr ? actions->getModel().getMultipleSelectionModel() : nullptr;
    info.setActive (selected != nullptr && selected->sampleId.get() != SelectedSampleState::noSample && (multi == nullptr || multi->isEmpty()));
}

// Checks the state again, as the active flag dates from the last getCommandInfo() call and may be
// out of date. False tells the manager that the command wasn't handled.
bool SampleView::perform (const InvocationInfo& info)
{
    if (info.commandID != addTagCommand || actions == nullptr || selected == nullptr)
        return false;
    const auto* multi = actions->getModel().getMultipleSelectionModel();
    if (selected->sampleId.get() == SelectedSampleState::noSample || (multi != nullptr && ! multi->isEmpty()))
        return false;
    actions->getTagActions().askForTagToAdd (false);
    return true;
}

} // namespace vexa
