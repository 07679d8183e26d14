/*
 * Carries out the user's window, panel and settings commands by changing shared state or by
 * opening components the editor supplies. Panel commands write to the layout state, and setting
 * switches write to the settings and save them at once. Window commands fetch the open editor's
 * services anew on each call and return early without them, while the components they create are
 * owned here. Update checks are passed to the Updater built in the constructor.
 */
#include "controller/WindowCommands.h"

#include "controller/EditorServices.h"
#include "controller/EditorWindows.h"
#include "controller/FileRevealer.h"
#include "controller/HelpDocumentWindow.h"
#include "controller/OnlineServices.h"
#include "controller/Updater.h"
#include "engine/TonalithPluginProcessor.h"
#include "platform/MainLog.h"
#include "state/FileSource.h"
#include "state/FolderState.h"
#include "state/HostState.h"
#include "state/LayoutState.h"
#include "state/LibraryState.h"
#include "state/DataFolder.h"
#include "state/SettingsState.h"
#include "state/VexaModel.h"

namespace vexa
{

namespace
{
// Each name starts with a space because it is appended straight to the version number in the
// support mail. Zero, used when no wrapperType function is set, gives Unknown.
juce::String formatName (int wrapperType)
{
    switch (wrapperType)
    {
        case 1: return " VST";
        case 2: return " VST3";
        case 3: return " AU";
        case 6: return " AAX";
        case 7: return " Standalone";
        default: return " Unknown";
    }
}

constexpr int standaloneFormat = 7;
} // namespace

WindowCommands::WindowCommands (Services servicesToUse) : services (std::move (servicesToUse))
{
    auto& model = services.model;
    // The layout is fetched through the model at each call instead of being stored, so the Updater
    // follows a replaced layout state. The model must outlive it.
    updater = std::make_unique<Updater> (Updater::Services { [&model] { return model.getLayoutState(); },
                                                             services.settings, services.log, services.online,
                                                             services.editor, getDataFolder() });
}

WindowCommands::~WindowCommands()
{
    // The help window goes before the page it shows, because it does not own that page. Left to
    // the members' own order, the page would be destroyed first.
    updater.reset();
    helpWindow.reset();
    helpPage.reset();
}

EditorServices* WindowCommands::getEditor() const
{
    // Returns null both when no function was supplied and when no editor is open, so callers need
    // a single test.
    return services.editor != nullptr ? services.editor() : nullptr;
}

EditorWindows* WindowCommands::getEditorWindows() const
{
    auto* editor = getEditor();
    return editor != nullptr ? editor->windows : nullptr;
}

//==============================================================================
void WindowCommands::toggleHelpWindow (bool flip)
{
    services.log.log ("AppActions::toggleHelpWindow");
    auto& layout = *services.model.getLayoutState();

    // With flip false the flag stays as it is and the window is only brought into line with it,
    // opened or closed.
    if (flip)
        layout.showHelpWindow = ! layout.showHelpWindow.get();

    if (! layout.showHelpWindow.get())
    {
        if (helpWindow != nullptr)
        {
            // The position has to be saved while the window still exists; the next opening
            // restores it from the layout.
            layout.helpWindowState = helpWindow->getWindowStateAsString();
            helpWindow.reset();
        }

        helpPage.reset();
        return;
    }

    // The page is the editor's: without an editor there is nothing to show.
    auto* lent = getEditor();
    auto* editor = lent != nullptr ? lent->editor : nullptr;
    auto* windows = getEditorWindows();

    // The flag keeps its new value here, so a later call with flip false can still open the window
    // once an editor is there.
    if (editor == nullptr || windows == nullptr)
        return;

    // An old window is removed before helpPage is replaced further down, so it does not lose its
    // content while it still exists.
    helpWindow.reset();
    helpWindow = std::make_unique<HelpDocumentWindow> ([this] { toggleHelpWindow (true); });
    helpWindow->setUsingNativeTitleBar (true);
    helpWindow->setResizable (false, false);

    const auto position = editor->getScreenPosition();
    // Puts the window to the left of the editor when there is room. An editor at x 500 gives 90,
    // so a window 407 wide ends at 497, just short of the editor; at 411 the result is 1, and at
    // 410 or less it is 0.
    const auto x = position.x >= helpMinimumLeft ? position.x - helpOffset : 0;
    helpWindow->setBounds (x, position.y, helpWidth, helpHeight);

    helpPage = windows->createHelpPage();

    if (helpPage != nullptr)
    {
        helpPage->setBounds (0, 0, helpWidth, helpHeight);
        // Non-owned, since helpPage keeps the ownership; true makes the window fit itself to the
        // page's size, which is why the page gets its bounds first.
        helpWindow->setContentNonOwned (helpPage.get(), true);
    }

    // Restored after the default bounds are set, so a saved position replaces them and a first
    // opening keeps them.
    const auto state = layout.helpWindowState.get();

    if (state.isNotEmpty())
        helpWindow->restoreWindowStateFromString (state);

    helpWindow->setVisible (true);
    editor->toFront (true);
}

void WindowCommands::showAbout()
{
    auto* windows = getEditorWindows();

    if (windows == nullptr)
        return;

    // Built anew at each call, with format 0 when no wrapperType function is set. aboutContent
    // owns it, because showComponent is only given a reference.
    aboutContent = windows->createAboutContent (services.wrapperType != nullptr ? services.wrapperType() : 0);

    if (aboutContent != nullptr)
        windows->showComponent (TRANS (aboutTitle), *aboutContent, aboutFlags, aboutWidth, aboutHeight);
}

void WindowCommands::showKeyMappingEditor()
{
    auto* windows = getEditorWindows();
    auto* commands = services.commandManager != nullptr ? services.commandManager() : nullptr;

    if (windows == nullptr || commands == nullptr || commands->getKeyMappings() == nullptr)
        return;

    auto* mappings = commands->getKeyMappings();

    // The editor is kept between calls and rebuilt only when the command manager's mapping set is
    // a different object. If creation fails, the null pointer makes the next call try again.
    if (keyMappingEditor == nullptr || keyMappingSet != mappings)
    {
        keyMappingEditor.reset();
        keyMappingEditor = windows->createKeyMappingEditor (*mappings);
        keyMappingSet = mappings;
        if (keyMappingEditor == nullptr)
            return;
    }

    keyMappingEditor->setSize (keyMapWidth, keyMapHeight);
    keyMappingEditor->setColours (juce::Colour (keyMapBackground), juce::Colour (keyMapText));

    for (auto* child : keyMappingEditor->getChildren())
        if (auto* tree = dynamic_cast<juce::TreeView*> (child))
            tree->setColour (juce::TreeView::backgroundColourId, juce::Colour (keyMapBackground));

    windows->showComponent (TRANS (keyMapTitle), *keyMappingEditor, okFlag, overlayWidth, overlayHeight);
}

void WindowCommands::editorClosed()
{
    // Its tree listens to the closed editor's mappings, which go with it: a
    // kept editor would be reopened on a dead mapping set.
    keyMappingEditor.reset();
    keyMappingSet = nullptr;
}

//==============================================================================
void WindowCommands::downloadUpdate()
{
    services.log.log ("AppActions::downloadUpdate");
    checkForUpdates();
}

void WindowCommands::checkForUpdates() { updater->checkForUpdates (true); }

void WindowCommands::checkForUpdatesInBackground() { updater->checkForUpdates (false); }

void WindowCommands::showAccountPanel()
{
    services.log.log ("AppActions::showAccountPanel");
    auto& layout = *services.model.getLayoutState();
    // The page is chosen before the panel is opened, so whatever reacts to the opening already
    // finds the right page. Unlike showTags and showDebugPanel, this leaves showProductInfo alone.
    layout.leftPanelContent = "AccountView";
    layout.leftPanelOpen = true;
}

void WindowCommands::showTags()
{
    services.log.log ("AppActions::showTags");
    auto& layout = *services.model.getLayoutState();
    layout.leftPanelContent = "TagsView";
    layout.showProductInfo = false;
    layout.leftPanelOpen = true;
}

void WindowCommands::showDebugPanel()
{
    auto& layout = *services.model.getLayoutState();
    layout.leftPanelContent = "DebugView";
    layout.showProductInfo = false;
    layout.leftPanelOpen = true;
}

void WindowCommands::toggleLeftPanel() { services.model.toggleLeftPanel(); }

void WindowCommands::toggleDiagnostic()
{
    auto& layout = *services.model.getLayoutState();
    layout.showDiagnostic = ! layout.showDiagnostic.get();
}

// One flag selects between two pages: true is settings, false is help.
void WindowCommands::selectSettingsPage() { services.model.getLayoutState()->settingsOrHelp = true; }
void WindowCommands::selectHelpPage() { services.model.getLayoutState()->settingsOrHelp = false; }

//==============================================================================
juce::String WindowCommands::getSupportMailLink() const
{
    // The standalone program runs in no host, so none is looked up for it and the mail says n/a.
    const auto wrapper = services.wrapperType != nullptr ? services.wrapperType() : 0;
    const auto host = wrapper == standaloneFormat ? juce::String ("n/a")
                                                  : juce::String (juce::PluginHostType().getHostDescription());

    juce::String body;
    body << "Plugin version: " << TonalithPluginProcessor::version << formatName (wrapper)
         << "\nPlatform: " << juce::SystemStats::getOperatingSystemName()
         << "\nDAW: " << host << " <please fill in version number here>"
         << "\n\nIf you are submitting a bug report, please explain your problem, giving as much detail as "
            "possible, and if possible steps needed to consistently trigger the problem."
         << "\n\nIf you are sending us a feature request, go wild :)\n\n";

    // The whole body is escaped as one parameter, so its line breaks, spaces and the host's name
    // stay inside the body of the link.
    return juce::String ("mailto:") + VEXA_COMPANY_EMAIL + "?body=" + juce::URL::addEscapeChars (body, true);
}

// The host state is set even without online services. The value is passed on unchanged to both,
// with no range check here.
void WindowCommands::setGlobalTempo (double bpm)
{
    services.model.getHostState()->setTempo (bpm);

    if (services.online != nullptr)
        services.online->setCurrentTrackBpm (bpm);
}

void WindowCommands::revealLibraryFolder (const FolderState& folder)
{
    const auto path = folder.getFolderName();

    // The node may come from a host's saved state: only a folder of a library
    // the user added is ever shown.
    const auto parts = juce::StringArray::fromTokens (path, juce::File::getSeparatorString(), {});
    // A juce::File expects an absolute path, so any other text becomes an empty File and is
    // refused by the test below.
    const juce::File file (juce::File::isAbsolutePath (path) ? path : juce::String());

    // The raw path is tested part by part: Kits/../Other contains the part .. and is refused,
    // while a folder named a..b passes this test. The folder must also exist now and lie within a
    // known source.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || parts.contains ("..") || ! file.isDirectory()
        || services.library.findSourceContaining (file) == nullptr)
    {
        services.log.log ("AppActions:: Not a library folder, not shown: " + path);
        return;
    }

    services.revealer.reveal (file);
}

//==============================================================================
void WindowCommands::flipSetting (juce::CachedValue<bool>& setting)
{
    // Saved straight after the change, so callers need no save of their own.
    setting = ! setting.get();
    services.settings.save();
}

void WindowCommands::toggleShowTooltips() { flipSetting (services.settings.showTooltips); }
void WindowCommands::toggleAutoCheckForUpdates() { flipSetting (services.settings.autoCheckForUpdates); }
void WindowCommands::toggleAutoPlay() { flipSetting (services.settings.autoPlay); }
void WindowCommands::toggleHideUnselectableTagsInAtoZ() { flipSetting (services.settings.hideUnselectableTagsInAtoZ); }
void WindowCommands::toggleShowAtoZSectionHeaders() { flipSetting (services.settings.showAtoZSectionHeaders); }

// Does not use flipSetting, because the online services must be told the new value as well; they
// hear of it before the settings are saved.
void WindowCommands::toggleSendAnalytics()
{
    auto& setting = services.settings.sendAnalytics;
    setting = ! setting.get();

    if (services.online != nullptr)
        services.online->setAnalyticsEnabled (setting.get());

    services.settings.save();
}

} // namespace vexa
