#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vexa
{

class AppActions;
class LibraryState;
class LocalDataService;
class LongRunningAction;
class MainLog;
class SampleListModel;
class TagDialogs;
class TagsModel;
class VexaModel;
struct TagManagementChoice;

// The library-wide tag work of one instance: the key scan (asked once after
// the keys came in, or on request) and the "Tag management" dialog that
// restores deleted factory or user tags, erases user tags and optionally
// retags every library. Message thread, except the key scan's body, which
// runs on its job's thread.
class TagMaintenanceActions
{
public:
    // Runs the retag-all job behind the overlay to its end, then refreshes the
    // tag counts (message thread). False when the controller went meanwhile.
    using RetagAll = std::function<bool()>;

    TagMaintenanceActions (AppActions& controller, VexaModel& model, SampleListModel& list, LocalDataService& data,
                           TagsModel& tags, LibraryState& library, MainLog& log,
                           RetagAll retagAll);
    ~TagMaintenanceActions();

    // Key scan
    void askKeyScan (bool force);
    // The job's body; any thread but the message thread.
    void scanLibraryForKeys (bool force, bool replaceExisting, LongRunningAction& job);

    // Tag management
    void showRestoreTagsPopup();
    void restoreFactoryTags (bool restoreFactory, bool restoreUser, bool rescan, bool deleteUser);

    static constexpr const char* askKeyScanKey = "ask_key_scan";
    static constexpr const char* keyScanTitle = "Scan library for keys?";
    static constexpr const char* keyScanBody =
        "Would you like to scan your library to determine keys of the samples?\n\nThis may take some time with large libraries.";
    static constexpr const char* replaceKeysText = "Replace existing key data";
    static constexpr const char* keyScanJobTitle = "Scanning for keys.";
    static constexpr const char* keyScanQuery = "SELECT files.id, name FROM `files` LEFT JOIN sample_meta ON files.id = sample_meta.id";
    static constexpr const char* withoutKeyRestriction = " WHERE sample_meta.key = 0;";
    static constexpr const char* tagManagementTitle = "Tag management";
    static constexpr int tagManagementWidth = 540;
    static constexpr int tagManagementHeight = 195;

private:
    void deleteAllUserTags();
    void keyScanFinished();

    AppActions& controller;
    VexaModel& model;
    SampleListModel& list;
    LocalDataService& data;
    TagsModel& tags;
    LibraryState& library;
    MainLog& log;
    RetagAll retagAll;
    bool keyScanQuestionOpen = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TagMaintenanceActions)
    JUCE_DECLARE_NON_COPYABLE (TagMaintenanceActions)
};

} // namespace vexa
