#pragma once

#include "online/AppVersion.h"
#include "online/UpdateCheckThread.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vexa
{

struct EditorServices;
class LayoutState;
class MainLog;
class OnlineServices;
class SettingsState;

// Tells whether the software site offers a newer version than this one. The
// background check (once after start-up) only raises the layout's
// updateAvailable flag; the interactive one answers with the update dialog,
// "Already up to date", or, when the site could not be reached, says so.
// Both read off the message thread. One per plug-in instance; message thread.
class Updater
{
public:
    struct Services
    {
        // The layout is read at each use: a restored state replaces it.
        std::function<LayoutState*()> layout;
        SettingsState& settings;
        MainLog& log;
        // Null when the online services are not there (no usage event then).
        OnlineServices* online = nullptr;
        std::function<EditorServices*()> editor;
        // Where the always-ready marker is looked for.
        juce::File dataFolder;
    };

    explicit Updater (Services services);
    ~Updater();

    void checkForUpdates (bool interactive);
    bool isChecking() const noexcept { return thread.isChecking(); }
    bool compareVersions();
    AppVersion getVersionToOffer() const;
    void cancelRequests() { thread.cancelRequests(); }

    const AppVersion& getCurrent() const noexcept { return current; }
    const AppVersion& getLatest() const noexcept { return latest; }
    const AppVersion& getStable() const noexcept { return stable; }
    bool isAlwaysReady() const noexcept { return alwaysReady; }
    // The dialog last shown, kept until the next one.
    juce::Component* getPromptContent() const noexcept { return promptContent.get(); }

    static juce::String versionDocumentAddress();
    static juce::String releaseNotesAddress (const juce::String& versionText);
    static juce::String allReleaseNotesAddress();
    static juce::String downloadAddress (const juce::String& versionText);

    static constexpr const char* currentVersionText = JucePlugin_VersionString; // set by the build
    static constexpr bool betaBuild = false;
    static constexpr const char* alwaysReadyMarker = "config/alwaysUpdateReady";
    // The longest the site may keep an answer waiting.
    static constexpr int checkBoundMs = 5000;
    static constexpr int boxWidth = 540, boxHeight = 195;
    static constexpr const char* upToDateTitle = "Already up to date";
    static constexpr const char* upToDateBody =
        "You have the latest version of the Vexa Tonalith ([version]).\nNo updates are available at this time.";
    static constexpr const char* unreachableTitle = "Could not check for updates";
    static constexpr const char* unreachableBody =
        "The update site could not be reached. Please check your internet connection and try again.";
    static constexpr const char* promptTitle = "An update is available!";

private:
    void onCheckResult (UpdateCheckThread::Result result);
    void showUpdateAvailable (const juce::String& releaseNotes);
    void showMessage (const juce::String& title, const juce::String& body);
    void setUpdateAvailable (bool available);
    static AppVersion offerOf (const AppVersion& current, const AppVersion& latest, const AppVersion& stable);

    Services services;
    AppVersion current, latest, stable;
    bool alwaysReady = false;
    // The running check answers the user; one more is wanted after it.
    bool interactiveRunning = false, interactiveWanted = false;
    std::unique_ptr<juce::Component> promptContent;
    UpdateCheckThread thread;

    JUCE_DECLARE_NON_COPYABLE (Updater)
};

} // namespace vexa
