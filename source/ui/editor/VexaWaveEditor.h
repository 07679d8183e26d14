#pragma once

#include "controller/EditorServices.h"
#include "platform/LaterLoopTurn.h"
#include "ui/editor/Collapser.h"
#include "ui/editor/EditorWindowPages.h"
#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/IconCache.h"
#include "ui/editor/InstanceError.h"
#include "ui/kit/Modals.h"
#include "ui/editor/QueuedWindowEvents.h"
#include "ui/editor/StartUpMessage.h"
#include "ui/editor/EditorLibraryDialogs.h"
#include "ui/kit/Palette.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

namespace vexa
{

class AccountIndicator;
class DownloadProgress;
class AppActions;
class DropTargetOverlay;
class EditorCommands;
class EditorDialogs;
class FloatingWindowOverlay;
class IntroScreen;
class LayoutState;
class LeftPanelView;
class LibraryState;
class MainLog;
class MiniConfirmation;
class Notifications;
class PlaybackControls;
class RightPanelView;
class SearchView;
class TonalithPluginProcessor;

// The plug-in window of one instance. Shows the start-up message until the
// instance has started, then builds the whole interface once; a refused
// instance shows only the mismatch notice. It owns the objects that show the
// controller's progress, questions, toasts and start-up, lends them to the
// controller in one EditorServices and takes them back as it closes; views of
// its own take the stand-ins' places in that object one by one. Message
// thread only.
class VexaWaveEditor : public juce::AudioProcessorEditor,
                       public juce::FileDragAndDropTarget,
                       public juce::ChangeListener,
                       public juce::ApplicationCommandTarget,
                       private juce::Timer
{
public:
    // `actions` is the instance's controller; none for a refused instance.
    VexaWaveEditor (TonalithPluginProcessor& processor, AppActions* actions);
    ~VexaWaveEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& paths) override;
    void fileDragEnter (const juce::StringArray& paths, int x, int y) override;
    void fileDragExit (const juce::StringArray& paths) override;
    void filesDropped (const juce::StringArray& paths, int x, int y) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    bool isContentBuilt() const noexcept { return contentBuilt; }
    bool isUsingOpenGL() const noexcept { return useOpenGL; }
    juce::ApplicationCommandManager& getCommandManager() noexcept { return *commandManager; }
    EditorServices& getServices() noexcept { return services; }
    EditorWindowPages& getWindowPages() noexcept { return windowPages; }
    EditorLibraryDialogs& getLibraryDialogs() noexcept { return libraryDialogs; }

    // The window's areas once built, for a window of the current size.
    struct Areas
    {
        juce::Rectangle<int> leftPanel, collapser, rightPanel, playbackControls, accountIndicator;
    };
    static Areas layout (int width, int height, bool leftPanelOpen);

    static constexpr int minWidth = 1080, minHeight = 648;
    static constexpr int closedMinWidth = 815, closedMinHeight = 498;
    static constexpr int maxWidth = 1920, maxHeight = 2100;
    static constexpr int closedPanelShrink = 265;
    static constexpr int startupPollMs = 66;
    static constexpr int viewsDelayMs = 25;
    static constexpr int controllerTimerMs = 2500;
    static constexpr juce::uint32 backgroundColour = Palette::darkest;
    static constexpr juce::uint32 bandColour = Palette::darker;
    static constexpr int bandHeight = 50;
    static constexpr const char* keyMapFileName = "keymap.xml";
    static constexpr const char* keyMapHeader = "<!-- Vexa Tonalith Key map -->";
    static constexpr int keyMapLineWrap = 60;
    static constexpr const char* openGLMarker = "config/useOpenGL";

private:
    // The store's pack strip and the download ring of the selected sample.
    void mountStoreViews();
    void timerCallback() override;
    // Once the instance has started: the commands and the library's first
    // page, then, in a later turn of the message loop, the views.
    void loadLibrary();
    void buildViews();
    void buildInterface();
    void applyLeftPanelOpen();
    void loadKeyMap();
    void saveKeyMap();

    TonalithPluginProcessor& processor;
    AppActions* const actions;
    // The X connection is the process's: one pump serves every open editor.
    juce::SharedResourcePointer<QueuedWindowEvents> queuedWindowEvents;
    // The parsed icons, shared by the open editors and freed with the last;
    // made before any view asks for one.
    juce::SharedResourcePointer<IconCache> icons;

    Modals modals { actions };
    EditorWindowPages windowPages { modals, actions };
    EditorLibraryDialogs libraryDialogs { modals, actions };
    std::unique_ptr<MiniConfirmation> miniConfirmation;
    std::unique_ptr<FloatingWindowOverlay> floatingWindowOverlay;
    std::unique_ptr<Notifications> notifications;
    // Shared: a command that runs a job may see the host close the editor,
    // and the framework goes on using the manager once the command returns.
    std::shared_ptr<juce::ApplicationCommandManager> commandManager = std::make_shared<juce::ApplicationCommandManager>();
    std::unique_ptr<EditorCommands> commands;
    std::unique_ptr<EditorDialogs> dialogs;
    juce::OpenGLContext openGLContext;
    std::unique_ptr<SearchView> searchView;
    std::unique_ptr<LeftPanelView> leftPanel;
    std::unique_ptr<RightPanelView> rightPanel;
    Collapser collapser;
    std::unique_ptr<PlaybackControls> playbackControls;
    std::unique_ptr<IntroScreen> introScreen;
    std::unique_ptr<AccountIndicator> accountIndicator;
    std::unique_ptr<DownloadProgress> downloadProgress;
    StartUpMessage startUpMessage;
    InstanceError instanceError;
    std::unique_ptr<DropTargetOverlay> dropTargetOverlay;

    bool leftPanelOpen = true;
    bool contentBuilt = false;
    bool useOpenGL = false;
    // The key map is written back only once it was read, so an editor closed
    // before its interface existed never wipes the user's map.
    bool keyMapRead = false;
    bool listeningToLibrary = false;
    bool openedWhileStarting = false;
    LayoutState* layoutState = nullptr;

    juce::SharedResourcePointer<LibraryState> library;
    juce::SharedResourcePointer<MainLog> log;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    // Lent to the controller while the editor is open; taken back in the
    // destructor before any of the objects it points at goes.
    EditorServices services;
    LaterLoopTurn viewsTurn { [this] { buildViews(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexaWaveEditor)
};

} // namespace vexa
