/*
 * Offers matching tags while the user types and hands the chosen one to the owner. A text change
 * runs updateSuggestions(), which fills three match lists; the row methods read these as one list
 * in which each non-empty group follows a heading row. The list and its backdrop are children of
 * the overlay, not of this component, so open() has to put them there, removeListFromOverlay() has
 * to take them out, and resized() places them in the overlay's coordinates. A click, Tab or Return
 * ends in chooseTag().
 */
#include "ui/sidepanel/AddTagSelector.h"

#include "controller/AppActions.h"
#include "controller/SearchActions.h"
#include "state/TagsModel.h"
#include "ui/kit/FloatingWindowOverlay.h"
#include "ui/kit/Palette.h"
#include "ui/kit/TagsHeading.h"

namespace vexa
{
namespace
{
    // Both arrays are indexed by group number, in the same order as groupMatches() and the choice
    // of list in updateSuggestions(). A change of order has to be made in all four places, or
    // matches appear under the wrong heading.
    constexpr const char* groupTitles[] = { "TAGS", "LABELS", "GENRES" };
    constexpr int groupTypes[] = { TagNode::standardTag, TagNode::labelTag, TagNode::genreTag };

    juce::String trimBlanks (const juce::String& text)
    {
        return text.trimCharactersAtStart (" \t\n\v\f\r").trimCharactersAtEnd (" \t\n\v\f\r");
    }
} // namespace

AddTagSelector::AddTagSelector()
{
    editor.setTooltip (TRANS ("Start typing the name of a tag"));
    editor.setBorder (juce::BorderSize<int> (1));
    editor.setFont ((*fonts)[EmbeddedFonts::ralewayRegular]);
    editor.setReturnKeyStartsNewLine (false);
    // Lets Return and Escape travel on to the parent components when keyPressed() does not use
    // them.
    editor.setEscapeAndReturnKeysConsumed (false);
    editor.addListener (this);
    editor.addKeyListener (this);
    addAndMakeVisible (editor);

    list.setModel (this);
    // The row under the pointer becomes the selected one, so Tab and Return take it as they would
    // a row reached by the arrow keys.
    list.setMouseMoveSelectsRows (true);
    list.setRowHeight (rowHeight);
    backdrop.setExtension (-7, 0);
}

AddTagSelector::~AddTagSelector()
{
    // Also clears the overlay's resize callback, which was set by this picker.
    removeListFromOverlay();
    editor.removeKeyListener (this);
    editor.removeListener (this);
    list.setModel (nullptr);
}

const std::vector<TagSearchResult>& AddTagSelector::groupMatches (int group) const
{
    return group == 0 ? tagMatches : group == 1 ? labelMatches
                                                : genreMatches;
}

int AddTagSelector::totalMatches() const
{
    return static_cast<int> (tagMatches.size() + labelMatches.size() + genreMatches.size());
}

void AddTagSelector::setListVisible (bool visible)
{
    if (visible)
        showPermanently();
    else
        removeListFromOverlay();
}

void AddTagSelector::showPermanently()
{
    // Set before open(), which takes the keyboard focus only while this is false.
    keepOpen = true;
    open();
}

// Runs again on Escape and after a choice, not just the first time. It puts the list back into the
// overlay and searches afresh with whatever text the editor holds, so a caller that wants other
// contents must change them afterwards.
void AddTagSelector::open()
{
    isOpen = true;
    // An overlay given through setOverlay() wins; the controller is asked only when there is none.
    if (overlay == nullptr && actions != nullptr)
        overlay = actions->getFloatingWindowOverlay();
    if (overlay != nullptr)
    {
        overlay->addAndMakeVisible (backdrop);
        overlay->addAndMakeVisible (list);
        // The overlay keeps the callback, so it captures a pointer that turns null if the picker
        // is deleted.
        juce::Component::SafePointer<AddTagSelector> safeThis (this);
        overlay->onResize = [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->resized();
        };
    }
    editor.setVisible (true);
    if (! keepOpen)
        editor.grabKeyboardFocus();
    tagMatches.clear();
    genreMatches.clear();
    labelMatches.clear();
    updateSuggestions();
}

void AddTagSelector::parentHierarchyChanged()
{
    // The list is not a child of this component and would stay on screen when the picker leaves
    // the window.
    if (overlay != nullptr && ! overlay->getTopLevelComponent()->isParentOf (this))
        removeListFromOverlay();
}

void AddTagSelector::removeListFromOverlay()
{
    if (overlay == nullptr)
        return;
    // The parent checks make a repeated call harmless, as when the owner closes the list and the
    // destructor runs later.
    if (backdrop.getParentComponent() == overlay)
        overlay->removeChildComponent (&backdrop);
    if (list.getParentComponent() == overlay)
        overlay->removeChildComponent (&list);
    overlay->onResize = nullptr;
}

// Rebuilds the match lists from the editor's text, then the rows, the selection and the layout.
// Blank text hides the list and the backdrop. Listeners get a change message in either case.
void AddTagSelector::updateSuggestions()
{
    const auto text = trimBlanks (editor.getText());
    tagMatches.clear();
    genreMatches.clear();
    labelMatches.clear();
    if (text.isEmpty())
    {
        list.setVisible (false);
        backdrop.setVisible (false);
    }
    else
    {
        list.setVisible (true);
        backdrop.setVisible (true);
        for (int group = 0; group < numGroups; ++group)
        {
            auto& into = group == 0 ? tagMatches : group == 1 ? labelMatches
                                                              : genreMatches;
            into = TagSearch::searchTagsByText (*tagsModel, text, excluded,
                                                TagSearch::alternativeNames | TagSearch::typeFilter (groupTypes[group]));
        }
        list.updateContent();
        // Row 0 is a heading whenever there are matches, so row 1 is the first match. A single
        // match is selected each time; with several, a selection that still exists is kept.
        if (totalMatches() == 1 || (totalMatches() > 0 && list.getSelectedRow() < 0))
            list.selectRow (1);
        list.scrollToEnsureRowIsOnscreen (0);
        list.getVerticalScrollBar().setCurrentRangeStart (0);
    }
    list.updateContent();
    // The list's height depends on the number of rows, so it is laid out again after each search.
    resized();
    sendChangeMessage();
}

// Each non-empty group takes one row more than its matches, for the heading: 2 tags, no labels and
// 3 genres make 3 + 0 + 4 = 7 rows.
int AddTagSelector::getNumRows()
{
    int rows = 0;
    for (int group = 0; group < numGroups; ++group)
        if (const auto n = static_cast<int> (groupMatches (group).size()); n > 0)
            rows += n + 1;
    return rows;
}

// Walks the groups, taking each one's rows off the number. With 2 tags and 3 genres, row 4 is past
// the tags, becomes 4 - 3 = 1 and gives the first genre. The pointer leads into a match list and
// must not be kept beyond the next search.
const TagSearchResult* AddTagSelector::getMatch (int row) const
{
    for (int group = 0; group < numGroups; ++group)
    {
        const auto& matches = groupMatches (group);
        if (matches.empty())
            continue;
        if (row == 0)
            return nullptr;
        if (row <= static_cast<int> (matches.size()))
            return &matches[static_cast<size_t> (row - 1)];
        row -= static_cast<int> (matches.size()) + 1;
    }
    return nullptr;
}

juce::String AddTagSelector::getHeading (int row) const
{
    for (int group = 0; group < numGroups; ++group)
    {
        const auto& matches = groupMatches (group);
        if (matches.empty())
            continue;
        if (row == 0)
            return groupTitles[group];
        row -= static_cast<int> (matches.size()) + 1;
        // A negative rest means that the row is a match of this group: with 2 tags, row 1 gives 1
        // - 3 = -2.
        if (row < 0)
            return {};
    }
    return {};
}

bool AddTagSelector::isHeadingRow (int row) const
{
    return getHeading (row).isNotEmpty();
}

juce::String AddTagSelector::getRowText (int row) const
{
    // A match found by an alternative name shows that name in brackets after the tag's own.
    if (const auto* match = getMatch (row))
        return match->matchedName.isEmpty() ? match->tag->getName()
                                            : match->tag->getName() + " (" + match->matchedName + ")";
    return getHeading (row);
}

// The list hands over its old component for the row, which must be either returned or deleted
// here. A heading is reused only if its type and its first-row state still fit, since a search can
// move another group to the same row.
juce::Component* AddTagSelector::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // Heading rows carry the shared heading; match rows are painted.
    int headingType = -1;
    for (int group = 0, first = 0; group < numGroups; ++group)
    {
        const auto n = static_cast<int> (groupMatches (group).size());
        if (n == 0)
            continue;
        if (row == first)
            headingType = groupTypes[group];
        first += n + 1;
    }
    if (headingType < 0)
    {
        delete existing;
        return nullptr;
    }
    if (auto* heading = dynamic_cast<TagsHeading*> (existing))
        if (heading->getType() == headingType && heading->isFirst() == (row == 0))
            return heading;
    delete existing;
    return new TagsHeading (headingType, row == 0);
}

