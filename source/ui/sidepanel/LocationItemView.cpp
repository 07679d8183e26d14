/*
 * Draws one library's row on the libraries page and turns its clicks into filter, rename, locate
 * and remove actions. The library is held weakly, so it is locked before use and may be gone.
 * State comes in through change messages: the root folder's lead to updateFolderView(), those of
 * the library and the location filter to updateFromSource(). The row sets its own size, growing by
 * the folder view while the root folder is open, and then has its parent lay out again.
 */
#include "ui/sidepanel/LocationItemView.h"

#include "controller/AppActions.h"
#include "controller/LibraryActions.h"
#include "controller/LocationFilterActions.h"
#include "state/LayoutState.h"
#include "state/LocationFilterState.h"
#include "state/VexaModel.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Palette.h"
#include "ui/sidepanel/LibraryInclusion.h"
#include "ui/sidepanel/LocationsListContainer.h"

namespace vexa
{

namespace
{
    // Divides red, green and blue by 1.4 and keeps alpha: a channel of 140 becomes 100.
    juce::Colour shadeOf (juce::Colour colour)
    {
        const auto f = 1.0f / 1.4f;
        return juce::Colour::fromFloatRGBA (colour.getFloatRed() * f, colour.getFloatGreen() * f,
                                            colour.getFloatBlue() * f, colour.getFloatAlpha());
    }
} // namespace

LocationItemView::LocationItemView (const std::shared_ptr<FileSource>& sourceToShow, AppActions* controller,
                                    const FolderState& rootFolder, LibraryInclusion* inclusionToUse)
    : showButton ("Show", Icons::source ("eye_icn"), TRANS ("Click to toggle if this library is included in search"),
                  IconDescription::toggleImages),
      infoButton ("Info", juce::DrawableButton::ImageFitted),
      source (sourceToShow),
      actions (controller),
      inclusion (inclusionToUse),
      folder (rootFolder)
{
    nameLabel.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 15.0f));
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setMinimumHorizontalScale (1.0f);
    // The name lets clicks through to the row, whose mouseUp() selects the library or opens the
    // label's editor from the menu.
    nameLabel.setInterceptsMouseClicks (false, false);
    nameLabel.onTextChange = [this]
    { commitRename(); };
    addAndMakeVisible (nameLabel);

    infoNormalImage = Icons::create ("info_icn");
    infoOverImage = Icons::create ("info_icn");
    infoButton.setTooltip (TRANS ("Click to see more info"));
    setInfoColours (juce::Colours::white, juce::Colour (Palette::hover));

    arrowPath.addTriangle (0.0f, -5.0f, 0.0f, 5.0f, 7.5f, 0.0f);

    showButton.onClick = [this]
    { selectLibrary (false); };
    buttonHelp (showButton, "Include Library",
                "Choose if this library will be included or excluded from your searches.  Ctrl/CMD click to quickly "
                "deselect all other libraries.",
                false);
    removeButton.setTooltip (TRANS ("Remove this library location\n(does not delete samples)"));
    removeButton.onClick = [this]
    {
        if (const auto s = source.lock(); s != nullptr && actions != nullptr)
            actions->getLibraryActions().askRemoveLibrary (s->getId());
    };
    buttonHelp (removeButton, "Delete Library",
                "Deleting a library will remove that location from sample searches. It does not delete any files "
                "from your computer.",
                true);
    infoButton.onClick = [this]
    {
        const auto s = source.lock();
        auto* container = dynamic_cast<LocationsListContainer*> (getParentComponent());
        if (s == nullptr || container == nullptr)
            return;
        container->showInfo (s, getY() + 25);
        // Blue as the normal colour doubles as the mark that this row's information is open:
        // updateFromSource() reads it and then leaves the icon's colours alone.
        setInfoColours (juce::Colour (blue), juce::Colour (blue));
    };
    buttonHelp (infoButton, "Library Information", "Click to reveal more information about this library.", false);
    addAndMakeVisible (showButton);
    addAndMakeVisible (removeButton);
    addAndMakeVisible (infoButton);

    setSize (rowWidth, rowHeight);

    if (actions != nullptr)
    {
        locationFilter = actions->getModel().getLocationFilterState();
        locationFilter->addChangeListener (this);
        locationFilter->sendChangeMessage();
    }
    folder.addChangeListener (this);
    // Requests a first updateFolderView(), so a folder that is already open gets its view without
    // a click.
    folder.sendChangeMessage();
    if (sourceToShow != nullptr)
        sourceToShow->addChangeListener (this);

    updateFromSource();
}

