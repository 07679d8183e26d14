/*
 * Asks the software site for its latest and stable versions, compares them with the running build
 * and passes on the outcome. checkForUpdates hands the request to the thread member, whose answer
 * comes back through onCheckResult; that stores latest and stable before compareVersions and
 * getVersionToOffer read them. interactiveRunning decides where the answer goes: to the layout's
 * flag or to a dialog. An interactive request made during a background check is remembered in
 * interactiveWanted and started once that check has answered.
 */
#include "controller/Updater.h"

#include "controller/EditorServices.h"
#include "controller/EditorWindows.h"
#include "controller/OnlineServices.h"
#include "controller/UpdateOffer.h"
#include "online/AppAnalytics.h"
#include "online/OnlineSettings.h"
#include "platform/MainLog.h"
#include "state/LayoutState.h"
#include "state/SettingsState.h"

namespace vexa
{

// The callback captures this, so the thread must not outlive the other members. It is declared
// last in the class and is therefore built last and destroyed first.
Updater::Updater (Services servicesToUse)
    : services (std::move (servicesToUse)),
      thread ([this] (UpdateCheckThread::Result result)
              { onCheckResult (std::move (result)); })
{
    current.parse (currentVersionText);
    // Looked up once, so a marker file added later has no effect on this instance. An unset data
    // folder counts as no marker.
    alwaysReady = services.dataFolder != juce::File() && services.dataFolder.getChildFile (alwaysReadyMarker).existsAsFile();
}

Updater::~Updater()
{
    thread.cancelRequests();
}

juce::String Updater::versionDocumentAddress()
{
    return OnlineSettings::get (OnlineSettings::Key::softwareSite) + "/tonalith/vexa.version";
}

juce::String Updater::releaseNotesAddress (const juce::String& versionText)
{
    // Escaped as a parameter value, so a character such as & in the version text becomes %26 and
    // cannot start a new parameter.
    return allReleaseNotesAddress() + "?version=" + juce::URL::addEscapeChars (versionText, true) + "&format=txt";
}

juce::String Updater::allReleaseNotesAddress()
{
    return OnlineSettings::get (OnlineSettings::Key::softwareSite) + "/tonalith/releasenotes.php";
}

juce::String Updater::downloadAddress (const juce::String& versionText)
{
    return OnlineSettings::get (OnlineSettings::Key::softwareSite) + "/tonalith/download.php?platform=win&version="
           + juce::URL::addEscapeChars (versionText, true);
}

// With current code 20, a stable code of 10 gives latest, while a stable code of 25 gives stable.
// Static, so the release notes callback can use it without touching the Updater.
AppVersion Updater::offerOf (const AppVersion& currentVersion, const AppVersion& latestVersion,
                             const AppVersion& stableVersion)
{
    return stableVersion.code < currentVersion.code ? latestVersion : stableVersion;
}

AppVersion Updater::getVersionToOffer() const
{
    return offerOf (current, latest, stable);
}

void Updater::checkForUpdates (bool interactive)
{
    if (thread.isChecking())
    {
        // The running check was started in the background: ask again after it.
        interactiveWanted = interactiveWanted || (interactive && ! interactiveRunning);
        return;
    }

    // Set before the start, because onCheckResult reads it to decide who gets the answer. The
    // notes callback stays empty for a background check, which shows no dialog.
    interactiveRunning = interactive;
    UpdateCheckThread::NotesAddress notes;
    if (interactive)
        notes = [currentVersion = current] (const AppVersion& latestVersion, const AppVersion& stableVersion)
        {
            // Works on the copied current version and the two arguments alone, so it shares no
            // state with the message thread. An empty version text gives an empty address.
            const auto offer = offerOf (currentVersion, latestVersion, stableVersion);
            return offer.text.isNotEmpty() ? releaseNotesAddress (offer.text) : juce::String();
        };

    thread.start (versionDocumentAddress(), std::move (notes), checkBoundMs);
}

bool Updater::compareVersions()
{
    // The marker wins over the version comparison, so an interactive check shows the update dialog
    // even when the site gave no answer.
    if (alwaysReady)
        return true;

    auto& log = services.log;
    log.log ("Updater:: compare versions ");
    log.log ("Updater:: Current version is " + current.toString());
    log.log ("Updater:: Latest version is " + latest.toString());
    log.log ("Updater:: Stable version is " + stable.toString());

    if (betaBuild)
    {
        if (stable.code < current.code)
        {
            const auto newer = latest.code == current.code && current.betaNumber < latest.betaNumber;
            if (newer)
                log.log ("Updater:: new beta version available !");
            return newer;
        }

        log.log ("Updater:: stable version available to replace beta!");
        return true;
    }

    // Strictly lower: an equal code is no update.
    if (current.code < latest.code)
    {
        log.log ("Updater:: Update is available!");
        return true;
    }
    return false;
}

void Updater::onCheckResult (UpdateCheckThread::Result result)
{
    latest = result.latest;
    stable = result.stable;
    // Cleared before anything else, because the follow-up check below sets it again; clearing it
    // afterwards would turn that check into a background one.
    const auto wasInteractive = std::exchange (interactiveRunning, false);

    if (! wasInteractive)
    {
        setUpdateAvailable (compareVersions());
        // The request is taken and cleared in one step, so it leads to one further check. That
        // check starts only if the thread no longer reports one as running at this point.
        if (std::exchange (interactiveWanted, false))
            checkForUpdates (true);
        return;
    }

    // The release notes were fetched for the version offerOf picked, the same choice
    // showUpdateAvailable makes from the stored versions. The text is translated before [version]
    // is replaced, so the translation key stays the same for every version.
    if (compareVersions())
        showUpdateAvailable (result.releaseNotes);
    else if (result.answered)
        showMessage (upToDateTitle, TRANS (upToDateBody).replace ("[version]", currentVersionText));
    else
        showMessage (unreachableTitle, TRANS (unreachableBody));
}

void Updater::setUpdateAvailable (bool available)
{
    // Written only when it changes: a write of the flag as it was still tells
    // every view of the layout that something changed.
    if (auto* layout = services.layout != nullptr ? services.layout() : nullptr; layout != nullptr
                                                                                 && layout->updateAvailable.get() != available)
        layout->updateAvailable = available;
}

// The title is translated here, but the body must arrive translated and filled in. Without an open
// editor the message is dropped.
void Updater::showMessage (const juce::String& title, const juce::String& body)
{
    auto* editor = services.editor != nullptr ? services.editor() : nullptr;
    if (editor == nullptr || editor->modals == nullptr)
        return;
    constexpr int okOnly = 0x1;
    editor->modals->show (TRANS (title), body, okOnly, true, {}, {}, boxWidth, boxHeight);
}

void Updater::showUpdateAvailable (const juce::String& releaseNotes)
{
    auto* editor = services.editor != nullptr ? services.editor() : nullptr;
    if (editor == nullptr || editor->windows == nullptr)
        return;

    const auto version = getVersionToOffer().text;
    // The callbacks in the offer capture this and must not be called after the Updater is gone.
    // They ask for the editor again on each call, since the one open now may have closed by then.
    UpdateOffer offer;
    offer.versionText = version;
    offer.releaseNotes = releaseNotes;
    offer.allReleaseNotesAddress = allReleaseNotesAddress();
    offer.downloadAddress = downloadAddress (version);
    offer.isAutoCheckOn = [this]
    { return services.settings.autoCheckForUpdates.get(); };
    offer.toggleAutoCheck = [this]
    {
        services.settings.autoCheckForUpdates = ! services.settings.autoCheckForUpdates.get();
        services.settings.save();
    };
    offer.downloadOpened = [this]
    {
        // Lowers the flag as soon as the download is opened; a later background check raises it
        // again if the running version is still older.
        setUpdateAvailable (false);
        if (auto* lent = services.editor != nullptr ? services.editor() : nullptr; lent != nullptr && lent->modals != nullptr)
            lent->modals->hide();
        if (services.online != nullptr)
            services.online->logEvent (AppAnalytics::upgradeDownloadedEvent, juce::var());
    };
    offer.cancel = [this]
    {
        if (auto* lent = services.editor != nullptr ? services.editor() : nullptr; lent != nullptr && lent->modals != nullptr)
            lent->modals->hide();
    };

    auto content = editor->windows->createUpdateContent (std::move (offer));
    if (content == nullptr)
        return;

    // The window gets a reference and promptContent keeps the ownership. The previous content is
    // released only after the new one has been handed over, so it is not deleted while it may
    // still be on show.
    editor->windows->showComponent (TRANS (promptTitle), *content, 0, boxWidth, boxHeight);
    promptContent = std::move (content);
}

} // namespace vexa
