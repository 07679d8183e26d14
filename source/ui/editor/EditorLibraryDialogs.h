#pragma once

#include "controller/DownloadFolderDialogs.h"
#include "controller/LibraryDialogs.h"
#include "ui/editor/DownloadLocationModalComponent.h"
#include "ui/editor/LocateDownloadFolderWindow.h"
#include "ui/editor/LocateLibraryWindow.h"

namespace vexa
{

class AppActions;
class Modals;

// The library actions' questions, reports, folder chooser and missing-library
// dialog, and the download-folder dialogs, shown in the editor's box. The open
// editor lends it through its services. Message thread.
class EditorLibraryDialogs : public LibraryDialogs,
                             public DownloadFolderDialogs
{
public:
    // Asks for folders; the framework's chooser unless a test answers.
    using Chooser = std::function<juce::Array<juce::File> (const juce::String& title, const juce::File& start, bool several)>;

    EditorLibraryDialogs (Modals& box, AppActions* controller);

    // Tests answer for the user here.
    void setChooser (Chooser newChooser) { chooser = std::move (newChooser); }

    void show (const juce::String& title, const juce::String& body, int flags, const juce::String& okText,
               std::function<void (bool ok)> onClose) override;
    void showMissingLibraries (const juce::String& title, const juce::String& message,
                               std::function<void (bool keep)> keepOrRemove, std::function<void()> locate) override;
    juce::Array<juce::File> chooseFolders (const juce::String& title, const juce::File& startFolder, bool several) override;

    void askForDownloadLocation (std::function<bool()> choose, std::function<void (bool ok)> onClose) override;
    void showMissingDownloadFolder (const juce::String& message, std::function<bool()> onLocate) override;
    void setMissingDownloadFolderMessage (const juce::String& message) override;

    LocateLibraryWindow& getLocateLibraryWindow() noexcept { return locateLibraryWindow; }
    LocateDownloadFolderWindow& getLocateDownloadFolderWindow() noexcept { return locateDownloadFolderWindow; }
    DownloadLocationModalComponent& getDownloadLocationQuestion() noexcept { return downloadLocationQuestion; }

    // The framework's chooser: folders only, several at once when asked.
    static juce::Array<juce::File> chooseWithFramework (const juce::String& title, const juce::File& start, bool several);

    static constexpr int boxWidth = 540;
    static constexpr int boxHeight = 195;

private:
    Modals& modals;
    AppActions* actions;
    Chooser chooser { &chooseWithFramework };
    LocateLibraryWindow locateLibraryWindow;
    LocateDownloadFolderWindow locateDownloadFolderWindow;
    DownloadLocationModalComponent downloadLocationQuestion;
};

} // namespace vexa
