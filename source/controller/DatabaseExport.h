#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vexa
{

class LocalDataService;
class MainLog;

// Writes the sample database, the settings and the key map, with a README and
// a Windows restore script, into one zip archive in the user's documents
// folder. Every entry is stored uncompressed under its bare name. The archive
// appears only when every entry was written: a failure leaves no partial zip
// and an archive of the same name from before stays as it was. The exported
// settings never hold a remembered password. write() runs on a job thread.
class DatabaseExport
{
public:
    struct Result
    {
        bool ok = false;
        juce::File archive;
        juce::String problem;
    };

    DatabaseExport (LocalDataService& data, MainLog& log);

    // status, when given, is told of each step (for the modal's body).
    Result write (const juce::Time& now, const std::function<void (const juce::String&)>& status = {});

    // "Vexa Database and Settings Exported on 26 May 2020.zip"
    static juce::String archiveName (const juce::Time& date);
    static juce::File archiveFile (const juce::Time& date);

    static juce::String readmeText();
    static juce::String restoreScriptText();

    static constexpr const char* readmeName = "README.txt";
    static constexpr const char* restoreScriptName = "Windows restore.bat";
    static constexpr const char* settingsName = "settings.xml";
    static constexpr const char* keymapName = "keymap.xml";
    static constexpr const char* statusText = "Exporting database.";
    static constexpr int bufferSize = 16384;

private:
    bool writeTextFile (const juce::File& file, const juce::String& text, Result& result);
    bool writeSettingsWithoutPassword (const juce::File& source, const juce::File& destination, Result& result);
    Result fail (Result result, const juce::String& problem);

    LocalDataService& data;
    MainLog& log;
};

} // namespace vexa
