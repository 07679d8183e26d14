/*
 * Shows a multiple selection and turns gestures on it into calls to the controller. init connects
 * the view to the selection, the favourites and the selected sample; their change messages arrive
 * in changeListenerCallback, which refreshes the parts that depend on the sender. A timer drives
 * the delayed path bubble: entering the path label starts a countdown, and leaving it or opening
 * its menu cancels that countdown. The selection and selected-sample pointers are null until init
 * has run, which is why many methods test them first.
 */
#include "ui/sampleview/MultiselectView.h"

#include "controller/AppActions.h"
#include "controller/DragActions.h"
#include "controller/LocationFilterActions.h"
#include "controller/SearchActions.h"
#include "controller/SelectionJobs.h"
#include "controller/TagActions.h"
#include "state/FavouritesModel.h"
#include "state/MultipleSelectionModel.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"
#include "ui/kit/Icons.h"
#include "ui/kit/MiniConfirmation.h"
#include "ui/kit/Palette.h"
#include "ui/kit/VexaLookAndFeel.h"

#include <cmath>

namespace vexa
{

namespace
{
    constexpr juce::uint32 white = Palette::white, hover = Palette::hover;
    const juce::Point<int> confirmationOffset { 151, 51 };
    constexpr float titlePointHeight = 20.0f, pathPointHeight = 13.0f, captionPointHeight = 13.0f;
    constexpr int favouriteGap = 8, favouriteDrop = 5;
    constexpr int pathLabelX = 139, pathLabelY = 136, pathLabelHeight = 16, pathLabelSlack = 5;
    constexpr int captionX = 94, captionBaseline = 149;
    constexpr int bottomMargin = 10, bottomLineHeight = 4, innerTop = 45, innerMargin = 90, stripHeight = 4;
    constexpr int previewMargin = 16, previewHeight = 35, previewWidth = 80, previewDrop = 8;
    constexpr int addTagRight = 267;

