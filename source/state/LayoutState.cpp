/*
 * Binds the window, panel, sorting and waveform view settings to properties of one node, so reads
 * and writes go through cached values. Most of the methods below change one or two of these and
 * then send a change message; some only write the properties and leave the notice to whoever
 * listens to the tree. Sort labels, section states and zoom figures are worked out from the stored
 * values on request and not kept anywhere.
 */
#include "state/LayoutState.h"

namespace vexa
{

LayoutState::LayoutState (juce::ValueTree node, juce::UndoManager* undoManagerToUse)
    : ValueTreeWrapper (std::move (node), undoManagerToUse)
{
    // Each referTo names the property and the value read while the node lacks it; the default
    // itself is not written to the node. An assignment to the member later writes the property
    // through undoManager.
    showSampleInfo.referTo (state, Ids::showSampleInfo, undoManager, false);
    leftPanelOpen.referTo (state, Ids::leftPanelOpen, undoManager, true);
    uiWidth.referTo (state, Ids::uiWidth, undoManager, defaultWidth);
    uiHeight.referTo (state, Ids::uiHeight, undoManager, defaultHeight);
    leftPanelContent.referTo (state, Ids::leftPanelContent, undoManager, defaultLeftPanelContent);
    tagPanelContent.referTo (state, Ids::tagPanelContent, undoManager, TagNode::standardTag);
    updateAvailable.referTo (state, Ids::updateAvailable, undoManager, false);
    newContentAvailable.referTo (state, Ids::newContentAvailable, undoManager, false);
    helpParameter.referTo (state, Ids::helpParameter, undoManager, {});
    helpText.referTo (state, Ids::helpText, undoManager, {});
    showDiagnostic.referTo (state, Ids::showDiagnostic, undoManager, false);
    nameColumnWidth.referTo (state, Ids::nameColumnWidth, undoManager, defaultNameColumnWidth);
    librarySortField.referTo (state, Ids::librarySortField, undoManager, FileSource::SortByName);
    librarySortForwards.referTo (state, Ids::librarySortForwards, undoManager, true);
    packSortField.referTo (state, Ids::packSortField, undoManager, 0);
    packSortForwards.referTo (state, Ids::packSortForwards, undoManager, true);
    sampleRow.referTo (state, Ids::sampleRow, undoManager, -1);
    firstVisibleRowInSampleList.referTo (state, Ids::firstVisibleRowInSampleList, undoManager, 0);
    // Looked up at construction, so the default follows the current user's home directory.
    lastChosenDirectory.referTo (state, Ids::lastChosenDirectory, undoManager,
                                 juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName());
    // One string holds the open sections by their characters; the default is the constant for all
    // of them.
    openAtoZTags.referTo (state, Ids::openAtoZTags, undoManager, allAtoZSections);
    settingsOrHelp.referTo (state, Ids::settingsOrHelp, undoManager, true);
    showCurrentDownloadsWindow.referTo (state, Ids::showCurrentDownloadsWindow, undoManager, false);
    currentDownloadsWindowState.referTo (state, Ids::currentDownloadsWindowState, undoManager, {});
    showHelpWindow.referTo (state, Ids::showHelpWindow, undoManager, false);
    helpWindowState.referTo (state, Ids::helpWindowState, undoManager, {});
    visibleColumns.referTo (state, Ids::visibleColumns, undoManager, defaultVisibleColumns);
    showProductInfo.referTo (state, Ids::showProductInfo, undoManager, false);
    selectedProductId.referTo (state, Ids::selectedProductId, undoManager, 0);
    showCoverView.referTo (state, Ids::showCoverView, undoManager, true);
    sampleInfoAreaSize.referTo (state, Ids::sampleInfoAreaSize, undoManager, medium);
    waveformViewStart.referTo (state, Ids::waveformViewStart, undoManager, 0.0);
    waveformViewEnd.referTo (state, Ids::waveformViewEnd, undoManager, 1.0);
    visibleBottomPanel.referTo (state, Ids::visibleBottomPanel, undoManager, stretchPanel);
}

void LayoutState::reset()
{
    // The window keeps its size and the help title stays; everything else
    // reads its default again.
    resetToDefaults (showSampleInfo, leftPanelOpen, leftPanelContent, tagPanelContent, updateAvailable,
                     newContentAvailable, helpText, showDiagnostic, nameColumnWidth, librarySortField,
                     librarySortForwards, packSortField, packSortForwards, sampleRow, firstVisibleRowInSampleList,
                     lastChosenDirectory, openAtoZTags, settingsOrHelp, showCurrentDownloadsWindow,
                     currentDownloadsWindowState, showHelpWindow, helpWindowState, visibleColumns, showProductInfo,
                     selectedProductId, showCoverView, sampleInfoAreaSize, waveformViewStart, waveformViewEnd,
                     visibleBottomPanel);
    // One message covers the whole reset, after the last property has its default again.
    sendChangeMessage();
}

void LayoutState::setLeftPanelContent (const juce::String& page)
{
    leftPanelContent = page;

    // Product info is closed on moving to any page but accountView; choosing accountView leaves it
    // as it was.
    if (page != accountView)
        showProductInfo = false;

    // Choosing a page also opens a closed panel, so the chosen content comes into view. No change
    // message is sent from here.
    leftPanelOpen = true;
}

void LayoutState::toggleLeftPanel()
{
    leftPanelOpen = ! leftPanelOpen.get();
    sendChangeMessage();
}

void LayoutState::setHelp (const juce::String& title, const juce::String& sentence)
{
    // Title and sentence are two separate property writes, so a listener to the first can still
    // read the previous sentence.
    helpParameter = title;
    helpText = sentence;
}

void LayoutState::showSettingsPage()
{
    // One flag selects between two pages: true is settings, false is help. Neither method opens a
    // window.
    settingsOrHelp = true;
}

void LayoutState::showHelpPage()
{
    settingsOrHelp = false;
}

void LayoutState::toggleHelpWindow()
{
    showHelpWindow = ! showHelpWindow.get();
    sendChangeMessage();
}

void LayoutState::toggleCurrentDownloadsWindow()
{
    showCurrentDownloadsWindow = ! showCurrentDownloadsWindow.get();
    sendChangeMessage();
}

void LayoutState::showProduct (juce::int64 productId)
{
    // The flag is written before the id, so a tree listener reacting to it may still read the
    // previously selected product. The change message follows both writes.
    showProductInfo = true;
    selectedProductId = productId;
    sendChangeMessage();
}

void LayoutState::setShowCoverView (bool show)
{
    showCoverView = show;
    sendChangeMessage();
}

void LayoutState::setLibrarySortField (int field)
{
    // Choosing the current field again does nothing; in particular it doesn't reverse the
    // direction, which has its own toggle.
    if (librarySortField.get() == field)
        return;

    // The cast doesn't check the range, so callers must pass one of the SortFields values.
    librarySortField = static_cast<FileSource::SortFields> (field);
    sendChangeMessage();
}

void LayoutState::setPackSortField (int field)
{
    if (packSortField.get() == field)
        return;

    packSortField = field;
    sendChangeMessage();
}

void LayoutState::toggleLibrarySortDirection()
{
    librarySortForwards = ! librarySortForwards.get();
    sendChangeMessage();
}

void LayoutState::togglePackSortDirection()
{
    packSortForwards = ! packSortForwards.get();
    sendChangeMessage();
}

namespace
{
    // Shared by both lists, which differ just in their three names. The names carry their own
    // trailing space, so field 1 of the library going forwards gives "Custom (ASC)".
    juce::String sortLabel (int field, bool forwards, const char* first, const char* second, const char* third)
    {
        juce::String label;

        switch (field)
        {
            case 0: label = first; break;
            case 1: label = second; break;
            case 2: label = third; break;
            // An unknown field leaves the name empty and the label shows the direction alone.
            default: break;
        }

        return label + (forwards ? "(ASC)" : "(DESC)");
    }
}

juce::String LayoutState::getLibrarySortLabel() const
{
    // The order of the names must match SortFields: name 0, order 1, registration 2.
    return sortLabel (librarySortField.get(), librarySortForwards.get(), "Name ", "Custom ", "Date added ");
}

juce::String LayoutState::getPackSortLabel() const
{
    return sortLabel (packSortField.get(), packSortForwards.get(), "Name ", "Genre ", "Label ");
}

bool LayoutState::isAtoZSectionOpen (const juce::String& section) const
{
    // Upper-cased because the stored string is compared with case; "b" and "B" thus mean the same
    // section.
    return openAtoZTags.get().contains (section.toUpperCase());
}

void LayoutState::setAtoZSectionOpen (const juce::String& section, bool open)
{
    const auto upper = section.toUpperCase();
    const auto current = openAtoZTags.get();
    // The check keeps a section from being appended twice and avoids a write when nothing changes.
    const auto isOpen = current.contains (upper);

    // With "AC" stored, opening "b" gives "ACB": sections are kept in the order they were opened,
    // which the lookup doesn't mind. Closing "a" then leaves "CB".
    if (open && ! isOpen)
        openAtoZTags.setValue (current + upper, undoManager);
    else if (! open && isOpen)
        openAtoZTags.setValue (current.removeCharacters (upper), undoManager);
}

void LayoutState::setWaveformViewRange (double start, double end)
{
    // Both ends must match exactly to skip the update; a move of either one writes both and sends
    // a single message.
    if (start == waveformViewStart.get() && end == waveformViewEnd.get())
        return;

    waveformViewStart = start;
    waveformViewEnd = end;
    sendChangeMessage();
}

double LayoutState::getWaveformViewWidth() const
{
    // The ends default to 0 and 1, so a width of 1 is the full view and 0.25 shows a quarter of
    // it.
    return waveformViewEnd.get() - waveformViewStart.get();
}

double LayoutState::getWaveformZoomFactor() const
{
    // The inverse of the width: a view from 0.5 to 0.75 gives a factor of 4. The ends must differ,
    // or this divides by zero.
    return 1.0 / getWaveformViewWidth();
}

double LayoutState::getWaveformZoomStep (double distance) const
{
    // The step grows with the zoom, so equal distances feel alike at each level. A distance of 30
    // gives 0.5 at full view and 2 at a width of 0.25; a negative distance gives a negative step.
    return 0.5 / getWaveformViewWidth() * distance / 30.0;
}

} // namespace vexa
