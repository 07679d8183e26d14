/*
 * Turns what is typed into the search field into live searches, suggestions and filter chips. A
 * keystroke reaches updateDropdown at once or after a short pause; it searches the text and has
 * gatherSuggestions fill the tag, genre, label and library vectors, from which the list model
 * builds its rows. Accepting a row or committing the typed words changes the filter. The filter's
 * broadcasts come back to changeListenerCallback, which updates the chips and takes over a text
 * that was set elsewhere. listShown, lastTextLength, textOfFilter and keyMode carry the state from
 * one keystroke to the next.
 */
#include "ui/browser/TypeAheadDropdown.h"

#include "controller/AppActions.h"
#include "controller/ProductActions.h"
#include "indexing/AudioFileAnalyser.h"
#include "indexing/TagSearch.h"
#include "state/LocationFilterState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SearchFilterState.h"
#include "state/SharedUserAccountState.h"
#include "state/VexaModel.h"
#include "ui/browser/AutoCompleteListBoxModel.h"
#include "ui/kit/Palette.h"

#include <algorithm>

namespace vexa
{
namespace
{
    const char* const placeholder = "What sounds are you looking for?";
    const char* const keyPrefix = "key:";

    // The index of the blank in front of the match, given how many letters
    // of the typed words (blanks left out) come before it; 0 at the start.
    int wordStartFor (const juce::String& text, int lettersBefore)
    {
        // Blanks are skipped because the position counts letters only. In "kick drum" with 4
        // letters before the match, the d at index 5 is reached and the blank at 4 is returned. In
        // "bigkick" with 3, the character in front is no blank, so the match lies inside a word
        // and the answer is 0, as it is when the text ends first.
        int letters = 0;
        for (int i = 0; i < text.length(); ++i)
        {
            const auto c = text[i];
            if (juce::CharacterFunctions::isWhitespace (c))
                continue;
            if (letters == lettersBefore)
                return i > 0 && juce::CharacterFunctions::isWhitespace (text[i - 1]) ? i - 1 : 0;
            ++letters;
        }
        return 0;
    }

