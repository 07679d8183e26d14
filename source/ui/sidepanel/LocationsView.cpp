/*
 * Wires up and lays out the libraries page around a scrolled list of rows. Two signals from the
 * library state keep it current: an added or removed source posts a rebuild to the message loop,
 * while a change message refreshes the notices and the analysis progress. Both paths end in
 * resized(), which stacks the parts below the header and lets the list recount and restack its
 * rows. The list exists only after init(), so code that can run earlier checks for it.
 */
#include "ui/sidepanel/LocationsView.h"

#include "controller/AppActions.h"
#include "controller/LibraryActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/Icons.h"
#include "ui/kit/HoverHelp.h"
#include "ui/kit/Palette.h"

namespace vexa
{

LocationsView::LocationsView()
{
    orderChoice.font = fonts->withPointHeight (EmbeddedFonts::signikaRegular, 11.0f);
    // Made here and not in init(), because resized() and updateStatus() use the icon without a
    // null check.
    warningIcon = Icons::create ("warning_icn", juce::Colour (red));
}

LocationsView::~LocationsView()
{
    // The list belongs to this page, so the viewport is made to let go of it without deleting it.
    viewport.setViewedComponent (nullptr, false);
    // The look-and-feel is declared after the viewport and so is destroyed before it; the viewport
    // must not still point to it then.
    viewport.setLookAndFeel (nullptr);
    if (listening)
        libraryState->removeChangeListener (this);
    subscription.unsubscribe();
}

// Falls back to 38 until the actions are set, so layout and painting work before that.
int LocationsView::headerHeight() const
{
    return actions != nullptr ? actions->getModel().getLayoutState()->selectorBarHeight : 38;
}

void LocationsView::init()
{
    setName ("LocationsFilter");

    addAndInitialise (header);
    addChildComponent (*warningIcon);
    header.setTitle ("LIBRARIES");

    scrollLookAndFeel.setColour (juce::ScrollBar::backgroundColourId, juce::Colour (Palette::darkest));

    // The list keeps a reference to the viewport, and the viewport shows the list without owning
    // it (the false below).
    list = std::make_unique<LocationsListContainer> (viewport);
    viewport.setViewedComponent (list.get(), false);
    setActionsAndInit (*list, actions);
    list->setVisible (true);
    viewport.setLookAndFeel (&scrollLookAndFeel);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    addAndInitialise (orderChoice);
    // A new sort order leaves the number of rows unchanged, so the rebuild has to be forced.
    orderChoice.onChange = [this]
    {
        if (list != nullptr)
            list->rebuildRows (true);
        resized();
    };

    addAndMakeVisible (addLibraryButton);
    addLibraryButton.onClick = [this]
    {
        if (actions == nullptr)
            return;
        // Reads the shift key's state at the moment the click is handled.
        if (juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown())
            actions->getLibraryActions().addMultipleLibraries();
        else
            actions->getLibraryActions().addLibrary();
    };
    showHelpOnHover (addLibraryButton, *this, "Add Library",
                     "Adds a library location that will be scanned for samples. It does not add a new folder to your "
                     "computer. Hold shift and click to choose a single directory and add all its sub-folders as "
                     "individual libraries.");
    addChildComponent (refreshButton);
    refreshButton.setVisible (! libraryState->getSources().empty());
    refreshButton.onClick = [this]
    {
        if (actions == nullptr)
            return;
        actions->stopTimer();
        actions->stopAnalysis();
        actions->getLibraryActions().refreshSources();
    };
    showHelpOnHover (refreshButton, *this, "Refresh Libraries",
                     "If one of your libraries is on an external hard drive you may need to use this refresh button if "
                     "the hard drive is reconnected after being disconnected.");

    addChildComponent (missingLabel);
    missingLabel.setColour (juce::Label::textColourId, juce::Colour (red));
    missingLabel.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    missingLabel.setJustificationType (juce::Justification::centredLeft);
    missingLabel.setText (TRANS ("One or more libraries cannot be found.\nPlease locate missing libraries and refresh."),
                          juce::dontSendNotification);

    // The page may be gone, or the editor closed, before a posted rebuild runs.
    const juce::Component::SafePointer<LocationsView> safe (this);
    // The rebuild is posted and not run inside the notification, so rows are not deleted while the
    // observable is still calling its subscribers.
    subscription = libraryState->getSourceActionObservable().subscribe ([safe] (const SourceActionDetails& details)
                                                                        {
        // Other actions post nothing. A change message still reaches the rows, since its resized()
        // makes the list recount them.
        if (details.action != SourceActionDetails::Added && details.action != SourceActionDetails::Removed)
            return;
        juce::MessageManager::callAsync ([safe]
                                         {
                                             if (safe != nullptr)
                                                 safe->postRebuild();
                                         }); });
    libraryState->addChangeListener (this);
    listening = true;

    // These labels are children of the header, so resized() places them in the header's
    // coordinates.
    for (auto* label : { &allLibrariesLabel, &statusLabel })
    {
        label->setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 11.0f));
        header.addChildComponent (*label);
    }
    allLibrariesLabel.setJustificationType (juce::Justification::centredLeft);
    allLibrariesLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::grey44));
    allLibrariesLabel.setText (TRANS ("All Libraries"), juce::dontSendNotification);
    statusLabel.setJustificationType (juce::Justification::centredRight);
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::accent));

    setActionsAndInit (noLocalLibsMessage, actions);
    addChildComponent (noLocalLibsMessage);

    updateStatus();
}