LocationItemView::~LocationItemView()
{
    stopTimer();
    if (const auto s = source.lock())
        s->removeChangeListener (this);
    if (locationFilter != nullptr)
        locationFilter->removeChangeListener (this);
    folder.removeChangeListener (this);
    // Destroyed here so that the view, which was built on folder, is gone before folder is,
    // whatever the order of the members.
    folderView.reset();
}

// Hovering writes the help and the normal state clears it; a press without helpWhenDown does
// neither, so the text from the hover stays. The lambda keeps a reference to the button, which
// therefore has to outlive the callback: the callers pass members of this row.
void LocationItemView::buttonHelp (juce::Button& button, const juce::String& title, const juce::String& sentence,
                                   bool helpWhenDown)
{
    button.onStateChange = [this, &button, title, sentence, helpWhenDown]
    {
        const auto state = button.getState();
        if (state == juce::Button::buttonOver || (helpWhenDown && state == juce::Button::buttonDown))
            writeHelp (title, sentence);
        else if (state == juce::Button::buttonNormal)
            writeHelp ({}, {});
    };
}

void LocationItemView::writeHelp (const juce::String& title, const juce::String& sentence)
{
    if (actions == nullptr)
        return;
    auto* layout = actions->getModel().getLayoutState();
    layout->helpParameter = title;
    layout->helpText = sentence;
}

void LocationItemView::setInfoColours (juce::Colour normal, juce::Colour over)
{
    // The button copies its images: only a change of colour is worth a copy.
    if (infoNormalImage == nullptr || infoOverImage == nullptr || (normal == infoNormalColour && over == infoOverColour))
        return;
    // replaceColour() looks for the colour given first, so infoNormalColour and infoOverColour
    // must name what the images hold now; with a wrong record the icon would keep its old colour.
    infoNormalImage->replaceColour (infoNormalColour, normal);
    infoOverImage->replaceColour (infoOverColour, over);
    infoButton.setImages (infoNormalImage.get(), infoOverImage.get());
    infoNormalColour = normal;
    infoOverColour = over;
}

int LocationItemView::countListed() const
{
    int listed = 0;
    for (const auto& s : libraryState->getSources())
        listed += s->isSearchable() ? 1 : 0;
    return listed;
}

bool LocationItemView::isIncluded (int sourceId)
{
    if (inclusion != nullptr)
        return inclusion->isLibraryIncluded (sourceId);
    return locationFilter != nullptr && locationFilter->isLibraryIncluded (sourceId);
}

bool LocationItemView::isPackSelected()
{
    if (inclusion != nullptr)
        return inclusion->isPackFilterActive();
    return locationFilter != nullptr && locationFilter->isPackFilterActive();
}

size_t LocationItemView::countIncluded()
{
    if (inclusion != nullptr)
        return inclusion->getIncludedSourceIds().size();
    return locationFilter != nullptr ? locationFilter->getIncludedSourceIds().size() : 0;
}

