/*
 * Runs a plug-in window from start-up page to full interface. A timer polls the controller; once
 * that has started, loadLibrary() sets up commands and data, and the views are built in a delayed
 * later turn. contentBuilt marks the switch: before it resized() only places the start-up
 * components, after it the full layout, whose size is stored in layoutState. Toggling the left
 * panel goes through layoutState too and comes back by changeListenerCallback(). Several calls can
 * end with the editor deleted, so a SafePointer is checked before members are touched again.
 */
#include "ui/editor/VexaWaveEditor.h"

#include "controller/AppActions.h"
#include "controller/StartupReport.h"
#include "controller/SearchActions.h"
#include "controller/TagMaintenanceActions.h"
#include "engine/TonalithPluginProcessor.h"
#include "platform/MainLog.h"
#include "state/DataFolder.h"
#include "state/LayoutState.h"
#include "state/LibraryState.h"
#include "state/MidiState.h"
#include "state/VexaModel.h"
#include "ui/browser/RightPanelView.h"
#include "ui/browser/AttributeFilter.h"
#include "ui/browser/SearchView.h"
#include "ui/online/AccountIndicator.h"
#include "ui/online/AccountViewSelector.h"
#include "ui/online/DownloadProgress.h"
#include "ui/online/ProductInfoView.h"
#include "ui/sampleview/PlaybackControls.h"
#include "ui/editor/EditorCommands.h"
#include "ui/editor/EditorDialogs.h"
#include "ui/sampleview/ControlsDropdown.h"
#include "ui/sampleview/EditButtonsSingle.h"
#include "ui/sampleview/LevelMeters.h"
#include "ui/sampleview/ParameterControls.h"
#include "ui/sampleview/MultiselectView.h"
#include "ui/sampleview/SampleView.h"
#include "ui/kit/AddTagButton.h"
#include "ui/sidepanel/TagsDropdown.h"
#include "ui/sampleview/WaveformRuler.h"
#include "ui/kit/FloatingWindowOverlay.h"
#include "ui/editor/IntroScreen.h"
#include "ui/kit/MiniConfirmation.h"
#include "ui/editor/Notifications.h"
#include "ui/sidepanel/DropTargetOverlay.h"
#include "ui/sidepanel/HelpView.h"
#include "ui/sidepanel/LeftPanelView.h"

namespace vexa
{
namespace
{
    constexpr int openLeftWidth = 358;
    constexpr int closedLeftWidth = 52;
    constexpr int topHeight = 54;
    constexpr int collapserWidth = 4;
    constexpr int playbackBarHeight = 48;
    // With the panel closed, 52 + 306 gives 358, the open panel's width, so the playback bar
    // starts at the same x in both states.
    constexpr int closedPanelBarOffset = 306;
    constexpr int playbackBarMinWidth = 710;
    constexpr int playbackBarShiftFrom = 1084;
    constexpr int accountIndicatorWidth = 348;
    constexpr int accountIndicatorWideFrom = 1083;
    // Just past 1083 the fixed width takes over without a jump: 1084 - 736 is 348, the wide value.
    constexpr int accountIndicatorNarrowLess = 736;