    bool codePointLess (const juce::String& a, const juce::String& b)
    {
        // Compares by character code, so case matters: "Zap" sorts before "air".
        return a.compare (b) < 0;
    }
} // namespace

//==============================================================================
TypeAheadDropdown::TypeAheadDropdown()
    : model (std::make_unique<AutoCompleteListBoxModel> (*this)),
      favouriteTag ("favorite_filter_icn", "FAVORITES", 93, true),
      multiselectTag ("show_multiselect_icn", "SELECTED", 111, false),
      recentsTag ("recent_files_icn", "RECENT FILES", 111, false),
      loopOneshotTag ("loop_icn", "LOOPS", 79, true),
      samplePackTag ("folder_icn", "SAMPLE PACK", 122, true),
      favouritesTag (std::make_shared<TagNode> ("Favorites", -1, nullptr, TagNode::favouritesChip))
{
    favouriteTag.setTexts ("Searching favorites", "Favorite Filter Tag",
                           "Your search is restricted to include only favorite items.");
    samplePackTag.setTexts ("Searching sample pack", "Sample Pack Filter Tag",
                            "Your search is restricted to include only the selected sample pack.");
    recentsTag.setClickableWhileDisabled (true);
    multiselectTag.setClickableWhileDisabled (true);
    // show() waits for the user and answers 0 when the menu is dismissed, an id that
    // handleMenuChoice matches to nothing.
    showMenu = [] (juce::PopupMenu& menu)
    { return menu.show(); };
}

TypeAheadDropdown::~TypeAheadDropdown()
{
    // Whatever could still call this object has to let go of it first: the timer, the window's key
    // listener, the editor's listeners and the shared states, which can outlive it.
    stopTimer();
    watchTopLevel (nullptr);
    editor.removeListener (this);
    editor.removeKeyListener (this);
    editor.removeMouseListener (this);
    // The first three pointers are still null if init never ran. The casts give the braced list
    // one common element type.
    for (juce::ChangeBroadcaster* source : { (juce::ChangeBroadcaster*) searchFilter, (juce::ChangeBroadcaster*) locationFilter,
                                             (juce::ChangeBroadcaster*) multiSelection, (juce::ChangeBroadcaster*) &account.get() })
        if (source != nullptr)
            source->removeChangeListener (this);
    // The model and the look-and-feel are declared after the list and so destroyed before it; the
    // list must not be left pointing at them.
    list.setModel (nullptr);
    list.setLookAndFeel (nullptr);
}

void TypeAheadDropdown::init()
{
    auto& search = actions->getSearchActions();
    auto& tagActions = actions->getTagActions();

    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setBorder ({ 1, 1, 1, 1 });
    editor.setPopupMenuEnabled (false);
    editor.setEscapeAndReturnKeysConsumed (false);
    editor.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, 15.0f));
    editor.setTextToShowWhenEmpty (TRANS (placeholder), juce::Colours::white);
    editor.setTooltip (TRANS ("Start typing to search"));
    editor.addListener (this);
    // A key listener on the editor sees a key before the editor itself does, which lets keyPressed
    // take the arrows, Return and Tab away from it.
    editor.addKeyListener (this);
    // Brings the editor's mouse events here too, with the editor as their eventComponent, which
    // mouseUp tests for.
    editor.addMouseListener (this, false);
    addAndMakeVisible (editor);

    chipRow.setActions (actions);
    chipRow.allowUntagged();
    chipRow.setHelpTexts ("Your search includes samples that match this tag", "Your search includes samples that match this genre",
                          "Your search includes samples that match this label");
    chipRow.setChipHelp ("Tag", "Your search includes samples that match this tag.", "Genre",
                         "Your search includes samples that match this genre.", "Label",
                         "Your search includes samples that match this sample production label.");
    chipRow.setRemoveTooltips ("Remove tag from search", "Remove genre from search", "Remove label from search");
    chipRow.setRemoveHelp ("Remove Tag", "Remove this tag from your search. It will not be deleted from the tag database.",
                           "Remove Genre", "Remove this genre from your search. It will not be deleted from the tag database.",
                           "Remove Label", "Remove this label from your search. It will not be deleted from the tag database.");
    // A click on a chip and its removal both end in selectTag, the same call that a picked
    // suggestion makes.
    chipRow.onTagClicked = [&tagActions] (const TagNode::Ptr& tag, bool)
    { tagActions.selectTag (tag); };
    chipRow.onTagRemoved = [&tagActions] (const TagNode::Ptr& tag)
    { tagActions.selectTag (tag); };
    addAndMakeVisible (chipRow);

    list.setModel (model.get());
    list.setAlwaysOnTop (true);
    list.setMouseMoveSelectsRows (true);
    list.setRowHeight (rowHeight);
    listLookAndFeel.setScrollbarWidth (14);
    listLookAndFeel.setThumbInset (6);
    list.setLookAndFeel (&listLookAndFeel);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (Palette::menuBlueWash));
    // Both start hidden until updateDropdown shows them. The background is added first so that it
    // lies behind the list.
    addChildComponent (background);
    addChildComponent (list);

    favouriteTag.setCallback ([&search]
                              { search.toggleShowFavourites(); });
    locationTag.setCallback ([&search]
                             { search.removeLocationTag(); });
    multiselectTag.setCallback ([&search]
                                { search.toggleShowSelectedOnly(); });
    recentsTag.setCallback ([&search]
                            { search.showRecentFiles(); });
    // The chip is visible only while loops or one-shots are filtered, so its click goes back to
    // all samples.
    loopOneshotTag.setCallback ([&search]
                                { search.showLoopState (SearchFilterState::allSamples); });
    samplePackTag.setCallback ([&search]
                               { search.removeSamplePackTag(); });
    for (auto* chip : { &favouriteTag, &multiselectTag, &recentsTag, &loopOneshotTag, &samplePackTag,
                        (FixedFilterChip*) &locationTag })
        addAndInitialise (*chip, -1, false);

    setInterceptsMouseClicks (false, true);

    auto& vexaModel = actions->getModel();
    searchFilter = vexaModel.getSearchFilterState();
    locationFilter = vexaModel.getLocationFilterState();
    multiSelection = vexaModel.getMultipleSelectionModel();
    for (juce::ChangeBroadcaster* source : { (juce::ChangeBroadcaster*) searchFilter, (juce::ChangeBroadcaster*) locationFilter,
                                             (juce::ChangeBroadcaster*) multiSelection, (juce::ChangeBroadcaster*) &account.get() })
        if (source != nullptr)
            source->addChangeListener (this);
    // The filter may already hold tags and a text that no broadcast will announce, so the callback
    // is run once by hand to show them.
    changeListenerCallback (searchFilter);
}