void LocationItemView::updateFromSource()
{
    const auto s = source.lock();
    if (s == nullptr)
        return;

    const auto name = s->getName();
    // A change message that arrives during a rename must not overwrite what is being typed.
    if (nameLabel.getText() != name && ! nameLabel.isBeingEdited())
    {
        nameLabel.setText (name, juce::dontSendNotification);
        // Rounded up and capped at 190, because the spinner stands at nameWidth + 34: a name 120.2
        // wide puts it at x 155, and the cap ends it at 240, just before the info button at 242.
        nameWidth = juce::jmin (190, (int) std::ceil (nameLabel.getFont().getStringWidthFloat (name)));
    }

    const auto packSelected = locationFilter != nullptr && isPackSelected();
    const auto included = locationFilter != nullptr && isIncluded (s->getId());
    // A selected pack takes the toggle off even for an included library, since the pack alone then
    // counts as the included source.
    showButton.setToggleState (included && ! packSelected, juce::dontSendNotification);
    const auto infoOpen = infoNormalColour == juce::Colour (blue);

    // A missing library cannot be switched in or out of the search, but its info button stays in
    // use and turns red unless its information is open.
    if (s->hasStatus (SourceStatus::KeepMissing))
    {
        nameLabel.setColour (juce::Label::textColourId, juce::Colour (red));
        showButton.setEnabled (false);
        if (! infoOpen)
            setInfoColours (juce::Colour (red), shadeOf (juce::Colour (red)));
    }
    else
    {
        showButton.setEnabled (true);

        // Each check over every library only when its answer is needed: a
        // page of many rows updates them all at once.
        juce::uint32 colour = darkGrey;
        const auto onlyIncluded = [this]
        { return locationFilter != nullptr && countIncluded() == 1; };
        // The first match decides. With three libraries, two of them included, those two are grey
        // and the third dark grey; with one left included, that one turns blue, or white while a
        // folder filter is active. A single searchable library beside undownloaded packs is judged
        // apart: dark grey under a selected pack, blue when the filter is forced, otherwise grey.
        if (libraryState->hasUndownloadedPacks() && countListed() == 1)
            colour = packSelected ? darkGrey : (locationFilter != nullptr && locationFilter->isForceFilterActive() ? blue : grey);
        else if (showButton.getToggleState() && ! packSelected && onlyIncluded())
            colour = locationFilter->isFolderFilterActive() ? Palette::white : blue;
        else if (showButton.getToggleState())
            colour = grey;
        nameLabel.setColour (juce::Label::textColourId, juce::Colour (colour));

        if (! infoOpen)
        {
            if (s->hasStatus (SourceStatus::Tagging))
                setInfoColours (juce::Colour (orange), shadeOf (juce::Colour (orange)));
            else
                setInfoColours (juce::Colours::white, juce::Colour (Palette::hover));
        }
    }

    if (s->hasStatus (SourceStatus::Analysing) && ! isTimerRunning())
        startTimer (100);
    else
        repaint();
}

// Asks for this library alone when exclusive, otherwise flips it in or out of the included set.
// The cases are tried in order and the first that fits decides; include stays true in the
// exclusive ones, so they never ask to take this library out.
void LocationItemView::selectLibrary (bool exclusive)
{
    const auto s = source.lock();
    if (s == nullptr || actions == nullptr || locationFilter == nullptr)
        return;
    auto& filters = actions->getLocationFilterActions();
    const auto includedIds = locationFilter->getIncludedSourceIds();

    // With a single searchable library there is no other to leave out, so the click forces the
    // filter to it; updateFromSource() paints the forced state blue under the same condition.
    if (libraryState->hasUndownloadedPacks() && countListed() == 1)
    {
        filters.forceLocationFilter (s->getId());
        return;
    }

    bool include = true;
    if (juce::ModifierKeys::getCurrentModifiers().isCtrlDown() || exclusive)
    {
        exclusive = true;
    }
    else if (locationFilter->isPackFilterActive())
    {
        // This case comes before the last-library rule because includedIds names the pack while
        // one is selected and says nothing of the libraries. Leaving the pack starts afresh with
        // this library alone.
        locationFilter->clearPackSelection();
        exclusive = true;
    }
    else if (includedIds.size() <= 1 && (includedIds.empty() || includedIds.front() == s->getId()))
    {
        // The last library left in the search stays in it.
        return;
    }
    else
    {
        // With library 4 alone included, a click on 4 has returned above, while one on 7 comes
        // here and adds it; a click on 4 then asks to take 4 out.
        include = ! locationFilter->isLibraryIncluded (s->getId());
    }
    filters.filterByLibrary (s->getId(), include, exclusive);
}

void LocationItemView::updateFolderView()
{
    if (folder.isOpen() && folderView == nullptr)
    {
        folderView = std::make_unique<FolderView> (actions, folder, false);
        folderView->setTopLeftPosition (0, rowHeight);
        addAndMakeVisible (*folderView);
    }
    else if (! folder.isOpen() && folderView != nullptr)
    {
        removeChildComponent (folderView.get());
        folderView.reset();
    }
    resized();
}

void LocationItemView::changeListenerCallback (juce::ChangeBroadcaster* broadcaster)
{
    if (source.expired())
        return;
    if (broadcaster == &folder)
        updateFolderView();
    else
        updateFromSource();
}

void LocationItemView::timerCallback()
{
    const auto s = source.lock();
    // The repaint below runs even on the tick that stops the timer: paint() then finds the status
    // gone and draws no spinner, which wipes the last one. Its rectangle must match the one
    // paint() uses.
    if (s != nullptr && ! s->hasStatus (SourceStatus::BeingAnalysed))
        stopTimer();
    repaint (nameWidth + 34, 7, 16, 16);
}