void AddTagSelector::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (isHeadingRow (row))
    {
        return; // covered by its heading component
    }
    const auto* match = getMatch (row);
    if (match == nullptr)
        return;

    if (selected)
    {
        g.setColour (juce::Colour (Palette::mid));
        // The last row gets rounded corners at the bottom. The strip over its top squares the
        // upper corners again, and with a scroll bar a second strip squares the right side too.
        if (row == getNumRows() - 1)
        {
            g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 2.0f);
            g.fillRect (0, 0, width, 5);
            if (listNeedsScrollBar)
                g.fillRect (width - 5, 0, 5, height);
        }
        else
        {
            g.fillRect (0, 0, width, height);
        }
    }

    g.setColour (juce::Colours::white);
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 16.0f));
    g.drawFittedText (getRowText (row), 5, 2, width - 9, height - 4, juce::Justification::centredLeft, 1);

    if (selected)
    {
        // Both circles share one centre: at a row height of 22 the outer is 12 wide from x - 2 and
        // the inner 8 wide from x, so both centre on x + 4 and y 11. The outer one, in the row's
        // own colour, clears any text beneath the dot.
        auto x = static_cast<float> (width - height + 4 + (listNeedsScrollBar ? 5 : 0));
        g.setColour (juce::Colour (Palette::mid));
        g.fillEllipse (x - 2.0f, 5.0f, static_cast<float> (height - 10), static_cast<float> (height - 10));
        g.setColour (juce::Colour (Palette::accent));
        g.fillEllipse (x, 7.0f, static_cast<float> (height - 14), static_cast<float> (height - 14));
    }
}