//==============================================================================
juce::String TypeAheadDropdown::trimmed (const juce::String& text)
{
    // Cuts the front on the character pointer and the end by index: " \tkick\n" gives "kick". A
    // text of nothing but blanks leaves the pointer at the terminator, so the result is empty.
    auto start = text.getCharPointer();
    while (! start.isEmpty() && (juce::CharacterFunctions::isWhitespace (*start) || *start < 0x20 || *start == 0x7f))
        ++start;
    auto result = juce::String (start);
    auto end = result.length();
    while (end > 0 && (juce::CharacterFunctions::isWhitespace (result[end - 1]) || result[end - 1] < 0x20 || result[end - 1] == 0x7f))
        --end;
    return result.substring (0, end);
}

juce::StringArray TypeAheadDropdown::splitWords (const juce::String& text)
{
    // A word is collected until a blank or a quote flushes it, and empty words are dropped. The
    // text deep "kick drum"x gives three words: deep, "kick drum" with its quotes, and x. If the
    // closing quote is missing, the rest of the text stays one word with its opening quote.
    juce::StringArray words;
    juce::String word;
    bool quoted = false;
    const auto flush = [&]
    {
        if (word.isNotEmpty())
            words.add (word);
        word.clear();
    };
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '"')
        {
            // Ends a word that touches the opening quote. The quote is added after this flush but
            // before the closing one, so both quotes stay with the quoted part.
            if (! quoted)
                flush();
            word += c;
            if (quoted)
                flush();
            // Flipped last, since both tests above need to know whether this quote opens or
            // closes.
            quoted = ! quoted;
        }
        else if (! quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n'))
            flush();
        else
            word += c;
    }
    flush();
    return words;
}

int TypeAheadDropdown::getNumRows() const
{
    return model->getNumRows();
}

bool TypeAheadDropdown::isHeadingRow (int row) const
{
    return model->isHeading (row);
}

int TypeAheadDropdown::getNeededHeight() const
{
    // With 3 rows shown this is 24 + 3 * 22 = 90, and with the list closed just the bar's 24.
    return barHeight + (listShown ? rowHeight * model->getNumRows() : 0);
}

bool TypeAheadDropdown::hitTest (int x, int y)
{
    // The bounds keep room for 18 rows even while the list is closed. Below the bar, a point
    // counts only where a visible child lies; elsewhere the mouse goes through to what is
    // underneath.
    if (y < barHeight)
        return true;
    for (auto* child : getChildren())
        if (child->isVisible() && child->getBounds().contains (x, y))
            return true;
    return false;
}

//==============================================================================
void TypeAheadDropdown::resized()
{
    // setSize calls resized() again at once with the reserved height of 24 + 18 * 22 = 420. That
    // inner call does the layout, so this one returns.
    if (getHeight() != getReservedHeight())
    {
        setSize (getWidth(), getReservedHeight());
        return;
    }
    // Has to come before the layout, which asks the chips whether they are visible and how wide
    // they need to be.
    updateFixedChips();

    int x = 0, w = getWidth();
    for (auto* chip : { &recentsTag, &multiselectTag, &favouriteTag, (FixedFilterChip*) &locationTag, &samplePackTag,
                        &loopOneshotTag })
    {
        if (! chip->isVisible())
            continue;
        // Chips are placed from the left, each taking at most what is left, so w never drops below
        // 0. With 100 left and 122 needed, the chip gets 100 and the tag chips and editor get no
        // width.
        const auto chipWidth = juce::jmin (w, chip->getWidthNeeded());
        chip->setBounds (x, 0, chipWidth, 24);
        x += chipWidth;
        w -= chipWidth;
    }

    chipRow.setBounds (x, 1, w, 24);
    const auto m = juce::jmin (w, chipRow.getRequiredWidth());
    editor.setBounds (x + m, 3, w - m, 24);

    // The list lines up with the editor's text, not with the bar's left edge. Its height is the
    // needed height, bar included, up to 18 rows: 5 rows give 24 + 110 = 134, and the cap is 396.
    const auto fullList = maxVisibleRows * rowHeight;
    const auto listArea = juce::Rectangle<int> (x + m + 6, barHeight, listWidth, juce::jmin (fullList, getNeededHeight()));
    list.setBounds (listArea);
    model->scrolls = fullList < getNeededHeight();
    background.setBounds (listArea);
    background.setExtension (0, model->scrolls ? 0 : -25);
}