    juce::String statusOf (AppActions* actions)
    {
        return actions != nullptr ? actions->getStartupReport().getStatus() : juce::String();
    }
} // namespace

VexaWaveEditor::VexaWaveEditor (TonalithPluginProcessor& p, AppActions* a)
    : juce::AudioProcessorEditor (p),
      processor (p),
      actions (a),
      miniConfirmation (std::make_unique<MiniConfirmation>()),
      floatingWindowOverlay (std::make_unique<FloatingWindowOverlay>()),
      notifications (std::make_unique<Notifications>()),
      searchView (std::make_unique<SearchView>()),
      leftPanel (std::make_unique<LeftPanelView>()),
      rightPanel (std::make_unique<RightPanelView>()),
      playbackControls (std::make_unique<PlaybackControls>()),
      introScreen (std::make_unique<IntroScreen>()),
      accountIndicator (std::make_unique<AccountIndicator>()),
      startUpMessage ([a]
                      { return statusOf (a); }),
      dropTargetOverlay (std::make_unique<DropTargetOverlay>())
{
    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    setSize (minWidth, minHeight);

    // Here the editor shows only the error: no timer is started and nothing is attached, so
    // timerCallback(), which uses actions without a null check, is not reached.
    if (actions == nullptr || processor.isMismatched())
    {
        const juce::PluginHostType host;
        instanceError.setBitwig (host.isBitwigStudio());
        instanceError.setReaper (host.isReaper());
        addAndMakeVisible (instanceError);
        return;
    }

    addAndMakeVisible (startUpMessage);
    addChildComponent (modals);
    openedWhileStarting = actions->isStartingUp();

    services.editor = this;
    services.modals = &modals;
    services.questions = &modals;
    services.toasts = notifications.get();
    services.miniConfirmation = miniConfirmation.get();
    services.floatingOverlay = floatingWindowOverlay.get();
    services.startupScreen = &startUpMessage;
    services.windows = &windowPages;
    services.libraryDialogs = &libraryDialogs;
    services.downloadFolderDialogs = &libraryDialogs;
    // The services are filled in before they are handed over. tagDialogs is not yet among them,
    // since its object is only made in buildInterface(), which sets it then.
    actions->attachEditor (services);
    startTimer (startupPollMs);
}

VexaWaveEditor::~VexaWaveEditor()
{
    // Both sources of later calls stop first, so neither can start loading or building while the
    // parts below are taken down.
    stopTimer();
    viewsTurn.cancel();
    if (actions != nullptr)
    {
        actions->stopTimer();
        actions->stopAnalysis();
    }
    if (listeningToLibrary)
        library->removeChangeListener (this);

    saveKeyMap();
    log->log ("VexaWaveEditor:: destruct");

    modals.hide();
    processor.removeChangeListener (this);
    if (layoutState != nullptr)
        layoutState->removeChangeListener (this);

    // The views go while the controller is still attached. getNextCommandTarget() allows for the
    // missing left panel, as this editor stays the first command target until further down.
    leftPanel.reset();
    rightPanel.reset();
    searchView.reset();

    if (useOpenGL)
        openGLContext.detach();
    // The listener was added near the end of buildInterface(), so an editor closed earlier has
    // none to remove.
    if (contentBuilt)
        if (auto* top = getTopLevelComponent())
            top->removeKeyListener (commandManager->getKeyMappings());
    // The manager can outlive this editor, as perform() may hold it for one more message, so it
    // must not keep a pointer here.
    commandManager->setFirstCommandTarget (nullptr);

    if (actions != nullptr)
    {
        actions->setCommandManager (nullptr);
        actions->detachEditor (services);
    }
}

void VexaWaveEditor::timerCallback()
{
    if (actions->isStartingUp())
    {
        startUpMessage.repaint();
        return;
    }

    // Stopped before loading: a tick that came in while a job runs would call loadLibrary() a
    // second time.
    stopTimer();
    // Loading may run jobs (the packs' details, missing libraries), and the
    // host may close the editor meanwhile.
    const juce::Component::SafePointer<VexaWaveEditor> self (this);
    loadLibrary();
    if (self == nullptr)
        return;

    // The views are built in a later turn of the message loop: the first
    // page and the views in one would keep the host's window frozen for
    // both. After a delay, since a message posted now would run before the
    // host has had its own, and never in this turn, which a timer that comes
    // due while the first page's work runs would join.
    viewsTurn.callAfter (viewsDelayMs);
}

void VexaWaveEditor::buildViews()
{
    removeChildComponent (&startUpMessage);
    // From here on paint() fills the whole editor with its background: the
    // window need not clear, nor a parent draw, what lies beneath it.
    setOpaque (true);
    buildInterface();
    // setSize() in buildInterface() calls resized() only if the size changes. When the stored size
    // equals the minimum set in the constructor, this call is what gives the views their bounds.
    resized();
}

void VexaWaveEditor::loadLibrary()
{
    setName ("EditorComponent");

    useOpenGL = getDataFolder().getChildFile (openGLMarker).exists();
    if (useOpenGL)
    {
        log->log ("VexaWaveEditor:: using OpenGL rendering");
        openGLContext.attachTo (*getTopLevelComponent());
    }

    actions->setCommandManager (commandManager.get());
    commands = std::make_unique<EditorCommands> (*actions, processor);
    // Registering asks getAllCommands() and getCommandInfo() straight away, and both answer
    // nothing until commands exists, so EditorCommands is made first.
    commandManager->registerAllCommandsForTarget (this);
    commandManager->setFirstCommandTarget (this);

    actions->loadData();
}

void VexaWaveEditor::buildInterface()
{
    processor.addChangeListener (this);
    layoutState = actions->getModel().getLayoutState();
    layoutState->addChangeListener (this);
    // Copied before the first layout, so that applyLeftPanelOpen() sees a change only when the
    // panel is really toggled later.
    leftPanelOpen = layoutState->leftPanelOpen.get();
    collapser.setOpen (leftPanelOpen);
    if (! leftPanelOpen)
        setResizeLimits (closedMinWidth, closedMinHeight, maxWidth, maxHeight);

    ActionComponent::setActionsAndInit (*searchView, actions);
    leftPanel->getContent().setAccountPage (std::make_unique<AccountViewSelector>());
    ActionComponent::setActionsAndInit (*leftPanel, actions);
    {
        // The sample view gets its slots here but no actions of its own: the right panel is
        // initialised further down, once its parts are mounted.
        auto sampleView = std::make_unique<SampleView>();
        sampleView->setSlot (SampleView::Slot::ruler, std::make_unique<WaveformRuler>());
        sampleView->setSlot (SampleView::Slot::editButtons, std::make_unique<EditButtonsSingle>());
        sampleView->setSlot (SampleView::Slot::controlsDropdown, std::make_unique<ControlsDropdown>());
        sampleView->setSlot (SampleView::Slot::levelMeters, std::make_unique<LevelMeters>());
        sampleView->setSlot (SampleView::Slot::parameterControls, std::make_unique<ParameterControls>());
        sampleView->setSlot (SampleView::Slot::tagsDropdown, std::make_unique<TagsDropdown>());
        sampleView->setSlot (SampleView::Slot::addTagButton, std::make_unique<AddTagButton>());
        rightPanel->setSampleView (std::move (sampleView));
    }
    rightPanel->setMultiselectView (std::make_unique<MultiselectView>());
    // The command chain: editor, tags page, multi-selection, selected sample.
    if (auto* tagsPage = dynamic_cast<ActionComponent*> (leftPanel->getContent().getPage (LeftPanelContentSelector::tagsPage)))
        tagsPage->nextCommandTarget = dynamic_cast<juce::ApplicationCommandTarget*> (&rightPanel->getMultiselectView());
    mountStoreViews();
    {
        auto filterBar = std::make_unique<AttributeFilter>();
        auto* bar = filterBar.get();
        rightPanel->setAttributeFilter (std::move (filterBar));
        // The panel now owns the filter bar, so the callback holds a plain pointer, valid as long
        // as the panel keeps that bar.
        rightPanel->onColumnsAligned = [bar] (const AttributeFilter::ColumnWidths& widths, int scroll)
        { bar->alignToColumns (widths, scroll); };
    }
    ActionComponent::setActionsAndInit (*rightPanel, actions);
    addAndMakeVisible (*leftPanel);
    addAndMakeVisible (*rightPanel);

    ActionComponent::setActionsAndInit (*accountIndicator, actions);
    ActionComponent::setActionsAndInit (*playbackControls, actions);
    addAndMakeVisible (*accountIndicator);
    addAndMakeVisible (*playbackControls);

    addAndMakeVisible (collapser);
    addAndMakeVisible (*searchView);
    collapser.onClick = [this]
    {
        // The click only flips the stored state and announces it; applyLeftPanelOpen() resizes the
        // window when the notice arrives.
        layoutState->leftPanelOpen = ! layoutState->leftPanelOpen.get();
        layoutState->sendChangeMessage();
    };

    ActionComponent::setActionsAndInit (*floatingWindowOverlay, actions);
    ActionComponent::setActionsAndInit (*notifications, actions);
    addAndMakeVisible (*floatingWindowOverlay);
    addAndMakeVisible (*notifications);
    ActionComponent::setActionsAndInit (*miniConfirmation, actions);
    addChildComponent (*miniConfirmation);
    // Children added later lie in front, and the modals were added in the constructor, so they
    // would be under the views. False leaves the keyboard focus alone.
    modals.toFront (false);

    dialogs = std::make_unique<EditorDialogs> (*actions, modals, floatingWindowOverlay.get());
    services.tagDialogs = dialogs.get();
    windowPages.makeAboutContent = [this] (int wrapperType) { return dialogs->createAboutContent (wrapperType); };
    windowPages.makeHelpPage = [] { return std::make_unique<HelpView>(); };

    ActionComponent::setActionsAndInit (*introScreen, actions);
    addChildComponent (*introScreen);
    if (library->getSources().empty())
    {
        introScreen->setVisible (true);
        library->addChangeListener (this);
        listeningToLibrary = true;
    }

    dropTargetOverlay->isIntroShowing = [this] { return introScreen->isVisible(); };
    ActionComponent::setActionsAndInit (*dropTargetOverlay, actions);
    addChildComponent (*dropTargetOverlay);

    // A stored size outside the limits (or not a number) comes back within them.
    const auto minW = leftPanelOpen ? minWidth : closedMinWidth;
    const auto minH = leftPanelOpen ? minHeight : closedMinHeight;
    // Set once the parts that resized() places exist, and before setSize(), which runs the full
    // layout and writes the size back to layoutState. The stored values are read as arguments
    // before that.
    contentBuilt = true;
    setSize (juce::jlimit (minW, maxWidth, juce::jmax (layoutState->uiWidth.get(), minWidth)),
             juce::jlimit (minH, maxHeight, juce::jmax (layoutState->uiHeight.get(), minHeight)));
    setWantsKeyboardFocus (true);

    // Opened while the instance started: the key scan question waited for it.
    if (openedWhileStarting)
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<VexaWaveEditor> (this)]
                                         {
            if (safe != nullptr)
                safe->actions->getTagMaintenanceActions().askKeyScan (false); });

    // JUCE passes an unused key press from the focused component up through its parents, so at the
    // top-level component the shortcuts are heard wherever the focus lies in the window.
    if (auto* top = getTopLevelComponent())
        top->addKeyListener (commandManager->getKeyMappings());

    // Comes after loadLibrary() has registered the commands, so the user's keys are laid over the
    // defaults.
    loadKeyMap();
    actions->startTimer (controllerTimerMs);
}