void AddTagSelector::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // A click on a heading finds no match and does nothing.
    if (const auto* match = getMatch (row))
        chooseTag (match->tag);
}

// Tells the owner first, then leaves the picker open with the tag's name in the box and no
// suggestions.
void AddTagSelector::chooseTag (const TagNode::Ptr& taken)
{
    // A copy: the reference may point into the match lists emptied below.
    const auto tag = taken;
    if (tag == nullptr)
        return;
    if (onSuggestionChosen != nullptr)
        onSuggestionChosen (tag);
    open();
    // open() has just searched for the text typed so far, so the lists are emptied again.
    tagMatches.clear();
    genreMatches.clear();
    labelMatches.clear();
    list.updateContent();
    // Set without a change message, because textEditorTextChanged() would clear tagChosen and
    // start a new search.
    editor.setText (tag->getName(), false);
    tagChosen = true;
    resized();
}

// Compares the text with the present matches and the excluded tags, not with the whole database,
// so updateSuggestions() must have run for the same text first. Text of blanks alone is refused,
// while empty text passes this first test.
bool AddTagSelector::isNewTagNameValid (const juce::String& text) const
{
    const auto trimmed = trimBlanks (text);
    if (text.isNotEmpty() && trimmed.isEmpty())
        return false;

    const auto namedBy = [&text, &trimmed] (const TagNode::Ptr& tag, bool byTrimmedName)
    {
        if (tag == nullptr)
            return false;
        if (tag->getName().equalsIgnoreCase (byTrimmedName ? trimmed : text))
            return true;
        for (const auto& name : tag->getNames())
            if (name.equalsIgnoreCase (text))
                return true;
        return false;
    };
    // A match is compared by its own name without the outer blanks, so " rock " is refused when
    // the tag "Rock" is among the matches.
    for (int group = 0; group < numGroups; ++group)
        for (const auto& match : groupMatches (group))
            if (namedBy (match.tag, true))
                return false;
    for (const auto& tag : excluded)
        if (namedBy (tag, false))
            return false;
    return true;
}

void AddTagSelector::textEditorTextChanged (juce::TextEditor&)
{
    // Typing after a choice makes the text a free entry again.
    tagChosen = false;
    updateSuggestions();
    const auto valid = isNewTagNameValid (editor.getText());
    // The help concerns adding a new tag, so it appears only when nothing matches.
    if (totalMatches() == 0 && actions != nullptr)
    {
        if (isOpen && valid)
            actions->getSearchActions().setQuickHelp (
                "Add User Tag", "Add a new tag to the Vexa Tonalith database. Any tags you add will only be on this "
                                "computer. Hold Shift when pressing Enter to scan and add the tag to your existing "
                                "library.");
        else
            actions->getSearchActions().setQuickHelp ("Invalid Tag", "Entered tag is not valid or already exists.");
    }
    if (onTextCallback != nullptr)
        onTextCallback (editor.getText());
    repaint();
}

void AddTagSelector::selectRow (int row)
{
    list.selectRow (row);
    list.scrollToEnsureRowIsOnscreen (row);
}

