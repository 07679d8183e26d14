#pragma once

#include "controller/DatabaseExport.h"

#include <juce_core/juce_core.h>

namespace vexa
{

class AppActions;
class AppActionsInstances;
struct SharedLifecycle;
struct SharedServices;

// The two maintenance operations of the database settings page: Reset
// Everything, which throws the data folder away (and a database it redirects
// to) and brings every instance of the process up again on a fresh one, all
// on the message thread and without waiting for anything; and the export of
// the database and settings into a zip in the documents folder, run as a
// modal job. Message thread.
class MaintenanceActions
{
public:
    MaintenanceActions (AppActions& controller, SharedServices& services, SharedLifecycle& lifecycle,
                        AppActionsInstances& instances);

    void askResetEverything();
    void resetEverything (bool ok);

    void exportDatabase();
    void showExportResult (const DatabaseExport::Result& result);

    static constexpr const char* resetTitle = "Reset Everything.";
    static constexpr const char* resetBody = "This will delete all library location references, reset all settings "
                                             "and delete all custom tags.\n\nThis cannot be undone. Are you sure?";
    static constexpr const char* exportTitle = "Please Wait";
    static constexpr const char* exportedTitle = "Database and Settings exported";
    static constexpr const char* exportedBody =
        "ZIP file created at {{HOMEFOLDER}}\n\nPlease read the README.txt included within for instructions on how "
        "to restore the database and settings.";
    static constexpr const char* exportFailedTitle = "Export failed";
    static constexpr const char* exportFailedBody = "The database and settings could not be exported.\n\n";
    static constexpr int okFlag = 0x1;
    static constexpr int width = 540;
    static constexpr int height = 195;

private:
    AppActions& controller;
    SharedServices& services;
    SharedLifecycle& lifecycle;
    AppActionsInstances& instances;
};

} // namespace vexa