    bool namesAbsoluteFile (const juce::String& path)
    {
        // The answer depends on the platform: C:\Drums\kick.wav is absolute on Windows but not on
        // Linux or macOS. juce::File expects an absolute path, so for the others the caller cuts
        // the name out of the string itself.
        return juce::File::isAbsolutePath (path);
    }
} // namespace

MultiselectView::MultiselectView()
    : dragIcon ("Drag Audio", Icons::source ("move_icn"), {}, juce::Colour (white), juce::Colour (hover)),
      clearButton (VexaLookAndFeel::getPaletteDefault (VexaLookAndFeel::sampleViewLabelColourId), juce::Colour (white))
{
    setName ("MultiselectView");
}

MultiselectView::~MultiselectView()
{
    // The timer goes first, so that no tick can build a new bubble during the teardown. The two
    // plain pointers are null if init never ran; the shared favourites object exists as long as
    // its pointer does and needs no test.
    stopTimer();
    if (selection != nullptr)
        selection->removeChangeListener (this);
    favourites->removeChangeListener (this);
    if (selected != nullptr)
        selected->removeChangeListener (this);
    dragIcon.removeMouseListener (this);
    titleLabel.removeMouseListener (this);
    pathLabel.removeMouseListener (this);
    pathBubble.reset();
}

void MultiselectView::init()
{
    addAndMakeVisible (dragIcon);
    addAndMakeVisible (tagRow);
    addAndMakeVisible (titleLabel);

    pathLabel.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular13, pathPointHeight));
    pathLabel.setColour (juce::Label::textColourId, findColour (VexaLookAndFeel::sampleViewLabelColourId));
    pathLabel.setJustificationType (juce::Justification::topLeft);
    pathLabel.setBorderSize ({});
    // The labels and the drag icon report their mouse events to this view, whose handlers tell
    // them apart by eventComponent. The false leaves out events of child components.
    pathLabel.addMouseListener (this, false);
    addAndMakeVisible (pathLabel);

    addAndInitialise (editRow);
    editRow.attach();
    addAndInitialise (favouriteToggle);

    dragIcon.addMouseListener (this, false);
    dragIcon.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    dragIcon.setTooltip (TRANS ("Drag samples to DAW"));
    // A press is neither of the two states, so the help text stays up while the user starts a
    // drag.
    dragIcon.onStateChange = [this]
    {
        if (dragIcon.getState() == juce::Button::buttonOver)
            showHelp (TRANS ("Drag All Samples"), TRANS ("Drag this icon to a track in your DAW to add all selected samples to your "
                                                         "session.  Samples are only available as Raw with multiple samples selected."));
        else if (dragIcon.getState() == juce::Button::buttonNormal)
            showHelp ({}, {});
    };

    titleLabel.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, titlePointHeight));
    titleLabel.setColour (juce::Label::textColourId, findColour (VexaLookAndFeel::sampleViewLabelColourId));
    titleLabel.setJustificationType (juce::Justification::topLeft);
    titleLabel.setBorderSize ({});
    titleLabel.setTooltip (TRANS ("Multiple files selected"));
    titleLabel.addMouseListener (this, false);
    // The callback carries no mouse event, so the modifier is read from the keyboard at the moment
    // of the click: Cmd on macOS, Ctrl elsewhere.
    favouriteToggle.onClick = [this]
    { favouriteClicked (juce::ModifierKeys::getCurrentModifiersRealtime().isCommandDown()); };

    tagRow.setRemoveTooltips (TRANS ("Remove tag from these samples, does not delete tag from database"),
                              TRANS ("Remove genre from these samples, does not delete genre from database"),
                              TRANS ("Remove label from these samples, does not delete label from database"));
    tagRow.setRemoveHelp (
        TRANS ("Remove Tag"),
        TRANS ("Removing this tag will only remove it from these samples. It will not be deleted from the internal tag database."),
        TRANS ("Remove Genre"),
        TRANS ("Removing this genre will only remove it from these samples. It will not be deleted from the internal genre database."),
        TRANS ("Remove Label"),
        TRANS ("Removing this label will only remove it from these samples. It will not be deleted from the internal label database."));
    tagRow.setChipHelp (TRANS ("Tag"), TRANS ("This tag is associated with multiple samples."), TRANS ("Genre"),
                        TRANS ("This genre is associated with multiple samples."), TRANS ("Label"),
                        TRANS ("This label is associated with multiple samples."));
    tagRow.setHelpTexts (TRANS ("This tag is associated with multiple samples"), TRANS ("This genre is associated with multiple samples"),
                         TRANS ("This label is associated with multiple samples"));
    tagRow.setLayoutMode (TagButtonCollection::LayoutMode::wrap);
    tagRow.setActions (actions);
    // A click on a chip and a click on its cross lead to the same question, so neither removes a
    // tag without a yes.
    tagRow.onTagClicked = [this] (const TagNode::Ptr& tag, bool)
    { confirmTagRemoval (tag); };
    tagRow.onTagRemoved = [this] (const TagNode::Ptr& tag)
    { confirmTagRemoval (tag); };

    addAndInitialise (addTagButton);
    addTagButton.onClick = [this]
    {
        if (actions != nullptr)
            actions->getTagActions().askForTagToAdd (true);
    };

    // Registering calls getAllCommands and getCommandInfo at once. The selection pointer is still
    // null at this point, so the command is first described as inactive.
    if (auto* manager = actions->getCommandManager())
        manager->registerAllCommandsForTarget (this);
    auto& model = actions->getModel();
    selection = model.getMultipleSelectionModel();
    selection->addChangeListener (this);

    addAndMakeVisible (clearButton);
    clearButton.setBounds (0, 0, 6, 6);
    clearButton.setTooltip (TRANS ("Clear selection"));
    clearButton.onClick = [this]
    {
        if (actions != nullptr)
            actions->getSearchActions().clearMultiSelection();
    };
    clearButton.onStateChange = [this]
    {
        if (clearButton.getState() == juce::Button::buttonOver)
            showHelp (TRANS ("Clear Selection"), TRANS ("Clear multiple selection."));
        else if (clearButton.getState() == juce::Button::buttonNormal)
            showHelp ({}, {});
    };

    favourites->addChangeListener (this);
    addAndInitialise (previewControls);
    selected = model.getSelectedSampleState();
    selected->addChangeListener (this);
    // Change messages are delivered later on the message thread, so the path label and the preview
    // are filled in after init has returned.
    selected->sendChangeMessage();
}