// Computes the places from the size alone, so it needs no component. For 1084 by 700 with the
// panel open, the left panel is 358 wide and 592 high, the right panel 722 by 646, and the
// playback bar sits at x 362, y 652 and is 722 wide.
VexaWaveEditor::Areas VexaWaveEditor::layout (int w, int h, bool open)
{
    Areas areas;
    // These parts take at most what is left, so small sizes give zero and not negative widths: at
    // w = 300 with the panel open, left is 300 and collapse and right are 0.
    const auto left = juce::jmin (open ? openLeftWidth : closedLeftWidth, w);
    const auto top = juce::jmin (h, topHeight);
    const auto collapse = juce::jmax (0, juce::jmin (w - left, collapserWidth));
    const auto belowTop = h - top;
    const auto side = belowTop - juce::jmin (belowTop, topHeight);
    const auto right = w - left - collapse;

    areas.collapser = { left, top, collapse, side };
    areas.leftPanel = { 0, top, left, side };
    areas.rightPanel = { left + collapse, top, right, belowTop };

    const auto offset = juce::jmin (open ? 0 : closedPanelBarOffset, right);
    const auto bar = juce::jmin (belowTop, playbackBarHeight);
    // Below a width of 1084 the bar moves left by the shortfall and keeps a width of at least 710.
    // At w = 1000 with the panel open, it starts at 362 - 84 = 278 and ends at 988.
    areas.playbackControls = { left + collapse + offset + juce::jmin (w - playbackBarShiftFrom, 0), h - bar,
                               juce::jmax (right - offset, playbackBarMinWidth), bar };
    areas.accountIndicator = { 15, h - 37,
                               w > accountIndicatorWideFrom ? accountIndicatorWidth : w - accountIndicatorNarrowLess,
                               25 };
    return areas;
}

