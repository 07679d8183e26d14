/*
 * Resets the whole process to a fresh database, or exports database and settings as a modal job.
 * The reset depends on its order: all users of the database let go, files are deleted, shared and
 * per-instance state is cleared, one new database is opened, and then each instance starts up
 * again. The export hands its work to a job thread and shows the outcome afterwards on the message
 * thread.
 */
#include "controller/MaintenanceActions.h"

#include "controller/AppActions.h"
#include "controller/AppActionsInstances.h"
#include "controller/DataFolderReset.h"
#include "controller/QuestionBox.h"
#include "controller/SharedLifecycle.h"
#include "database/LocalDataService.h"
#include "database/LocalSearchService.h"
#include "state/DataFolder.h"
#include "state/SettingsState.h"
#include "state/TagsModel.h"
#include "state/VexaModel.h"

namespace vexa
{

MaintenanceActions::MaintenanceActions (AppActions& c, SharedServices& s, SharedLifecycle& l, AppActionsInstances& i)
    : controller (c), services (s), lifecycle (l), instances (i)
{
}

void MaintenanceActions::askResetEverything()
{
    auto* questions = controller.getQuestionBox();

    if (questions == nullptr)
        return;

    Question question;
    question.title = TRANS (resetTitle);
    question.body = TRANS (resetBody);
    question.flags = Question::okCancelWarningFlags;
    question.width = width;
    question.minHeight = height;
    // The answer may arrive after the controller has gone, so the callback holds it weakly and
    // reaches these actions through it instead of capturing this.
    question.onClose = [weak = juce::WeakReference<AppActions> (&controller)] (bool ok) {
        if (auto* actions = weak.get())
            actions->getMaintenanceActions().resetEverything (ok);
    };
    questions->ask (question);
}

void MaintenanceActions::resetEverything (bool ok)
{
    if (! ok)
        return;

    auto& log = services.log.get();
    auto& data = services.dataService.get();
    log.log ("AppActions::resetEverything");

    // Every instance of the process lets go of the database first.
    instances.callOnAll ([] (AppActions* actions) {
        actions->stopAnalysis();
        actions->getSearchService().close();
    });

    // The shared analyser stops before the database closes, so that it does not work on a closed
    // one; its queues are emptied because their entries refer to the old library.
    lifecycle.analyser.stopAnalysis();
    data.close();
    lifecycle.analyser.clearQueues();

    // Files that could not be deleted are logged and the reset carries on.
    for (const auto& kept : DataFolderReset::deleteEverything())
        log.log ("AppActions:: Couldn't delete " + kept.getFullPathName());

    // The settings file is gone: every setting reads its default again.
    services.settings->getState().removeAllProperties (nullptr);
    // Cleared before the instances call loadData again below, since the data loaded earlier
    // belonged to the deleted database.
    lifecycle.dataLoaded = false;

    instances.callOnAll ([] (AppActions* actions) { actions->getModel().resetEverything(); });

    // Opened here, once, so that no instance waits for another to do it.
    if (! data.open (getDatabaseFile(), true))
        log.log ("AppActions:: The fresh database could not be created");

    // An instance whose startup reports failure skips loading, and the others still get their
    // turn.
    instances.callOnAll ([] (AppActions* actions) {
        if (actions->startup())
            actions->loadData();
    });

    services.tags->sendTreeStructureChanged();
}

//==============================================================================
void MaintenanceActions::exportDatabase()
{
    controller.stopAnalysis();

    DatabaseExport exporter (services.dataService.get(), services.log.get());
    const auto now = juce::Time::getCurrentTime();
    DatabaseExport::Result result;

    // The job writes into exporter and result by reference. The action is declared after both, so
    // it is destroyed first and its destructor stops the thread while they still exist.
    LongRunningAction action (
        [&exporter, &result, now] (LongRunningAction& job) {
            result = exporter.write (now, [&job] (const juce::String& status) { job.setStatusMessage (status); });
        },
        &controller, TRANS (exportTitle), false, false);
    action.keepModalAfterRun();

    // When the controller went away during the job, neither it nor this object may be touched, so
    // the result is dropped.
    if (controller.runJob (action) == AppActions::JobEnd::controllerGone)
        return;

    showExportResult (result);
}

// Without an open editor there is no overlay and the outcome is not shown.
void MaintenanceActions::showExportResult (const DatabaseExport::Result& result)
{
    auto* modals = controller.getModals();

    if (modals == nullptr)
        return;

    if (result.ok)
    {
        const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        // The folder is filled in after translation, so a translated text must keep the
        // {{HOMEFOLDER}} placeholder unchanged.
        modals->show (TRANS (exportedTitle),
                      TRANS (exportedBody).replace ("{{HOMEFOLDER}}", documents.getFullPathName()), okFlag, true, {},
                      {}, width, height);
    }
    else
    {
        modals->show (TRANS (exportFailedTitle), TRANS (exportFailedBody) + result.problem, okFlag, true, {}, {},
                      width, height);
    }
}

} // namespace vexa