void TypeAheadDropdown::updateFixedChips()
{
    // A layout can happen before init has fetched the states.
    if (searchFilter == nullptr || locationFilter == nullptr)
        return;
    const bool recents = searchFilter->showRecentFiles.get();
    recentsTag.setVisible (recents);
    multiselectTag.setVisible (searchFilter->onlyShowMultiselected.get());
    favouriteTag.setVisible (searchFilter->onlyShowFavouriteSounds.get());
    // While recent files are shown, the favourites, location and loop chips stay visible but
    // disabled.
    favouriteTag.setEnabled (! recents);

    const auto filtering = locationFilter->isFiltering();
    const auto pack = filtering && locationFilter->isPackFilterActive();
    samplePackTag.setVisible (pack);
    // The pack chip and the location chip exclude each other, since both stand for the one
    // location filter.
    locationTag.setVisible (filtering && ! pack);
    if (filtering && ! pack)
    {
        const auto folder = locationFilter->isFolderFilterActive();
        if (folder != locationTag.isFolderMode())
            locationTag.setFolderMode (folder);
        locationTag.setEnabled (! recents);
        if (folder)
            locationTag.setBubbleText (locationFilter->getSelectedFolderName());
        else
        {
            juce::StringArray names;
            // Ids that the library no longer resolves are left out of the bubble, which lists one
            // name per line.
            for (auto id : locationFilter->getIncludedSourceIds())
                if (auto source = library->getSource (id))
                    names.add (source->getName());
            locationTag.setBubbleText (names.joinIntoString ("\n"));
        }
    }

    const auto loops = searchFilter->showLoops.get();
    loopOneshotTag.setVisible (loops != SearchFilterState::allSamples);
    if (loops != SearchFilterState::allSamples)
    {
        const auto loopMode = loops == SearchFilterState::loopsOnly;
        // One chip serves both states, so its artwork, label and width are swapped on each update,
        // before the layout asks for its width.
        loopOneshotTag.setArtwork (loopMode ? "loop_icn" : "one_shot_icn", loopMode ? "LOOPS" : "ONE-SHOTS", loopMode ? 79 : 104);
        if (loopMode)
            loopOneshotTag.setTexts ("Searching loops", "Loop Filter Tag", "Your search is restricted to only include loops.");
        else
            loopOneshotTag.setTexts ("Searching one-shots", "One-shot Filter Tag",
                                     "Your search is restricted to only include one-shots.");
        loopOneshotTag.setEnabled (! recents);
    }
}

// What moves, shows or hides draws itself again; the field is not drawn again
// as a whole at every keystroke, nor the table under its list.
void TypeAheadDropdown::relayout()
{
    // Called directly because opening or closing the list leaves the bounds as they are, and JUCE
    // calls resized() by itself only when the size changes.
    resized();
    if (auto* parent = getParentComponent())
        parent->resized();
}

//==============================================================================
void TypeAheadDropdown::textEditorTextChanged (juce::TextEditor&)
{
    // The first keystroke opens the list and searches at once. With the list open, each further
    // one restarts the 200 ms countdown, so a quick run of letters leads to one search after the
    // last of them.
    if (! listShown)
        updateDropdown (true);
    else
        startTimer (typingDelayMs);
}

void TypeAheadDropdown::timerCallback()
{
    // A JUCE timer repeats until stopped, and this pause must fire only once.
    stopTimer();
    updateDropdown (true);
}

void TypeAheadDropdown::updateDropdown (bool show)
{
    // Set before any relayout, because getNeededHeight reads it to size the list.
    listShown = show;
    if (! show)
    {
        stopTimer();
        // With -1 the next opening counts as a longer text whatever its length, and so gathers
        // before it searches.
        lastTextLength = -1;
        list.setVisible (false);
        background.setVisible (false);
        list.selectRow (0);
        relayout();
        return;
    }

    // Emptied here because gatherSuggestions returns early on an empty text and would leave the
    // old suggestions in place.
    tags.clear();
    genres.clear();
    labels.clear();
    libraries.clear();
    list.setVisible (true);
    background.setVisible (true);
    if (editor.isShowing())
        editor.grabKeyboardFocus();

    const auto t = trimmed (editor.getText());
    const auto n = t.length();
    // An equal length (a letter replaced) gathers as for a longer text.
    if (lastTextLength <= n)
        gatherSuggestions (false);
    background.setBounds (list.getBounds());

    // With several samples selected, typing still offers suggestions but neither searches nor
    // changes keyMode.
    if (multiSelection == nullptr || multiSelection->isEmpty())
    {
        auto& search = actions->getSearchActions();
        if (t.startsWith (keyPrefix))
        {
            // A "key:" text is a command and not a sample name, so the results are searched
            // without it, once on entering the mode.
            if (! keyMode)
                search.searchIgnoringText();
            keyMode = true;
        }
        else
        {
            // A single letter is not searched, and the filter keeps its former text: going from
            // "ki" back to "k" leaves "ki" in force. An empty text is passed on, as it lifts the
            // text filter.
            if (n >= 2 || n == 0)
            {
                // Noted before the search, so that the filter's broadcast finds the same text and
                // changeListenerCallback leaves the editor alone.
                textOfFilter = t;
                search.setSearchText (t);
            }
            keyMode = false;
        }
    }

    // A shortened text gathers only now, after the search was given it. With one letter left, or
    // with no tag, selection or favourites filter, tags are offered without asking whether they
    // are selectable.
    if (n < lastTextLength)
        gatherSuggestions (n == 1
                           || (! searchFilter->hasTagFilter() && ! searchFilter->onlyShowMultiselected.get()
                               && ! searchFilter->onlyShowFavouriteSounds.get()));
    lastTextLength = n;
    relayout();
}