void VexaWaveEditor::resized()
{
    const auto bounds = getLocalBounds();
    // Until the views are built layoutState may still be null, and writing the start-up size to it
    // would replace the stored one before buildInterface() reads it.
    if (! contentBuilt)
    {
        startUpMessage.setBounds (bounds);
        instanceError.setBounds (bounds);
        modals.setBounds (bounds);
        return;
    }

    for (juce::Component* layer : { (juce::Component*) &modals, (juce::Component*) miniConfirmation.get(),
                                    (juce::Component*) notifications.get(),
                                    (juce::Component*) floatingWindowOverlay.get(),
                                    (juce::Component*) dropTargetOverlay.get(), (juce::Component*) introScreen.get(),
                                    (juce::Component*) searchView.get() })
        layer->setBounds (bounds);

    const auto areas = layout (getWidth(), getHeight(), leftPanelOpen);
    collapser.setBounds (areas.collapser);
    leftPanel->setBounds (areas.leftPanel);
    rightPanel->setBounds (areas.rightPanel);
    playbackControls->setBounds (areas.playbackControls);
    accountIndicator->setBounds (areas.accountIndicator);

    layoutState->uiWidth = getWidth();
    layoutState->uiHeight = getHeight();
}

void VexaWaveEditor::paint (juce::Graphics& g)
{
    // While starting, the start-up message paints the whole area itself. The null test comes first
    // for an editor that shows only the instance error.
    if (actions == nullptr || actions->isStartingUp())
        return;

    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colour (bandColour));
    g.fillRect (0, getHeight() - bandHeight, getWidth(), bandHeight);
}

