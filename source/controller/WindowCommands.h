#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

namespace vexa
{

struct EditorServices;
class EditorWindows;
class FileRevealer;
class FolderState;
class HelpDocumentWindow;
class LibraryState;
class MainLog;
class OnlineServices;
class SettingsState;
class Updater;
class VexaModel;

// The controller's help and window commands: the floating help window, the
// About box, the key-mapping editor, the update check, the side panel's page
// switches, the support e-mail link, the global tempo, showing a library
// folder in the file browser and the switches of the general settings.
// Windows of the editor's making are opened through the EditorWindows it
// lends and do nothing while no editor is open. Message thread.
class WindowCommands
{
public:
    struct Services
    {
        VexaModel& model;
        SettingsState& settings;
        LibraryState& library;
        MainLog& log;
        FileRevealer& revealer;
        // Null when the online services are not there.
        OnlineServices* online = nullptr;
        // What the instance's open editor lends, null without one.
        std::function<EditorServices*()> editor;
        std::function<int()> wrapperType;
        std::function<juce::ApplicationCommandManager*()> commandManager;
    };

    explicit WindowCommands (Services services);
    ~WindowCommands();

    void toggleHelpWindow (bool flip);
    HelpDocumentWindow* getHelpWindow() const noexcept { return helpWindow.get(); }
    void showAbout();
    void showKeyMappingEditor();
    juce::KeyMappingEditorComponent* getKeyMappingEditor() const noexcept { return keyMappingEditor.get(); }
    // The editor went: its key-mapping box goes with it.
    void editorClosed();

    void downloadUpdate();
    // Interactive: the answer is shown to the user.
    void checkForUpdates();
    // Once after start-up: only the toolbar's update flag follows it.
    void checkForUpdatesInBackground();
    Updater& getUpdater() noexcept { return *updater; }

    void showAccountPanel();
    void showTags();
    void showDebugPanel();
    void toggleLeftPanel();
    void toggleDiagnostic();
    void selectSettingsPage();
    void selectHelpPage();

    juce::String getSupportMailLink() const;
    void setGlobalTempo (double bpm);
    // Shows the node's folder in the file browser when it is a folder of a library.
    void revealLibraryFolder (const FolderState& folder);

    void toggleShowTooltips();
    void toggleAutoCheckForUpdates();
    void toggleAutoPlay();
    void toggleHideUnselectableTagsInAtoZ();
    void toggleShowAtoZSectionHeaders();
    void toggleSendAnalytics();

    static constexpr int helpWidth = 407;
    static constexpr int helpHeight = 449;
    static constexpr int helpOffset = 410;
    static constexpr int helpMinimumLeft = 411;
    static constexpr int aboutWidth = 350;
    static constexpr int aboutHeight = 250;
    static constexpr int aboutFlags = 0x20;
    static constexpr int keyMapWidth = 500;
    static constexpr int keyMapHeight = 400;
    static constexpr int overlayWidth = 540;
    static constexpr int overlayHeight = 195;
    static constexpr int okFlag = 0x1;
    static constexpr juce::uint32 keyMapBackground = 0xff171717;
    static constexpr juce::uint32 keyMapText = 0xff999999;
    static constexpr const char* aboutTitle = "Vexa Tonalith";
    static constexpr const char* keyMapTitle = "Edit keyboard shortcuts";

private:
    EditorServices* getEditor() const;
    EditorWindows* getEditorWindows() const;
    void flipSetting (juce::CachedValue<bool>& setting);

    Services services;
    std::unique_ptr<HelpDocumentWindow> helpWindow;
    std::unique_ptr<juce::Component> helpPage;
    std::unique_ptr<juce::Component> aboutContent;
    std::unique_ptr<juce::KeyMappingEditorComponent> keyMappingEditor;
    juce::KeyPressMappingSet* keyMappingSet = nullptr;
    std::unique_ptr<Updater> updater;

    JUCE_DECLARE_NON_COPYABLE (WindowCommands)
};

} // namespace vexa