// Hears the editor's keys before the editor does. Returning true keeps a key from it, which stops
// Up and Down from moving the caret; returning false lets the key go on.
bool AddTagSelector::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && isOpen)
    {
        open();
        // Replacing the whole text with no change message leaves nothing to undo.
        editor.setText ({}, false);
        // The silent change above calls no listener, so the suggestions are refreshed by hand.
        updateSuggestions();
        return false;
    }
    if (origin != &editor)
        return false;

    const auto rows = getNumRows();
    const auto selected = list.getSelectedRow();
    if (key.getKeyCode() == juce::KeyPress::upKey)
    {
        if (rows == 0)
            return true;
        // With 2 tags and 3 genres, Up from row 4 skips the heading at 3 and lands on 2. From row
        // 1 it gets to -1 and wraps to the last row, 6.
        auto next = isHeadingRow (selected - 1) ? selected - 2 : selected - 1;
        if (next <= 0)
            next = rows - 1;
        selectRow (next);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::downKey)
    {
        if (rows == 0)
            return true;
        // In the same list Down from row 2 skips 3 and lands on 4. With nothing selected, -1 leads
        // to heading 0 and so to row 1.
        auto next = selected + 1;
        if (isHeadingRow (next))
            ++next;
        if (next >= rows)
        {
            // Wraps to the first match and scrolls to the very top, so that the heading above it
            // shows as well.
            next = 1;
            list.getVerticalScrollBar().setCurrentRangeStart (0);
        }
        selectRow (next);
        return true;
    }
    if ((key.getKeyCode() == juce::KeyPress::tabKey || key.getKeyCode() == juce::KeyPress::returnKey) && isOpen)
    {
        // Without a selected match, Tab and Return are left to the editor and its parents.
        if (const auto* match = getMatch (selected))
        {
            chooseTag (match->tag);
            return true;
        }
    }
    return false;
}

void AddTagSelector::mouseEnter (const juce::MouseEvent&)
{
    if (actions != nullptr)
        actions->getSearchActions().setQuickHelp ({}, {});
    repaint();
}

void AddTagSelector::mouseExit (const juce::MouseEvent&)
{
    // The help stays while the left button is held, as during a drag that leaves the picker.
    if (actions != nullptr && ! juce::ModifierKeys::currentModifiers.isLeftButtonDown())
        actions->getSearchActions().setQuickHelp ({}, {});
    repaint();
}

void AddTagSelector::paint (juce::Graphics& g)
{
    if (! isOpen)
        return;
    const auto boxHeight = editor.getHeight();
    g.setColour (juce::Colour (Palette::dimGrey));
    g.fillRoundedRectangle (1.0f, static_cast<float> (getHeight() - boxHeight + 1), static_cast<float> (getWidth() - 2),
                            static_cast<float> (boxHeight - 2), 3.0f);
    g.setColour (juce::Colours::white);
    // Two crossing bars form the plus sign, in the 14 pixels that resized() leaves free before the
    // editor.
    g.fillRect (6, getHeight() - boxHeight / 2 - 1, 8, 2);
    g.fillRect (9, getHeight() - boxHeight / 2 - 4, 2, 8);
}

void AddTagSelector::resized()
{
    if (! isOpen)
        return;
    if (getWidth() != openWidth)
    {
        // setSize() calls this method again at once, so the rest is left to that inner call.
        setSize (openWidth, getHeight());
        return; // runs again with the new width
    }
    const auto boxHeight = juce::jmin (24, getHeight());
    editor.setBounds (14, getHeight() - boxHeight, getWidth() - 14, boxHeight);

    const auto rows = getNumRows();
    listNeedsScrollBar = rows > maxVisibleRows;
    // At most 13 rows show: 20 rows give a height of 13 * 22 = 286, and the scroll bar reaches the
    // others.
    const auto listHeight = rowHeight * juce::jmin (rows, maxVisibleRows);

    auto* top = getTopLevelComponent();
    const auto at = top->getLocalPoint (this, juce::Point<int> (0, 0));
    const auto listWidth = listNeedsScrollBar ? getWidth() + 5 : getWidth() - 2;
    // The list grows upward: its lower edge stays at this component's top however many rows there
    // are.
    juce::Rectangle<int> area (at.x + 1, at.y - listHeight, listWidth, listHeight);
    // The area was worked out in the top-level component's coordinates, while the list is placed
    // in the overlay's.
    if (overlay != nullptr && overlay != top)
        area = overlay->getLocalArea (top, area);
    list.setBounds (area);
    backdrop.setBounds (area.withWidth (getWidth() + 5));
}

} // namespace vexa