void TypeAheadDropdown::gatherSuggestions (bool keepAll)
{
    // The untrimmed text is what gets searched, because word starts are indexes into it and
    // acceptSuggestion cuts the editor's text at them. The trimmed copy serves only the tests for
    // an empty text, a prefix or a favourites entry.
    const auto s = editor.getText();
    const auto t = trimmed (s);
    if (t.isEmpty())
        return;

    // Tags that are already chips are not suggested again.
    const auto excluded = chipRow.getShownTags();
    auto& vexaModel = actions->getModel();
    const auto find = [&] (int type)
    {
        const auto options = TagSearch::onlyWithSamples | TagSearch::wordWise | TagSearch::alternativeNames
                             | TagSearch::typeFilter (type);
        std::vector<TagSuggestion> found;
        for (auto& result : TagSearch::searchTagsByText (*tagsModel, s, excluded, options))
            if (keepAll || vexaModel.isTagSelectable (result.tag))
                found.push_back ({ result.tag, wordStartFor (s, result.position), result.matchedName });
        std::stable_sort (found.begin(), found.end(), [] (const TagSuggestion& a, const TagSuggestion& b)
                          {
            // Matches that begin earlier in the text come first. With "deep kick" typed, a tag
            // matching from "deep" has start 0 and precedes one matching only "kick", with start
            // 4. Equal starts are ordered by name.
            if (a.wordStart != b.wordStart)
                return a.wordStart < b.wordStart;
            return codePointLess (a.tag->getName(), b.tag->getName()); });
        return found;
    };
    tags = find (TagNode::standardTag);
    genres = find (TagNode::genreTag);
    labels = find (TagNode::labelTag);

    libraries.clear();
    for (const auto& [name, id] : library->getSourceNamesMatching (s))
        libraries.push_back ({ name, id });
    // When a single library is already the location filter, suggesting it again would change
    // nothing, so it is dropped. A folder filter leaves the suggestions whole.
    if (const auto included = locationFilter->getIncludedSourceIds();
        included.size() == 1 && ! locationFilter->isFolderFilterActive())
        libraries.erase (std::remove_if (libraries.begin(), libraries.end(),
                                         [&] (const LibrarySuggestion& l)
                                         { return l.sourceId == included.front(); }),
                         libraries.end());

    // Either spelling works, so "fav" puts the entry on top. It is this object's own node and not
    // a tag of the model; acceptSelectedRow recognises it by its pointer. The text is not empty
    // here, otherwise every prefix test would succeed.
    if (searchFilter->anyFavouritesInLibrary.get()
        && (juce::String ("favourites").startsWithIgnoreCase (s) || juce::String ("favorites").startsWithIgnoreCase (t)))
        tags.insert (tags.begin(), { favouritesTag, 0, {} });

    if (t.startsWith (keyPrefix))
    {
        if (! keyMode)
            actions->getSearchActions().searchIgnoringText();
        // Each key is inserted at the front, which reverses their order, so the copy is made in
        // reverse. The rotation then moves its last element to the front. Result keys 0, 4, 7 are
        // copied as 7, 4, 0 and rotated to 0, 7, 4, so the list reads 4, 7, 0: the first result
        // key ends up last.
        std::vector<int> keys (vexaModel.getResultKeys().rbegin(), vexaModel.getResultKeys().rend());
        // Without keys, rbegin() + 1 would step past the end.
        if (! keys.empty())
            std::rotate (keys.rbegin(), keys.rbegin() + 1, keys.rend());
        for (auto key : keys)
            if (auto tag = tagsModel->getKeyTag (key))
                tags.insert (tags.begin(), { tag, 0, {} });
    }

    // The rows are rebuilt from the finished vectors before the list box is told to count them
    // again.
    const auto rowsChanged = model->rebuild();
    list.updateContent();
    // A row keeps its number with another suggestion in it; the same
    // suggestions again draw nothing.
    if (rowsChanged)
        list.repaint();
    list.scrollToEnsureRowIsOnscreen (0);
    list.getVerticalScrollBar().setCurrentRangeStart (0);
    // Row 0 stands for no choice: keyPressed commits the typed words on Return until a row from 1
    // upwards is selected.
    list.selectRow (0);
    relayout();
}