void VexaWaveEditor::applyLeftPanelOpen()
{
    const auto open = layoutState->leftPanelOpen.get();
    // The notice does not say what changed, so the window is resized only when the panel's state
    // differs from the one last applied.
    if (open != leftPanelOpen)
    {
        if (open)
        {
            setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
            // A closed panel allows a smaller window; opening grows it just to the minimum and
            // keeps a larger one as it is.
            if (getWidth() < minWidth || getHeight() < minHeight)
                setSize (juce::jmax (getWidth(), minWidth), juce::jmax (getHeight(), minHeight));
        }
        else
        {
            setResizeLimits (closedMinWidth, closedMinHeight, maxWidth, maxHeight);
            setSize (getWidth() - closedPanelShrink, getHeight());
        }
    }

    // setSize() above may have run resized() with the old state, or not at all, so the layout is
    // done again with the new one.
    leftPanelOpen = open;
    collapser.setOpen (open);
    resized();
}

void VexaWaveEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (layoutState != nullptr && source == layoutState)
    {
        applyLeftPanelOpen();
    }
    else if (source == &processor)
    {
        // The flag is flipped, not set, so its value changes with each notice from the processor;
        // true or false alone says nothing.
        if (auto* midi = actions->getModel().getMidiState())
            midi->midiReceived = ! midi->midiReceived.get();
    }
    else if (source == &library.get())
    {
        if (introScreen->isVisible() && ! library->getSources().empty())
        {
            introScreen->setVisible (false);
            library->removeChangeListener (this);
            listeningToLibrary = false;
        }
    }
}

// Takes a drag only if it consists of folders: two folders and one file are refused together.
// Relative paths are turned away first, as juce::File expects an absolute one.
bool VexaWaveEditor::isInterestedInFileDrag (const juce::StringArray& paths)
{
    if (! contentBuilt || paths.isEmpty())
        return false;
    for (const auto& path : paths)
        if (! juce::File::isAbsolutePath (path) || ! juce::File (path).isDirectory())
            return false;
    return true;
}

void VexaWaveEditor::fileDragEnter (const juce::StringArray& paths, int, int)
{
    if (isInterestedInFileDrag (paths))
        dropTargetOverlay->setVisible (true);
}

void VexaWaveEditor::fileDragExit (const juce::StringArray&)
{
    dropTargetOverlay->setVisible (false);
}

void VexaWaveEditor::filesDropped (const juce::StringArray& paths, int, int)
{
    if (introScreen->isVisible())
        introScreen->setVisible (false);
    // Hidden before the paths are checked, so a refused drop does not leave it showing.
    dropTargetOverlay->setVisible (false);
    if (! isInterestedInFileDrag (paths))
        return;

    // Each folder is scanned by a job, and the host may close the editor meanwhile.
    const juce::Component::SafePointer<VexaWaveEditor> self (this);
    actions->getLibraryActions().addDroppedFolders (paths);
    if (self != nullptr)
        actions->getSearchActions().showLocations();
}

