#pragma once

#include "engine/DragAndDropExecutor.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace vexa
{

class AudioLibraryItem;
class ExternalFileDrag;
class FolderChooser;
class LibraryFolderActions;
class LibraryState;
class LocalDataService;
class MainLog;
class SettingsState;
class ToastNotifications;
class VexaModel;

// The controller's side of dragging samples out to the host and of the
// folder that keeps rendered files: owns the instance's drag renderer,
// starts drags of one sample or of the selection, and adds the folder for
// rendered files to the library as "Rendered files". Message thread.
class DragActions
{
public:
    struct Services
    {
        VexaModel& model;
        SettingsState& settings;
        MainLog& log;
        LocalDataService& data;
        LibraryState& library;
        ExternalFileDrag& drag;
        FolderChooser& folderChooser;
        // Null while the library's actions are not there: a rendered-files
        // source is then neither added nor removed.
        LibraryFolderActions* libraryActions = nullptr;
        // The open editor's toasts, null without an editor.
        std::function<ToastNotifications*()> notifications;
    };

    explicit DragActions (Services services);
    ~DragActions();

    DragAndDropExecutor& getExecutor() noexcept { return executor; }
    void setLibraryFolderActions (LibraryFolderActions* actions) noexcept { services.libraryActions = actions; }

    RenderSettings getRenderSettings() const { return executor.getRenderSettings(); }
    bool isDragReady() const;
    double getDragRenderProgress() const { return executor.getRenderProgress(); }

    // Returns what was dragged.
    juce::StringArray startDrag (bool raw, const AudioLibraryItem& item);
    juce::StringArray startDragSelection (bool raw);

    void setUseCustomRenderedFilesPath (bool on);
    void chooseRenderedFilesFolder();
    void addRenderedFilesLibraryIfMissing (const juce::File& folder);
    void addRenderedFilesLibrary (const juce::File& folder);

    static constexpr const char* renderedFilesName = "Rendered files";
    static constexpr const char* addedRenderedLibraryKey = "added_rendered_lib";
    static constexpr const char* chooserTitle = "Choose a folder";

private:
    void showProblem (const juce::String& message);

    Services services;
    DragAndDropExecutor executor;

    // The folder chooser and the library jobs keep the message loop going:
    // the controller, and these actions with it, may go meanwhile.
    JUCE_DECLARE_WEAK_REFERENCEABLE (DragActions)
};

} // namespace vexa