void LocationsView::postRebuild()
{
    if (list == nullptr)
        return;
    // Replaces the rows if their number changed; the list takes its new height only in the
    // resized() below.
    list->rebuildRows (false);
    viewport.setViewPosition (viewport.getViewPosition());
    resized();
}

void LocationsView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto sources = libraryState->getSources();
    bool anyListed = false;
    for (const auto& s : sources)
        anyListed = anyListed || LocationsListContainer::isListed (*s);
    // Needs at least one source: an empty library shows no message, while three sources of which
    // none is listed do.
    noLocalLibsMessage.setVisible (! sources.empty() && ! anyListed);
    refreshButton.setVisible (! sources.empty());
    // Must run before resized(), which reads the missing notice's visibility and the status text's
    // width.
    updateStatus();
    resized();
}

// For 250 of 1000 files the text starts with "25.0%". A count at or above the total gives an empty
// text.
juce::String LocationsView::analysisText (juce::int64 analysed, juce::int64 files)
{
    if (files <= 0)
        return {};
    const auto percent = (double) analysed * 100.0 / (double) files;
    if (percent >= 100.0)
        return {};
    return juce::String (percent, 1) + "% " + TRANS ("Analyzed");
}

// Adds up the files of all sources before dividing, so large libraries weigh more: 150 of 200 and
// 50 of 600 make 25.0%, not the average of the two percentages.
void LocationsView::updateStatus()
{
    const auto missing = libraryState->countKeepMissingSources() > 0;
    warningIcon->setVisible (missing);
    missingLabel.setVisible (missing);
    header.setTitleColour (missing ? juce::Colour (red) : findColour (VexaLookAndFeel::panelHeaderTextColourId, true));

    juce::int64 analysed = 0, files = 0;
    for (const auto& s : libraryState->getSources())
    {
        analysed += s->getAnalysedCount();
        files += s->getFileCount();
    }
    const auto text = analysisText (analysed, files);
    allLibrariesLabel.setVisible (text.isNotEmpty());
    statusLabel.setVisible (text.isNotEmpty());
    // An empty text is not written: the label is hidden by then and keeps its last percentage.
    if (text.isNotEmpty())
        statusLabel.setText (text, juce::dontSendNotification);
    header.repaint();
}

void LocationsView::resized()
{
    const auto w = getWidth(), ht = getHeight(), h = headerHeight();
    missingLabel.setBounds (6, h + 50, w - 12, 30);
    header.setBounds (0, 0, w, h);
    // A title ending at 80 leaves the icon at 95; one ending at 100 moves it to 105.
    const auto iconX = juce::jmax (warningIconX, header.getX() + header.getTitleRight() + warningIconGap);
    warningIcon->setTransformToFit ({ (float) iconX, 12.0f, 13.0f, 13.0f }, juce::RectanglePlacement::centred);
    statusLabel.setBounds (header.getWidth() - 121, 10, 110, 20);
    // The status text is right-aligned in its box, so a longer text pushes "All Libraries" to the
    // left. With w = 300 the box starts at 179, and a text 70 wide puts that label at 149.
    const auto textWidth = (int) std::ceil (statusLabel.getFont().getStringWidthFloat (statusLabel.getText()));
    allLibrariesLabel.setBounds (statusLabel.getX() - textWidth + 40, 10, 78, 20);
    addLibraryButton.setBounds (10, h + 5, 105, 24);
    refreshButton.setBounds (222, h + 9, 70, 15);

    // The missing notice pushes everything below it down by 45. With h = 38, the sort chooser sits
    // at 85 without the notice and 130 with it, and the viewport at 100 or 145.
    const auto v = missingLabel.isVisible() ? h + 45 : h;
    orderChoice.setTopLeftPosition (20, v + 47);
    // Sized only while it has no width; later calls just move it.
    if (orderChoice.getWidth() == 0)
        orderChoice.setSize (w - 12, 10);
    // The height stops at zero when the page is shorter than the controls above the list.
    viewport.setBounds (6, v + 62, w - 3, juce::jmax (0, ht - v - 62));
    // Called after the viewport has its bounds, because the list takes its width from its parent
    // inside the viewport.
    if (list != nullptr)
        list->resized();
    noLocalLibsMessage.setBounds (viewport.getBounds());
}

void LocationsView::paint (juce::Graphics& g)
{
    // Fills the strip right below the header, behind the add and refresh buttons.
    g.setColour (juce::Colour (background));
    g.fillRect (2, headerHeight(), getWidth(), 37);
}

} // namespace vexa