void LocationItemView::resized()
{
    showButton.setBounds (0, 7, 16, 16);
    nameLabel.setBounds (27, 5, 205, 20);
    infoButton.setBounds (242, 6, 20, 20);
    removeButton.setBounds (268, 10, 12, 12);

    auto width = rowWidth, height = rowHeight;
    if (folderView != nullptr)
    {
        folderView->setTopLeftPosition (0, rowHeight);
        width = juce::jmax (rowWidth, folderView->getWidth());
        height += folderView->getHeight();
    }
    // setSize() calls resized() again; that second pass finds the size right and stops, so the
    // parent is told once, after the children are placed. The size follows from the contents,
    // whatever bounds a caller gave the row.
    if (getWidth() != width || getHeight() != height)
    {
        setSize (width, height);
        if (auto* parent = getParentComponent())
            parent->resized();
    }
}

void LocationItemView::paint (juce::Graphics& g)
{
    const auto s = source.lock();
    if (s == nullptr)
        return;

    const auto included = locationFilter != nullptr && isIncluded (s->getId());
    // Scaled, the closed arrow runs from x 0 to 6, and 3 is its middle, so turning it there makes
    // it point down in place. After the translation the closed tip lies at x 27.5, y 15 and the
    // open one at x 24.5, y 18.
    auto transform = juce::AffineTransform::scale (0.8f);
    if (folder.isOpen())
        transform = transform.rotated (juce::MathConstants<float>::halfPi, 3.0f, 0.0f);
    g.setColour (juce::Colour (included ? grey : darkGrey));
    g.fillPath (arrowPath, transform.translated (21.5f, 15.0f));

    if (s->hasStatus (SourceStatus::BeingAnalysed))
        getLookAndFeel().drawSpinningWaitAnimation (g, juce::Colour (blue), nameWidth + 34, 7, 16, 16);
}

void LocationItemView::mouseEnter (const juce::MouseEvent&)
{
    writeHelp ("Library", "Click to restrict search results to this library, click the arrow to expand/collapse "
                          "this library and see its sub-folders.");
}

void LocationItemView::mouseExit (const juce::MouseEvent&)
{
    writeHelp ({}, {});
}

void LocationItemView::mouseUp (const juce::MouseEvent& e)
{
    const auto s = source.lock();
    // From rowHeight down lies the folder view; a click there is not meant for the library itself.
    if (s == nullptr || actions == nullptr || e.y >= rowHeight)
        return;
    const auto missing = s->hasStatus (SourceStatus::KeepMissing);

    if (e.mods.isLeftButtonDown() && ! e.mods.isRightButtonDown())
    {
        if (missing)
            return;
        // The label starts at 27, so the arrow's zone reaches to x 32; from 33 on the click picks
        // this library alone.
        if (e.x < nameLabel.getX() + 6)
            actions->getLocationFilterActions().toggleFolderOpen (folder);
        else
            selectLibrary (true);
        return;
    }
    if (! e.mods.isRightButtonDown())
        return;

    std::vector<ItemMenu::Entry> entries { { editNameId, TRANS ("Edit Library Name") } };
    if (missing)
        entries.push_back ({ locateId, TRANS ("Locate Library") });
    // Other events can run while the menu is up and delete the row, so safe is tested before any
    // member is used; s keeps the library object alive meanwhile.
    const juce::Component::SafePointer<LocationItemView> safe (this);
    const auto chosen = actions->getLocationFilterActions().showItemMenu (std::move (entries), true);
    if (safe == nullptr || source.expired())
        return;

    switch (chosen)
    {
        case showInFolderId:
            actions->getLocationFilterActions().showSourceFolder (s->getId());
            break;
        case editNameId:
            nameLabel.showEditor();
            break;
        case locateId:
            actions->getLibraryActions().locateLibraryAndSearch (*s);
            break;
        default:
            break;
    }
}

// Runs from the label's onTextChange. The trimmed text goes to renameSource() unless it equals the
// stored name; an empty text is passed on too, and the label afterwards shows whatever name the
// library then holds.
void LocationItemView::commitRename()
{
    const auto s = source.lock();
    if (s == nullptr || actions == nullptr)
        return;
    const auto typed = nameLabel.getText().trim();
    if (typed == s->getName())
        return;
    actions->getLibraryActions().renameSource (s->getId(), typed);
    // A refused name shows the stored one again.
    nameLabel.setText (s->getName(), juce::dontSendNotification);
}

} // namespace vexa
