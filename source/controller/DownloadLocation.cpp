/*
 * Keeps the store download folder in the settings and carries the store packs along when that
 * folder changes. Downloads enter through ensureDownloadLocation, which runs the action at once or
 * hands it to a dialog that runs it later, or drops it. A new folder arrives by one of two paths:
 * relocateDownloadFolder assumes the files have already moved and only rewrites pack roots, while
 * chooseFolderForVEXAContent can also move the files through moveDownloadedPacks. Both refuse a
 * folder inside a library before the setting is touched, and both read the old folder before
 * saving the new one. Dialogs are looked up at each use, so a closed editor yields null.
 */
#include "controller/DownloadLocation.h"

#include "controller/DownloadFolderDialogs.h"
#include "controller/LibraryDialogs.h"
#include "database/LocalDataService.h"
#include "platform/MainLog.h"
#include "state/FileSource.h"
#include "state/LibraryState.h"
#include "state/SettingsState.h"
#include "state/SourceStatus.h"

namespace vexa
{

DownloadLocation::DownloadLocation (Services s)
    : services (std::move (s))
{
}

juce::File DownloadLocation::getFolder() const
{
    const juce::String path = services.settings.contentDownloadPath.get();
    // An empty or relative setting becomes an empty File, because juce::File must only be built
    // from an absolute path. Callers treat that empty File as no folder set.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void DownloadLocation::setFolder (const juce::File& folder)
{
    services.settings.contentDownloadPath = folder.getFullPathName();
    services.settings.save();
}

void DownloadLocation::log (const juce::String& text)
{
    services.log.log (text);
}

// The question comes first because isDownloadFolderMissing answers false until the question has
// been accepted. The action may therefore run before this returns, later from a dialog, or not at
// all when the user cancels or no editor is open.
void DownloadLocation::ensureDownloadLocation (Action action)
{
    if (services.data.appMeta().get (askKey) != "1")
        askForDownloadLocation (std::move (action));
    else if (isDownloadFolderMissing())
        showMissingDownloadFolder (getFolder(), std::move (action));
    else if (action)
        action();
}

void DownloadLocation::askForDownloadLocation (Action action)
{
    auto* dialogs = services.folderDialogs ? services.folderDialogs() : nullptr;
    if (dialogs == nullptr)
    {
        log ("ProductActions:: no editor to ask for the download location; download dropped");
        return;
    }

    // Passing false keeps chooseFolderForVEXAContent from opening its own message box; the dialog
    // learns of a refusal from the returned true instead.
    dialogs->askForDownloadLocation (
        [this]
        { return chooseFolderForVEXAContent (false); },
        [this, action = std::move (action)] (bool ok)
        {
            // Cancel drops the download; the next one asks again.
            if (! ok)
                return;
            // The answer is stored before the action runs, so an action that comes back through
            // ensureDownloadLocation is not asked the question again.
            services.data.appMeta().set (askKey, "1");
            if (action)
                action();
        });
}

bool DownloadLocation::isDownloadFolderMissing() const
{
    if (services.data.appMeta().get (askKey) != "1")
        return false;

    // A file where the folder should be is as good as no folder: nothing can be written into it.
    return ! getFolder().isDirectory();
}

void DownloadLocation::showMissingDownloadFolder (const juce::File& folder, Action action)
{
    auto* dialogs = services.folderDialogs ? services.folderDialogs() : nullptr;
    if (dialogs == nullptr)
    {
        log ("ProductActions:: the download folder is missing and no editor is open: " + folder.getFullPathName());
        return;
    }

    const auto message = TRANS ("The Vexa content download folder is missing.:\n\n") + folder.getFullPathName()
                         + TRANS ("\n\nIgnore if it's in a location that will be available later, or choose Locate to find the correct location if it has moved.");

    dialogs->showMissingDownloadFolder (message,
                                        [this, action = std::move (action)]
                                        {
                                            // The result decides whether the dialog stays: 1 runs
                                            // the waiting action and closes it, 2 puts the refusal
                                            // in its text and keeps it open, and 0, a cancelled
                                            // chooser, keeps it open unchanged.
                                            switch (relocateDownloadFolder())
                                            {
                                                case 1:
                                                    if (action)
                                                        action();
                                                    return true;
                                                case 2:
                                                    // Looked up again rather than captured, since the
                                                    // editor that owned the dialogs may have closed
                                                    // while the folder chooser was up.
                                                    if (auto* d = services.folderDialogs())
                                                        d->setMissingDownloadFolderMessage (TRANS (insideLibraryText));
                                                    return false;
                                                default:
                                                    return false;
                                            }
                                        });
}

// True tells the caller that the folder is missing, not that a dialog appeared: without an editor
// the call only logs. The refresh is passed as the action, so it runs only after a successful
// Locate.
bool DownloadLocation::checkDownloadFolder()
{
    if (! isDownloadFolderMissing())
        return false;

    showMissingDownloadFolder (getFolder(), services.refreshAllInstances);
    return true;
}

// An empty File stands for both a cancelled chooser and no open editor, and callers treat the two
// alike as nothing chosen.
juce::File DownloadLocation::chooseFolder()
{
    log ("AppActions::chooseFolderForVEXAContent");
    auto* dialogs = services.libraryDialogs ? services.libraryDialogs() : nullptr;
    if (dialogs == nullptr)
        return {};

    const auto chosen = dialogs->chooseFolders ("Choose a folder", getFolder(), false);
    return chosen.isEmpty() ? juce::File() : chosen.getFirst();
}

// With old folder /a/store and new folder /b/store, the root /a/store/Drums becomes /b/store/Drums
// and /a/store itself becomes /b/store. The root /a/store2/Drums gives an empty string, since
// store2 merely starts with the same letters.
juce::String DownloadLocation::rebasedRoot (const juce::File& root, const juce::File& oldFolder, const juce::File& newFolder)
{
    if (root == oldFolder)
        return newFolder.getFullPathName();

    if (! root.isAChildOf (oldFolder))
        return {};

    return newFolder.getChildFile (root.getRelativePathFrom (oldFolder)).getFullPathName();
}

int DownloadLocation::relocateDownloadFolder()
{
    const auto chosen = chooseFolder();
    if (chosen == juce::File())
        return 0;

    if (isInsideLibrary (chosen))
        return 2;

    // Must be read before setFolder, because getFolder reads the setting and would then return the
    // new folder, leaving no root to match.
    const auto oldFolder = getFolder();
    setFolder (chosen);

    // Only store packs follow the folder: a local library kept there stays
    // with its files.
    for (auto& source : services.library.getSources())
    {
        if (! source->isStorePack())
            continue;

        const auto oldRoot = source->getRoot();
        const auto newRoot = rebasedRoot (oldRoot, oldFolder, chosen);
        if (newRoot.isEmpty())
            continue;

        // The database row and the source in memory must change together; the row is addressed by
        // the source's id and its old root, so oldRoot is taken before setPath.
        services.data.sources().setSourceBasePath (source->getId(), oldRoot.getFullPathName(), newRoot);
        source->setPath (juce::File (newRoot));
    }

    return 1;
}

bool DownloadLocation::isInsideLibrary (const juce::File& folder) const
{
    for (const auto& source : services.library.getSources())
    {
        const auto root = source->getRoot();
        // Every source counts, store packs included, so picking a downloaded pack's own folder is
        // refused as well. A parent of a library is accepted.
        if (folder == root || folder.isAChildOf (root) || folder.getFullPathName() == root.getFullPathName())
            return true;
    }
    return false;
}

bool DownloadLocation::chooseFolderForVEXAContent (bool showMessage)
{
    const auto chosen = chooseFolder();
    if (chosen == juce::File())
        return false;

    // Picking the current folder again is neither a change nor a refusal, so it ends here before
    // the library check and before any pack is looked at.
    if (chosen.getFullPathName() == services.settings.contentDownloadPath.get())
        return false;

    if (isInsideLibrary (chosen))
    {
        if (showMessage)
            if (auto* dialogs = services.libraryDialogs ? services.libraryDialogs() : nullptr)
                dialogs->show (TRANS ("Invalid download location"), TRANS (insideLibraryText),
                               LibraryDialogs::okFlag | LibraryDialogs::warningFlag, {}, [] (bool) {});
        return true;
    }

    const auto oldFolder = getFolder();
    setFolder (chosen);

    std::vector<SourcePtr> packs, others;
    juce::String packList;

    for (auto& source : services.library.getSources())
    {
        const auto root = source->getRoot();
        // Without a usable old folder no pack can be said to lie in it, so none is touched. Packs
        // kept outside the old folder also stay where they are.
        if (! source->isStorePack() || oldFolder == juce::File() || ! (root == oldFolder || root.isAChildOf (oldFolder)))
            continue;

        if (source->hasStatus (SourceStatus::HasContent))
        {
            packs.push_back (source);
            packList << source->getName() << "\n";
        }
        else
        {
            others.push_back (source);
        }
    }

    // With no downloaded pack there is nothing to ask about: the remaining packs are re-pointed
    // and the instances refreshed straight away.
    if (packs.empty())
    {
        moveDownloadedPacks ({}, others, false);
        if (services.refreshAllInstances)
            services.refreshAllInstances();
        return false;
    }

    auto* dialogs = services.libraryDialogs ? services.libraryDialogs() : nullptr;
    // chooseFolder needed these dialogs a moment ago, so null here means they went away since. The
    // packs then stay in place, as if the user had chosen Leave.
    if (dialogs == nullptr)
    {
        moveDownloadedPacks (packs, others, false);
        return false;
    }

    const auto body = TRANS ("The following purchases have been downloaded:\n{{packs}}\nWould you like to move them to the new destination?")
                          .replace ("{{packs}}", packList);
    // Leave also reaches moveDownloadedPacks, with ok false, so the packs without content still
    // follow the new folder. The lists are captured by value because the answer may come after
    // this method has returned.
    dialogs->showWithCancelText (TRANS ("Move Library"), body, LibraryDialogs::okFlag | LibraryDialogs::cancelFlag | LibraryDialogs::warningFlag,
                                 TRANS ("Move"), TRANS ("Leave"),
                                 [this, packs, others] (bool ok)
                                 { moveDownloadedPacks (packs, others, ok); });
    // Says only that the folder was accepted. The setting is already saved by now, whatever the
    // user answers about the move.
    return false;
}

void DownloadLocation::moveDownloadedPacks (const std::vector<SourcePtr>& packs, const std::vector<SourcePtr>& others, bool move)
{
    const auto target = getFolder();

    // Packs of which nothing is on disk yet are only re-pointed by the move.
    for (const auto& source : others)
    {
        // moveSource takes its target by non-const reference and may change it, so each source
        // gets a fresh copy and the next one still starts from the download folder.
        auto where = target;
        if (! services.moveSource (*source, where))
            log ("ProductActions:: could not re-point " + source->getName());
    }

    if (! move)
        return;

    // Packs and target are copied into the body, which may still be running on the job's thread
    // after this method returns; the shared pointers keep the sources alive until then.
    auto body = [this, packs, target] (std::function<bool (double)> progress)
    {
        const auto count = (double) packs.size();
        for (size_t n = 0; n < packs.size(); ++n)
        {
            // Progress is reported before each pack, so four packs give 0, 0.25, 0.5 and 0.75. A
            // false answer stops the job between packs: those already moved stay in the new
            // folder.
            if (! progress ((double) n / count))
                return;

            auto where = target;
            // The move deletes the old files only after a verified copy.
            if (! services.moveSource (*packs[n], where))
                log ("ProductActions:: could not move " + packs[n]->getName());
        }

        // The job's thread: the refresh runs on the message thread, unless
        // these actions went meanwhile.
        if (services.refreshAllInstances)
            juce::MessageManager::callAsync ([refresh = services.refreshAllInstances, alive = std::weak_ptr<bool> (alive)]
                                             {
                                                 if (! alive.expired())
                                                     refresh(); });
    };

    // Without a job runner the move runs on the calling thread, with a progress callback that
    // never cancels.
    if (services.runMoveJob)
        services.runMoveJob (body);
    else
        body ([] (double)
              { return true; });
}

} // namespace vexa
