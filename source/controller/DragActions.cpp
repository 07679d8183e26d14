/*
 * Starts drags of samples, raw or rendered, and keeps the rendered files folder in step with a
 * library source for it. Drags turn items into full paths and hand them to the executor, whose
 * problems come back as warning toasts. The folder methods work on three shared records: the saved
 * path, a stored mark that the library was once added, and the library's sources. Choosing a
 * folder and changing the library can outlive this object, so a weak reference is tested before
 * members are used again.
 */
#include "controller/DragActions.h"

#include "controller/ToastNotifications.h"
#include "controller/FolderChooser.h"
#include "controller/LibraryFolderActions.h"
#include "database/LocalDataService.h"
#include "platform/MainLog.h"
#include "state/AudioLibraryItem.h"
#include "state/DragOptionState.h"
#include "state/FileSource.h"
#include "state/LibraryState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SettingsState.h"
#include "state/VexaModel.h"

namespace vexa
{

namespace
{
juce::StringArray pathsOf (const juce::Array<juce::File>& files)
{
    juce::StringArray paths;

    for (const auto& file : files)
        paths.add (file.getFullPathName());

    return paths;
}
} // namespace

// The executor is built from the services member, not from the moved parameter, so services must
// stay declared before executor.
DragActions::DragActions (Services servicesToUse)
    : services (std::move (servicesToUse)),
      executor (services.model, services.settings, services.log, services.drag)
{
    executor.onDragProblem = [this] (const juce::String& message) { showProblem (message); };
}

DragActions::~DragActions() = default;

void DragActions::showProblem (const juce::String& message)
{
    // Two different absences: an unset function, which would throw if called, and a null result
    // when no editor is open. Either way the message is dropped.
    if (services.notifications == nullptr)
        return;

    if (auto* toasts = services.notifications())
    {
        ToastMessage toast;
        toast.type = ToastMessage::warning;
        toast.text = message;
        toasts->showToast (toast);
    }
}

bool DragActions::isDragReady() const
{
    // A raw drag hands over the file as it is and needs no render, so only processed drags wait
    // for the executor.
    return services.model.getDragOptionState()->DRAG_RAW.get() || executor.isReadyToDrag();
}

juce::StringArray DragActions::startDrag (bool raw, const AudioLibraryItem& item)
{
    const juce::StringArray files (item.getFile().getFullPathName());

    if (raw)
        return executor.dragRawFiles (files);

    return executor.dragProcessed (executor.getRenderSettings(), files);
}

juce::StringArray DragActions::startDragSelection (bool raw)
{
    const auto files = pathsOf (services.model.getSelectedFilePaths());
    auto* selection = services.model.getMultipleSelectionModel();

    // A multi-selection always goes raw.
    if (raw || (selection != nullptr && ! selection->isEmpty()))
        return executor.dragRawFiles (files);

    return executor.dragProcessed (executor.getRenderSettings(), files);
}

//==============================================================================
void DragActions::setUseCustomRenderedFilesPath (bool on)
{
    auto& settings = services.settings;
    settings.useCustomRenderedFilesPath = on;
    settings.save();

    if (! on)
        return;

    // A missing mark reads as 0 and means first use. Once marked, switching on only restores the
    // library if it is gone.
    if (services.data.getAppMeta (addedRenderedLibraryKey).getIntValue() != 0)
    {
        addRenderedFilesLibraryIfMissing (juce::File (settings.pathForRenderedFiles.get()));
        return;
    }

    // Marked before the folder is made, so even if creating it fails, the next switch-on takes the
    // shorter branch above.
    services.data.setAppMeta (addedRenderedLibraryKey, "1");

    auto path = settings.pathForRenderedFiles.get();

    // The default replaces an empty or relative path and is saved at once, so the setting and the
    // library added below name the same folder.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
    {
        path = SettingsState::getDefaultRenderedFilesPath();
        settings.pathForRenderedFiles = path;
        settings.save();
    }

    const juce::File folder (path);

    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        services.log.log ("AppActions:: Couldn't create the folder for rendered files " + path);
        return;
    }

    addRenderedFilesLibrary (folder);
}

void DragActions::chooseRenderedFilesFolder()
{
    auto& settings = services.settings;
    const auto current = settings.pathForRenderedFiles.get();
    const juce::WeakReference<DragActions> stillHere (this);
    const auto chosen = services.folderChooser.chooseFolder (TRANS (chooserTitle), juce::File (current));

    // The weak reference is tested first, before any member is touched; an empty choice means the
    // chooser was cancelled.
    if (stillHere == nullptr || ! chosen.has_value())
        return;

    const auto path = chosen->getFullPathName();

    // Choosing the same folder again brings its library back if it was removed meanwhile.
    if (path == current)
    {
        addRenderedFilesLibraryIfMissing (*chosen);
        return;
    }

    // The library follows the folder only when the old folder was a library.
    if (current.isNotEmpty())
    {
        if (const auto source = services.library.findSourceByRoot (juce::File (current)))
        {
            // If the old library cannot be removed, the method leaves before the path is saved, so
            // setting and library still agree on the old folder.
            if (services.libraryActions != nullptr && ! services.libraryActions->removeSource (source->getId()))
                return;

            addRenderedFilesLibrary (*chosen);

            // Adding the library may have outlived this object, and the settings must not be
            // written through it then.
            if (stillHere == nullptr)
                return;
        }
    }

    settings.pathForRenderedFiles = path;
    settings.save();
}

void DragActions::addRenderedFilesLibraryIfMissing (const juce::File& folder)
{
    // The test uses the saved path, not the folder argument; the callers here pass the same folder
    // for both.
    const auto path = services.settings.pathForRenderedFiles.get();

    if (path.isNotEmpty() && services.library.hasSourceWithRoot (juce::File (path)))
        return;

    addRenderedFilesLibrary (folder);
}

void DragActions::addRenderedFilesLibrary (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
    {
        services.log.log ("AppActions:: No folder for rendered files at " + folder.getFullPathName());
        return;
    }

    if (services.libraryActions == nullptr)
    {
        services.log.log ("AppActions:: No library actions to add the rendered files library");
        return;
    }

    // Added like any library, then watched: files moved in later reach the
    // library through the folder sync.
    const juce::WeakReference<DragActions> stillHere (this);

    // The add runs first and the weak reference is read after it, so the log is reached only while
    // this object still exists.
    if (! services.libraryActions->addWatchedSource (folder, renderedFilesName) && stillHere != nullptr)
        services.log.log ("AppActions:: The rendered files library was not added");
}

} // namespace vexa
