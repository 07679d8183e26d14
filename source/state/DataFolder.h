#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vexa
{

// The per-user data folder ("Vexa" in the user's application-data folder),
// created on first need. Returns an empty path when it can't be created,
// after reporting it. Any thread; nothing is cached.
juce::File getDataFolder();

// The database file: the data folder's "vexa.db3", or the same name in the
// folder named by "config/userDbLocation" when that folder exists. Any thread.
juce::File getDatabaseFile();

// Where a data folder that can't be created is reported. Without a reporter
// (no editor open yet) the failure goes to the main log only.
using DataFolderFailureReporter = std::function<void (const juce::String& title, const juce::String& message)>;
void setDataFolderFailureReporter (DataFolderFailureReporter reporter);

namespace dataFolder
{
    static constexpr const char* folderName = "Vexa";
    static constexpr const char* databaseFileName = "vexa.db3";
    static constexpr const char* userDbLocationMarker = "config/userDbLocation";
    static constexpr const char* failureTitle = "Error creating folder";
    static constexpr const char* failureMessage = "The data folder couldn't be created, please contact ";
}

} // namespace vexa