//==============================================================================
void MultiselectView::resized()
{
    const auto w = getWidth(), h = getHeight();
    favouriteToggle.setBounds (36, 18, 40, 28);
    tagRow.setBounds (10, 48, juce::jmax (0, w - 10), 74);
    dragIcon.setBounds (10, 17, 16, 16);
    titleLabel.setBounds (60, 11, 300, 24);
    // The edit row keeps its own size and is only moved against the right edge.
    editRowX = w - editRow.getWidth();
    editRow.setBounds (editRowX, 14, editRow.getWidth(), editRow.getHeight());
    addTagButton.setBounds (w - addTagRight, 14, 55, 21);

    // The label is made as wide as its text plus 5 pixels, so that hovering over the empty space
    // beside the name starts no bubble. The view's edge limits it: an 80 pixel name in a view 200
    // wide gets min (85, 61) = 61, and a view narrower than 139 gives 0.
    const auto textWidth = (int) std::ceil (pathLabel.getFont().getStringWidthFloat (pathLabel.getText())) + pathLabelSlack;
    pathLabel.setBounds (pathLabelX, pathLabelY, juce::jmax (0, juce::jmin (textWidth, w - pathLabelX)), pathLabelHeight);

    // The preview sits near the bottom and shrinks when the height runs out. With h = 160, hp is
    // 144 and ph 35, so y is 117; with h = 30 both are 14 and y is 8.
    const auto hp = juce::jmax (h - previewMargin, 0);
    const auto ph = juce::jmin (hp, previewHeight);
    previewControls.setBounds (0, hp - ph + previewDrop, juce::jmin (juce::jmax (w, 0), previewWidth), ph);
    // Comes last because it moves the heart from the provisional place set above to the end of the
    // count text.
    updateCount();
}

void MultiselectView::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.setColour (findColour (VexaLookAndFeel::sampleViewBackgroundColourId));
    g.fillRect (0, 0, w, h - bottomMargin);
    g.setColour (juce::Colour (accentColour));
    g.fillRect (0, 0, w, stripHeight);
    g.setColour (juce::Colour (bottomLineColour));
    g.fillRect (0, h - bottomMargin, w, bottomLineHeight);
    g.setColour (findColour (VexaLookAndFeel::sampleViewInnerColourId));
    // The inner band leaves 45 pixels free above and below: with h = 165 it runs from 45 to 120.
    g.fillRect (0, innerTop, w, h - innerMargin);
    if (selected != nullptr && selected->samplePath.get().isNotEmpty())
    {
        g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, captionPointHeight));
        g.setColour (juce::Colour (captionColour));
        g.drawSingleLineText (TRANS ("Sample") + ":", captionX, captionBaseline);
    }
}

void MultiselectView::visibilityChanged()
{
    addTagButton.setVisible (isVisible());
    // Brings the display up to date each time the view appears, so it shows the present selection
    // even before the next change message.
    if (isVisible() && selection != nullptr)
    {
        updateCount();
        updateTags();
        updateFavourite();
    }
}

void MultiselectView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A new selection affects the number, the tags and the heart alike, while a change of the
    // favourites can alter only the heart.
    if (source == selection)
    {
        updateCount();
        updateTags();
        updateFavourite();
    }
    else if (source == &favourites.get())
        updateFavourite();
    else if (source == selected)
        selectedSampleChanged();
}

//==============================================================================
juce::String MultiselectView::countText (int numSelected)
{
    auto digits = juce::String (std::abs (numSelected));
    juce::String grouped;
    // Cuts groups of three from the right and puts each in front of what is already there. For
    // 1234567 the steps give "567", "234,567" and "1,234,567"; jmax keeps the last, shorter group
    // from starting below 0. Zero runs the loop once and gives "0".
    for (int i = digits.length(); i > 0; i -= 3)
        grouped = digits.substring (juce::jmax (0, i - 3), i) + (grouped.isEmpty() ? "" : "," + grouped);
    return (numSelected < 0 ? "-" : "") + grouped + " " + TRANS ("Files");
}

