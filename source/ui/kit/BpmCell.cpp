/*
 * Shows a sample's tempo or playback speed as text and lets the user type a new one or pick a
 * change from a menu. A typed value goes from the editor through commitEdit to the item and then
 * to the controller's sample edits. Notices from the item, the host state and the stretch state
 * come back through changeListenerCallback, which repaints. The editing flag ties these together:
 * it decides whether a commit counts, whether paint draws the text and how an item's notice is
 * taken.
 */
#include "ui/kit/BpmCell.h"

#include "controller/AppActions.h"
#include "controller/SampleEditActions.h"
#include "controller/SampleSelectionActions.h"
#include "state/AudioLibraryItem.h"
#include "ui/kit/ItemListening.h"
#include "state/HostState.h"
#include "state/TimestretcherState.h"
#include "state/VexaModel.h"
#include "ui/kit/UncachedText.h"

#include <cmath>

namespace vexa
{

BpmCell::BpmCell()
{
    addChildComponent (editor);
    editor.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, 13.0f));
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (textColour));
    editor.setJustification (juce::Justification::centredRight);
    editor.onReturnKey = [this]
    { commitEdit(); };
    editor.onEscapeKey = [this]
    { cancelEdit(); };
    editor.onFocusLost = [this]
    { commitEdit(); };
    showMenu = [] (juce::PopupMenu& menu)
    { return menu.show(); };
}

BpmCell::~BpmCell()
{
    // The item is shared and may outlive the cell, so the cell takes itself off the listeners
    // here, or a later notice would reach a destroyed object.
    if (item != nullptr)
        item->removeChangeListener (this);
    if (stretchState != nullptr)
        stretchState->removeChangeListener (this);
    if (hostState != nullptr)
        hostState->removeChangeListener (this);
}

void BpmCell::attachToActions (AppActions* controller)
{
    actions = controller;
    if (actions == nullptr)
        return;
    // With a controller given, its model must hold both states, as they are used at once; without
    // one the cell falls back to a tempo of 120 and no stretching.
    stretchState = actions->getModel().getTimestretcherState();
    hostState = actions->getModel().getHostState();
    stretchState->addChangeListener (this);
    hostState->addChangeListener (this);
}

double BpmCell::hostTempo() const
{
    return hostState != nullptr ? hostState->tempo.get() : 120.0;
}

bool BpmCell::isStretching() const
{
    return stretchState != nullptr && stretchState->stretchEnabled.get();
}

void BpmCell::setItem (ItemPtr newItem)
{
    ItemListening::swap (item, std::move (newItem), *this);
    if (look() != paintedLook)
        repaint();
    updateTooltip();
}

juce::String BpmCell::look() const
{
    if (editing || editorOnly || item == nullptr)
        return {};
    // The prefix makes the selection count as part of the look, since it changes the colour:
    // "s120" and "-120" differ though both show 120.
    return (selected ? "s" : "-") + getDisplayText();
}

void BpmCell::setSelected (bool isSelected)
{
    if (isSelected == selected)
        return;
    selected = isSelected;
    repaint();
}

void BpmCell::setEditorTextWhite()
{
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    editor.applyColourToAllText (juce::Colours::white);
}

juce::String BpmCell::formatBpm (double value)
{
    auto text = juce::String (value, 3);
    // Zeros go only while there is a point, and the point goes last, so 120.000 becomes "120." and
    // then "120" without losing the zero of 120 itself.
    while (text.containsChar ('.') && text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);
    return text;
}

void BpmCell::setBpm (double value, bool isLoop)
{
    // A value of 0 or less empties the editor. A one-shot shows host tempo over value: 120 over
    // 100 gives "1.20".
    if (value <= 0.0)
        editor.setText ({}, false);
    else if (isLoop)
        editor.setText (formatBpm (value), false);
    else
        editor.setText (juce::String (hostTempo() / value, 2), false);
}

void BpmCell::updateEditorText()
{
    if (item == nullptr)
        return;
    if (item->isLoop())
        editor.setText (formatBpm (item->getTempo()), false);
    else
        editor.setText (juce::String (hostTempo() / item->getTempo(), 2), false);
}

void BpmCell::showEditor()
{
    updateEditorText();
    editor.setVisible (true);
    editor.grabKeyboardFocus();
    editing = true;
    if (! editorOnly)
    {
        // The open editor reaches out to the left of the cell, and clipping to the cell's bounds
        // would cut that part off.
        setPaintingIsUnclipped (true);
        startTimer (repaintMs);
    }
}