void TypeAheadDropdown::closeList()
{
    // Closes the list only; the editor's text and the filter stay as they are, so callers decide
    // what happens to the typed words.
    listShown = false;
    lastTextLength = -1;
    stopTimer();
    list.setVisible (false);
    background.setVisible (false);
    list.selectRow (0);
    relayout();
}

void TypeAheadDropdown::acceptSuggestion (const TagSuggestion& suggestion, int keepUpTo)
{
    closeList();
    // Keeps the words in front of the match with their blank: "deep kick" accepted at word start 4
    // keeps characters 0 to 4, "deep ". A start below 1 keeps nothing.
    const auto kept = keepUpTo < 1 ? juce::String() : editor.getText().substring (0, keepUpTo + 1);
    // Sent without notification, or textEditorTextChanged would open the list again. The filter
    // gets the same text, so the two agree when its broadcast arrives.
    editor.setText (kept, juce::dontSendNotification);
    actions->getModel().setSearchText (kept);
    actions->getTagActions().selectTag (suggestion.tag);
    if (editor.isShowing())
        editor.grabKeyboardFocus();
}

void TypeAheadDropdown::commitTypedWords()
{
    auto& tagActions = actions->getTagActions();
    // Each word becomes a text tag of its own, and a quoted part stays together as one. An empty
    // field adds none but still clears the text and sends the broadcast.
    for (const auto& word : splitWords (trimmed (editor.getText())))
        tagActions.addTextTag (word);
    // The words are chips now: the field empties even when the filter's text
    // was already empty (Return before the pause searched them).
    textOfFilter = {};
    editor.setText ({}, juce::dontSendNotification);
    actions->getModel().setSearchText ({});
    searchFilter->sendChangeMessage();
}

void TypeAheadDropdown::updateChips (const std::vector<TagNode::Ptr>& filterTags)
{
    const auto anyFilter = ! filterTags.empty() || locationFilter->isFiltering() || searchFilter->onlyShowMultiselected.get()
                           || searchFilter->showRecentFiles.get() || searchFilter->onlyShowFavouriteSounds.get()
                           || searchFilter->showLoops.get() != 0;
    // The prompt appears only while nothing is filtered. The old one is remembered so that the
    // editor is repainted just when the prompt really changes.
    const auto shownWhenEmpty = editor.getTextToShowWhenEmpty();
    if (anyFilter)
        editor.setTextToShowWhenEmpty ({}, juce::Colour (Palette::dimGrey));
    else
        editor.setTextToShowWhenEmpty (TRANS (placeholder), juce::Colours::white);
    if (editor.getTextToShowWhenEmpty() != shownWhenEmpty)
        editor.repaint();
    chipRow.setTags (filterTags, false);
    relayout();
}

//==============================================================================
void TypeAheadDropdown::selectRow (int row, bool scrollToIt)
{
    // The second argument of ListBox::selectRow means "don't scroll", hence the negation.
    list.selectRow (row, ! scrollToIt);
    if (scrollToIt)
        list.scrollToEnsureRowIsOnscreen (row);
}