void MultiselectView::updateCount()
{
    if (selection == nullptr)
        return;
    const auto text = countText (selection->getNumSelected());
    titleLabel.setText (text, juce::dontSendNotification);
    const auto width = (int) std::ceil (titleLabel.getFont().getStringWidthFloat (text));
    // The heart follows the text: a count 80 pixels wide puts it at 60 + 80 + 8 = 148, 5 pixels
    // below the label's top. It therefore has to be moved whenever the text changes.
    favouriteToggle.setTopLeftPosition (titleLabel.getX() + width + favouriteGap, titleLabel.getY() + favouriteDrop);
}

void MultiselectView::updateTags()
{
    if (selection != nullptr)
        tagRow.setTagIds (selection->getTagCounts());
}

void MultiselectView::updateFavourite()
{
    // An empty selection is skipped and leaves the heart in its last state, since a count of 0
    // would show it as "none is a favourite".
    if (selection != nullptr && ! selection->isEmpty())
        favouriteToggle.setState (favourites->countFavouritesIn (selection->getSelectedIds()));
}

void MultiselectView::favouriteClicked (bool ctrlHeld)
{
    if (actions == nullptr)
        return;
    auto& jobs = actions->getSelectionJobs();
    const auto state = favouriteToggle.getState();
    // With 3 favourites among the selected samples a plain click removes them all from the
    // favourites, and a Ctrl click adds the rest. With 0 it favourites and with -1 it
    // unfavourites, whatever the modifier.
    if (state == 0 || (state > 0 && ctrlHeld))
        jobs.favouriteSelection();
    else
        jobs.unfavouriteSelection();
}

void MultiselectView::selectedSampleChanged()
{
    if (selected == nullptr)
        return;
    const auto path = selected->samplePath.get();
    previewControls.setVisible (path.isNotEmpty());
    if (path.isEmpty())
        return;
    // The platform's own file name: a path holds no backslash on Linux.
    pathLabel.setText (namesAbsoluteFile (path) ? juce::File (path).getFileName() : path.fromLastOccurrenceOf ("\\", false, false),
                       juce::dontSendNotification);
    // A bubble that is already open would go on showing the previous sample's path, so it is given
    // the new one and placed again.
    if (pathBubble != nullptr)
    {
        pathBubble->setText (path);
        pathBubble->setPosition (&pathLabel, bubbleDistance, bubbleArrow);
    }
    // Has to follow setText, because resized measures the label's new text. The repaint is for the
    // "Sample:" caption, which paint draws according to the path.
    resized();
    repaint();
    // From here on the timer keeps ticking; while the countdown is 0 its ticks do nothing.
    startTimer (hoverTimerMs);
}

void MultiselectView::timerCallback()
{
    // The countdown passes from 1 to 0 once per hover, so one hover builds one bubble. Nine ticks
    // of 83 ms make a delay of about 750 ms.
    if (hoverCountdown > 0 && --hoverCountdown == 0 && selected != nullptr)
    {
        pathBubble = std::make_unique<BubblePopover> (selected->samplePath.get());
        pathBubble->setAllowedPlacement (juce::BubbleComponent::above);
        // The bubble is a desktop window of its own, so it may reach beyond the view. It takes no
        // clicks or keys, which go on to what lies beneath.
        pathBubble->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                                  | juce::ComponentPeer::windowIgnoresKeyPresses);
        pathBubble->setVisible (true);
        pathBubble->setPosition (&pathLabel, bubbleDistance, bubbleArrow);
    }
}