void BpmCell::commitEdit()
{
    editor.setVisible (false);
    // Hiding the editor takes its focus away, which asks for another commit; once editing is
    // cleared, that one ends here and the value is not stored twice.
    if (! editing)
        return;
    editing = false;
    setPaintingIsUnclipped (false);
    stopTimer();

    const auto value = editor.getText().trim().getDoubleValue();
    // A tempo for a selection runs a job, and the editor may close meanwhile.
    const juce::Component::SafePointer<BpmCell> self (this);
    // The callback gets the number untested, 0 for "abc". In an editor-only cell it is the
    // commit's whole result.
    if (onValue != nullptr)
        onValue (value);
    if (self == nullptr || editorOnly || item == nullptr)
        return;

    // Text that is no positive finite number ("abc", "0", "-5", "1e999") leaves the tempo as it was.
    if (value > 0.0 && std::isfinite (value))
    {
        // A one-shot's typed speed is turned back into a tempo: 1.5 at a host tempo of 120 stores
        // 80. The result is tested again because a tiny speed can overflow the division and a host
        // tempo of 0 gives 0.
        const auto tempo = item->isLoop() ? value : hostTempo() / value;
        if (std::isfinite (tempo) && tempo > 0.0)
        {
            // Stored here: the item's notice comes after editing has ended.
            item->setTempo (tempo);
            if (actions != nullptr)
                actions->getSampleEdits().updateBpm (item, tempo);
        }
    }
    if (actions != nullptr)
        actions->getSampleSelection().selectItem (item, true);
}

void BpmCell::cancelEdit()
{
    editor.setVisible (false);
    setPaintingIsUnclipped (false);
    // With editing cleared, the focus loss that follows finds nothing to commit, so the typed text
    // is dropped.
    editing = false;
    stopTimer();
    if (onCancel != nullptr)
        onCancel();
}

juce::String BpmCell::getDisplayText() const
{
    if (item == nullptr)
        return {};
    const auto tempo = item->getTempo();
    if (item->isLoop())
    {
        // Halves round to the even number in the default rounding mode, so 98.5 shows as "98"
        // while the editor offers "98.5". A tempo that rounds to 0 shows nothing.
        const auto rounded = std::nearbyint (tempo);
        return rounded < 1.0 ? juce::String() : juce::String ((juce::int64) rounded);
    }
    if (isStretching())
        return tempo <= 0.0 ? juce::String() : juce::String (hostTempo() / tempo, 2) + juce::String (juce::CharPointer_UTF8 ("\xc3\x97"));
    return "-";
}

void BpmCell::paint (juce::Graphics& g)
{
    // Recorded before the early return, so a cell that drew nothing is remembered as blank and
    // setItem compares with what is really on screen.
    paintedLook = look();
    if (editing || editorOnly || item == nullptr)
        return;
    g.setFont ((*fonts)[1].withHeight (16.0f));
    g.setColour (juce::Colour (selected ? selectedColour : textColour));
    UncachedText::draw (g, getDisplayText(), getLocalBounds(), juce::Justification::centred, true);
}

void BpmCell::updateTooltip()
{
    if (item == nullptr)
        return setTooltip ({});
    if (item->getTempo() > 0.0)
        setTooltip (item->isLoop() ? "BPM" : (isStretching() ? "Playback speed" : ""));
    else
        setTooltip ("Waiting to be analysed. Check the Libraries panel for progress status.");
}

void BpmCell::resized()
{
    // A cell 50 wide gets an editor 110 wide, from -60 to 50, with its right edge on the cell's.
    editor.setBounds (-editorReach, 0, getWidth() + editorReach, getHeight());
}

void BpmCell::mouseUp (const juce::MouseEvent& e)
{
    // Selecting the row and the menu's loop let other messages in: the table
    // may drop this cell meanwhile.
    const juce::Component::SafePointer<BpmCell> self (this);
    // A double click comes as two releases: the first runs onClick, the second opens the editor
    // below.
    if (e.getNumberOfClicks() == 1 && onClick != nullptr)
        onClick (e);
    if (self == nullptr || editorOnly || item == nullptr)
        return;

    if (e.mods.isRightButtonDown())
    {
        juce::PopupMenu menu;
        menu.addItem (editItemId, juce::translate ("Edit"));
        menu.addItem (halveItemId, juce::translate ("Halve"));
        menu.addItem (doubleItemId, juce::translate ("Double"));
        menu.addItem (resetItemId, juce::translate ("Reset"));
        // A refresh while the menu is open may hand the cell another sample: the choice is for this one.
        const auto clicked = item;
        const auto result = showMenu (menu);
        if (self == nullptr)
            return;
        if (result == editItemId)
            showEditor();
        else if (actions != nullptr && result == halveItemId)
            actions->getSampleEdits().halveItemBpm (clicked);
        else if (actions != nullptr && result == doubleItemId)
            actions->getSampleEdits().doubleItemBpm (clicked);
        else if (actions != nullptr && result == resetItemId)
            actions->getSampleEdits().resetItemBpm (clicked);
        return;
    }
    if (e.getNumberOfClicks() == 2)
        showEditor();
}

void BpmCell::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (item != nullptr && source == item.get())
    {
        if (actions != nullptr)
        {
            // An item's notice during an edit ends it in favour of the item's own tempo; the next
            // commitEdit then only hides the editor. Otherwise the editor's text just follows the
            // item.
            if (editing)
            {
                actions->getSampleEdits().updateBpm (item, item->getTempo());
                setPaintingIsUnclipped (false);
                editing = false;
                stopTimer();
            }
            else
            {
                updateEditorText();
            }
        }
        updateTooltip();
    }
    // Notices from the host and stretch states come straight here, since they can change a
    // one-shot's shown speed.
    repaint();
}

} // namespace vexa