void TypeAheadDropdown::acceptSelectedRow (int row, bool fromKeyboard)
{
    const auto* r = model->rowAt (row);
    if (r == nullptr)
        return;
    using Kind = AutoCompleteListBoxModel::Kind;
    auto& search = actions->getSearchActions();
    if (r->kind == Kind::library)
    {
        const auto sourceId = libraries[(size_t) r->index].sourceId;
        actions->getModel().setSearchText ({});
        editor.setText ({}, juce::dontSendNotification);
        // From the keys, a store pack of a logged-in user shows what the store has of it.
        const auto source = library->getSource (sourceId);
        if (fromKeyboard && source != nullptr && source->isStorePack() && account->isLoggedIn())
            actions->getProductActions().showProductInfo (source->getProductId());
        else
            actions->getLocationFilterActions().filterByLibrary (sourceId, true, true);
        closeList();
        return;
    }
    if (r->kind != Kind::tag)
        return;
    // A copy, so the tag stays valid even if the vectors are refilled while it is being accepted.
    const auto suggestion = (*r->group)[(size_t) r->index];
    // Not a real tag, so it must not reach selectTag; it switches the favourites filter instead.
    if (suggestion.tag == favouritesTag)
    {
        actions->getModel().setSearchText ({});
        editor.setText ({}, juce::dontSendNotification);
        closeList();
        search.toggleShowFavourites();
        return;
    }
    // Only an ordinary tag taken with the keyboard leaves the earlier words in the field. A genre,
    // a label, a key tag or a row taken otherwise clears it all.
    const auto keepUpTo = fromKeyboard && r->group == &tags && ! suggestion.tag->isKeyTag() ? suggestion.wordStart : 0;
    acceptSuggestion (suggestion, keepUpTo);
}

bool TypeAheadDropdown::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    // This runs for both the editor and the top-level window, so Escape closes the list even when
    // the focus is elsewhere. False lets the key travel on to others.
    if (key == juce::KeyPress::escapeKey)
    {
        if (listShown)
            closeList();
        return false;
    }
    if (origin != &editor)
        return false;

    const auto rows = model->getNumRows();
    if (key == juce::KeyPress::upKey)
    {
        const auto selected = list.getSelectedRow();
        // Steps over a heading and wraps from the top to the last row. With headings at 0 and 3 of
        // 6 rows, Up goes from 4 to 2, and from 1 it falls below 1 and lands on 5.
        auto r = model->isHeading (selected - 1) ? selected - 2 : selected - 1;
        if (r <= 0)
        {
            r = rows - 1;
            list.scrollToEnsureRowIsOnscreen (r);
        }
        list.selectRow (r);
        return true;
    }
    if (key == juce::KeyPress::downKey)
    {
        auto r = list.getSelectedRow() + 1;
        if (model->isHeading (r))
            ++r;
        if (r >= rows)
        {
            // Past the end the selection returns to row 1, and the scroll bar goes to 0 so that
            // row 0 above it shows as well.
            r = 1;
            list.getVerticalScrollBar().setCurrentRangeStart (0);
        }
        list.selectRow (r);
        return true;
    }
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::tabKey)
    {
        if (! listShown)
        {
            commitTypedWords();
            return true;
        }
        const auto t = trimmed (editor.getText());
        // "key:" has 4 characters, so 5 means that a note name follows. "key: A" passes "A" on,
        // and jmax turns a negative answer into key 0.
        if (t.startsWith (keyPrefix) && t.length() >= 5)
        {
            const auto keyIndex = juce::jmax (0, AudioFileAnalyser::keyIndexFromNoteName (t.substring (4).trim()));
            actions->getModel().setSearchText ({});
            if (auto tag = tagsModel->getKeyTag (keyIndex))
                acceptSuggestion ({ tag, 0, {} }, 0);
            updateDropdown (false);
            return true;
        }
        // With nothing to accept, the typed words themselves become tags. The list is closed
        // first.
        if ((tags.empty() && genres.empty() && labels.empty() && libraries.empty()) || list.getSelectedRow() < 1)
        {
            updateDropdown (false);
            commitTypedWords();
            return true;
        }
        acceptSelectedRow (list.getSelectedRow(), true);
        // A row that is neither a tag nor a library is ignored above and leaves the list open.
        if (listShown)
            updateDropdown (false);
        return true;
    }
    if (key == juce::KeyPress::backspaceKey)
    {
        // With text in the field, the editor handles the key itself. In an empty field each press
        // takes back one filter: the last tag chip, then the location, the favourites and the
        // selection. If none of them is set, the key is passed on.
        if (editor.getText().isNotEmpty())
            return false;
        auto& search = actions->getSearchActions();
        if (const auto shown = chipRow.getShownTags(); ! shown.empty())
            acceptSuggestion ({ shown.back(), 0, {} }, 0);
        else if (locationFilter->isFiltering())
            search.removeLocationTag();
        else if (searchFilter->onlyShowFavouriteSounds.get())
            search.toggleShowFavourites();
        else if (searchFilter->onlyShowMultiselected.get())
            search.toggleShowSelectedOnly();
        else
            return false;
        return true;
    }
    return false;
}