//==============================================================================
void MultiselectView::confirmTagRemoval (const TagNode::Ptr& tag)
{
    if (actions == nullptr || tag == nullptr)
        return;
    auto* confirmation = actions->getMiniConfirmation();
    if (confirmation == nullptr)
        return;
    // The question should point at the chip. If the mouse is on the chip's cross, its parent is
    // used instead; if it is over none of the program's components, the whole tag row serves as
    // the anchor.
    auto* anchor = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    if (dynamic_cast<XButton*> (anchor) != nullptr)
        anchor = anchor->getParentComponent();
    if (anchor == nullptr)
        anchor = &tagRow;

    // A tag type other than these three gets an empty message.
    const auto type = (int) tag->getType();
    const auto message = type == TagNode::standardTag ? TRANS ("Remove tag from samples?")
                         : type == TagNode::genreTag  ? TRANS ("Remove genre from samples?")
                         : type == TagNode::labelTag  ? TRANS ("Remove label from samples?")
                                                      : juce::String();
    // The answer comes after this method has returned, when the view or the controller may be
    // gone. Weak references turn null in that case, and the tag is captured by copy because the
    // parameter is only a reference.
    juce::WeakReference<MultiselectView> self (this);
    juce::WeakReference<AppActions> controller (actions);
    auto* mini = confirmation;
    confirmation->setCallback ([self, controller, tag, mini] (bool yes, bool)
                               {
                                   // Hidden before the answer is looked at, so that No closes it
                                   // too.
                                   mini->hide();
                                   if (! yes || controller == nullptr)
                                       return;
                                   // The built job: analysis pauses, the tag goes from every
                                   // selected file, the list keeps its row, analysis resumes.
                                   controller->getTagActions().removeTagFromSelection (tag);
                                   // The removal needs only the controller; the chips are
                                   // refreshed just when the view still exists.
                                   if (self != nullptr)
                                       self->updateTags(); });
    confirmation->show (message, confirmationOffset, anchor);
}

//==============================================================================
void MultiselectView::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent == &pathLabel)
    {
        showHelp (TRANS ("Sample Name"), TRANS ("The name of this sample, hover for full file path."));
        // Starts the delay only; timerCallback builds the bubble if the mouse is still on the
        // label when the count runs out.
        hoverCountdown = bubbleDelayTicks;
    }
}

void MultiselectView::mouseExit (const juce::MouseEvent& e)
{
    clearHelp();
    if (e.eventComponent == &pathLabel)
    {
        hoverCountdown = 0;
        pathBubble.reset();
    }
}

void MultiselectView::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent != &pathLabel || actions == nullptr)
        return;
    // Tested before Ctrl, because on macOS JUCE counts a Ctrl click as a pop-up click: there it
    // opens the menu and does not reveal the file.
    if (e.mods.isPopupMenu())
    {
        // Keeps a bubble that is still counting down from opening over the menu.
        hoverCountdown = 0;
        actions->getLocationFilterActions().showSampleContextMenu (actions->getModel().getSelectedItem());
    }
    else if (e.mods.isCtrlDown())
        actions->getLocationFilterActions().revealSelectedSample();
}

void MultiselectView::mouseDrag (const juce::MouseEvent& e)
{
    // JUCE sends drag events to the component where the button was pressed, so this stays true
    // after the mouse has left the icon.
    if (e.eventComponent == &dragIcon && e.mods.isLeftButtonDown() && actions != nullptr)
        actions->getDragActions().startDragSelection (true);
}

//==============================================================================
void MultiselectView::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (addTagToSelectionCommand);
}

void MultiselectView::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    if (id != addTagToSelectionCommand)
        return;
    info.setInfo (TRANS ("Add Tag to Selection"), TRANS ("Add an existing tag to the current selection"), TRANS ("Tags"), 0);
    info.addDefaultKeypress ('T', juce::ModifierKeys::shiftModifier);
    // JUCE asks again before it invokes the command, so the flag reflects the selection of that
    // moment.
    info.setActive (selection != nullptr && ! selection->isEmpty());
}

bool MultiselectView::perform (const InvocationInfo& info)
{
    // The selection is tested here as well, since it can change between the query and the call.
    // False means not handled, and a direct invocation then tries the next command target.
    if (info.commandID != addTagToSelectionCommand || actions == nullptr || selection == nullptr || selection->isEmpty())
        return false;
    actions->getTagActions().askForTagToAdd (true);
    return true;
}

} // namespace vexa