juce::ApplicationCommandTarget* VexaWaveEditor::getNextCommandTarget()
{
    // The tags page owns the Create Tag command.
    if (leftPanel == nullptr)
        return nullptr;
    return dynamic_cast<juce::ApplicationCommandTarget*> (
        leftPanel->getContent().getPage (LeftPanelContentSelector::tagsPage));
}

void VexaWaveEditor::getAllCommands (juce::Array<juce::CommandID>& ids)
{
    if (commands != nullptr)
        EditorCommands::getAllCommands (ids);
}

void VexaWaveEditor::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    if (commands != nullptr)
        commands->getCommandInfo (id, info);
}

bool VexaWaveEditor::perform (const InvocationInfo& info)
{
    // A page asked for by its key is shown, not left under the intro screen,
    // as the intro's own account button does.
    switch (info.commandID)
    {
        case EditorCommands::showTags:
        case EditorCommands::showLibraries:
        case EditorCommands::showAccount:
        case EditorCommands::showSettings:
            if (introScreen != nullptr && introScreen->isVisible())
                introScreen->setVisible (false);
            break;
        default:
            break;
    }
    // A command may run a job, and the host may close the editor meanwhile:
    // the manager is kept until the framework's call has returned.
    const auto manager = commandManager;
    const juce::Component::SafePointer<VexaWaveEditor> self (this);
    const auto done = commands != nullptr && commands->perform (info.commandID);
    // The empty message owns a copy of the manager and releases it in a later turn, when the
    // framework's call on it has returned.
    if (self == nullptr)
        juce::MessageManager::callAsync ([manager] {});
    return done;
}

void VexaWaveEditor::loadKeyMap()
{
    // Set even when there is no file: it tells saveKeyMap() that reading was tried. An editor
    // closed during start-up leaves it unset, and its mappings must not overwrite the user's file.
    keyMapRead = true;
    const auto file = getDataFolder().getChildFile (keyMapFileName);
    if (! file.existsAsFile())
        return;

    const auto xml = juce::parseXML (file);
    if (xml != nullptr && xml->hasTagName ("KEYMAPPINGS"))
    {
        commandManager->getKeyMappings()->restoreFromXml (*xml);
        return;
    }

    // A damaged map is kept aside for the user and the default keys apply.
    const auto aside = file.getSiblingFile (juce::String (keyMapFileName) + ".damaged-"
                                            + juce::Time::getCurrentTime().formatted ("%Y-%m-%d_%H-%M-%S"))
                           .getNonexistentSibling();
    // Needed because saveKeyMap() writes to the same name when the editor closes and would replace
    // the damaged file.
    file.moveFileTo (aside);
    log->log ("VexaWaveEditor:: keymap.xml could not be read, set aside as " + aside.getFileName()
              + "; the default keys apply");
}

void VexaWaveEditor::saveKeyMap()
{
    if (! keyMapRead)
        return;
    // True saves only the differences from the default keys, so a key the user never changed
    // follows the defaults.
    if (auto xml = commandManager->getKeyMappings()->createXml (true))
    {
        juce::XmlElement::TextFormat format;
        format.customHeader = keyMapHeader;
        format.lineWrapLength = keyMapLineWrap;
        format.newLineChars = "\r\n";
        if (! xml->writeTo (getDataFolder().getChildFile (keyMapFileName), format))
            log->log ("VexaWaveEditor:: keymap.xml could not be written");
    }
}

void VexaWaveEditor::mountStoreViews()
{
    // The ring follows the selected sample each time the panel shows it.
    downloadProgress = std::make_unique<DownloadProgress>();
    downloadProgress->itemWhenShown = [a = actions]
    { return a->getModel().getSelectedItem(); };
    // Unlike the other slots, which are given ownership, this one gets a plain pointer: the editor
    // keeps the ring. The destructor resets the right panel in its body, before the members go, so
    // the ring outlives the panel.
    if (auto* sampleView = dynamic_cast<SampleView*> (&rightPanel->getSampleView()))
        sampleView->setSlot (SampleView::Slot::downloadProgress, downloadProgress.get());
    rightPanel->setProductInfoView (std::make_unique<ProductInfoView>());
}

} // namespace vexa