//==============================================================================
void TypeAheadDropdown::mouseEnter (const juce::MouseEvent&)
{
    showHelp ("Search Bar", "Start typing to search. The Vexa Tonalith will automatically search for tags and files names.");
}

void TypeAheadDropdown::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        openContextMenu();
        return;
    }
    // In a mouseUp the modifiers still name the button that was released. Clicking into a field
    // that has text reopens its list; an empty field has nothing to suggest.
    if (e.mods.isLeftButtonDown() && e.eventComponent == &editor && ! listShown && trimmed (editor.getText()).isNotEmpty())
        updateDropdown (true);
}

void TypeAheadDropdown::openContextMenu()
{
    const auto narrow = searchFilter->searchMode.get();
    juce::PopupMenu menu;
    menu.addItem (clearSearchId, TRANS ("Clear search"));
    menu.addSectionHeader (TRANS ("Search mode :"));
    menu.addItem (narrowModeId, TRANS ("Narrow (AND)"), true, narrow);
    menu.addItem (wideModeId, TRANS ("Wide (OR)"), true, ! narrow);
    // The menu runs its own event loop, during which this component may be deleted.
    const juce::Component::SafePointer<TypeAheadDropdown> alive (this);
    const auto chosen = showMenu (menu);
    if (alive != nullptr)
        handleMenuChoice (chosen);
}

void TypeAheadDropdown::handleMenuChoice (int id)
{
    auto& search = actions->getSearchActions();
    // Read again after the menu has closed, as it may have changed meanwhile. There is only a
    // toggle, so choosing the mode already in force must do nothing.
    const auto narrow = searchFilter->searchMode.get();
    if (id == clearSearchId)
        search.clearSearch (false);
    else if ((id == narrowModeId && ! narrow) || (id == wideModeId && narrow))
        search.toggleSearchMode();
}

void TypeAheadDropdown::textEditorFocusLost (juce::TextEditor&)
{
    const auto mouse = getMouseXYRelative();
    // Leaving the field turns its words into tags, but not when the mouse is on the field or its
    // list, where a click may be about to pick a row. hitTest alone would accept points above or
    // beside the bar, hence the bounds check.
    if (! (getLocalBounds().contains (mouse) && hitTest (mouse.x, mouse.y)) && trimmed (editor.getText()).isNotEmpty())
        commitTypedWords();
    // The list stays open under the mouse, or the click that took the focus would lose its row.
    if (! list.isMouseOver (true))
        closeList();
}

void TypeAheadDropdown::parentHierarchyChanged()
{
    // JUCE returns the component itself when it has no parent, and that is no window to listen to.
    watchTopLevel (getTopLevelComponent() != this ? getTopLevelComponent() : nullptr);
}

void TypeAheadDropdown::watchTopLevel (juce::Component* newTopLevel)
{
    if (topLevel.getComponent() == newTopLevel)
        return;
    // At most one window is listened to at a time. The safe pointer turns null when the window is
    // deleted, and then there is nothing to remove.
    if (topLevel != nullptr)
        topLevel->removeKeyListener (this);
    topLevel = newTopLevel;
    if (topLevel != nullptr)
        topLevel->addKeyListener (this);
}

void TypeAheadDropdown::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &account.get())
    {
        // Logging out lifts a sample pack filter. The chips follow when the filter broadcasts that
        // change.
        if (! account->isLoggedIn() && locationFilter->isPackFilterActive())
            actions->getSearchActions().removeSamplePackTag();
        return;
    }
    if (searchFilter == nullptr)
        return;
    updateChips (searchFilter->getTags (SearchFilterState::allTagKinds));
    // The filter is broadcast for other changes too (a result's counts, a
    // favourite): the field takes the filter's text only when it was set
    // elsewhere (a clear, a saved search), or keys typed since the text was
    // last searched (a single letter, the pause), and a space at its end,
    // would be lost.
    if (const auto text = searchFilter->searchText.get(); text != textOfFilter)
    {
        textOfFilter = text;
        editor.setText (text, juce::dontSendNotification);
    }
    // Recent files are shown regardless of what is typed here, so the field and its chips are
    // disabled and the editor dimmed.
    const auto recents = searchFilter->showRecentFiles.get();
    editor.setEnabled (! recents);
    editor.setAlpha (recents ? 0.5f : 1.0f);
    chipRow.setEnabled (! recents);
}

} // namespace vexa
