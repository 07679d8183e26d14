/*
 * Packs a snapshot of the database, the settings without the password, the keymap, a readme and a
 * restore script into one zip in the user's documents folder. write() runs the whole export: it
 * gathers generated files in a staging folder, checks that each entry can be read, builds the
 * archive in a temporary file and only then puts it in place. The helpers report a problem through
 * the Result, and fail() logs it and ends the export.
 */
#include "controller/DatabaseExport.h"

#include "database/DatabaseSnapshot.h"
#include "database/LocalDataService.h"
#include "platform/MainLog.h"
#include "state/DataFolder.h"
#include "state/SettingsState.h"

namespace vexa
{

namespace
{
// Indexed from 0, as juce::Time counts months: month 2 gives "Mar". The names are not translated,
// so the archive name is the same in every language.
const char* const monthNames[] { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

// Windows text: CR LF line ends.
juce::String windowsLines (const juce::StringArray& lines) { return lines.joinIntoString ("\r\n") + "\r\n"; }
} // namespace

DatabaseExport::DatabaseExport (LocalDataService& dataToUse, MainLog& logToUse) : data (dataToUse), log (logToUse) {}

// The name has no time of day, so a second export on the same day replaces the first.
juce::String DatabaseExport::archiveName (const juce::Time& date)
{
    return "Vexa Database and Settings Exported on " + juce::String (date.getDayOfMonth()) + " "
           + monthNames[juce::jlimit (0, 11, date.getMonth())] + " " + juce::String (date.getYear()) + ".zip";
}

juce::File DatabaseExport::archiveFile (const juce::Time& date)
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (archiveName (date));
}

juce::String DatabaseExport::readmeText()
{
    return windowsLines ({
        "Vexa Tonalith database and settings",
        "",
        "This archive holds a copy of your Vexa Tonalith sample database, your settings and your keyboard",
        "shortcuts.",
        "",
        "To restore them:",
        "1. Make sure no instance of Vexa Tonalith is running while the database and settings are restored:",
        "   close your DAW, or the stand-alone application, first.",
        "2. Unpack this archive into a folder.",
        "3. Double-click \"Windows restore.bat\" in that folder and follow the instructions on the screen.",
        "",
        "The restore overwrites the database and settings that are installed now.",
    });
}

juce::String DatabaseExport::restoreScriptText()
{
    const juce::String db = dataFolder::databaseFileName;
    const juce::String target = "%APPDATA%\\" + juce::String (dataFolder::folderName);

    // The first letter of the answer decides, in either case, so "yes" continues too. The old -shm
    // and -wal files must go before the copy, or SQLite could apply a leftover log to the restored
    // database. %~dp0 is the script's own folder and ends in a backslash, so file names follow it
    // directly. Settings and keymap are tested for first, because the export leaves them out when
    // they don't exist.
    return windowsLines ({
        "@echo off",
        "echo Are you sure you want to restore the database and other settings?",
        "echo Existing files will be overwritten.",
        "set answer=",
        "set /p answer=Enter Y to continue : ",
        "if /i not \"%answer:~0,1%\"==\"Y\" goto :eof",
        "if not exist \"" + target + "\" mkdir \"" + target + "\"",
        "del /q \"" + target + "\\" + db + "\" 2>nul",
        "del /q \"" + target + "\\" + db + "-shm\" 2>nul",
        "del /q \"" + target + "\\" + db + "-wal\" 2>nul",
        "copy /y \"%~dp0" + db + "\" \"" + target + "\\" + db + "\"",
        "if exist \"%~dp0settings.xml\" (",
        "  del /q \"" + target + "\\settings.xml\" 2>nul",
        "  copy /y \"%~dp0settings.xml\" \"" + target + "\\settings.xml\"",
        ")",
        "if exist \"%~dp0keymap.xml\" (",
        "  del /q \"" + target + "\\keymap.xml\" 2>nul",
        "  copy /y \"%~dp0keymap.xml\" \"" + target + "\\keymap.xml\"",
        ")",
        "echo Database and settings restored.",
        "echo Press any key to exit",
        "pause >nul",
    });
}

// Takes the result by value, so the archive path stays in what is returned and callers can pass
// their own result.problem as the text.
DatabaseExport::Result DatabaseExport::fail (Result result, const juce::String& problem)
{
    result.ok = false;
    result.problem = problem;
    log.log ("AppActions:: export failed: " + problem);
    return result;
}

bool DatabaseExport::writeTextFile (const juce::File& file, const juce::String& text, Result& result)
{
    juce::TemporaryFile temporary (file);

    // Written without a byte order mark, which would spoil the script's first command, and with
    // nullptr as line feed, so the CR LF ends stay as they are.
    if (temporary.getFile().replaceWithText (text, false, false, nullptr)
        && temporary.overwriteTargetFileWithTemporary())
        return true;

    result.problem = "Couldn't write " + file.getFullPathName();
    return false;
}

bool DatabaseExport::writeSettingsWithoutPassword (const juce::File& source, const juce::File& destination,
                                                   Result& result)
{
    auto xml = juce::parseXML (source);

    if (xml == nullptr)
    {
        result.problem = "Couldn't read " + source.getFullPathName();
        return false;
    }

    // Removed from the parsed copy only; the installed settings file keeps its password. The
    // attribute is looked for on the root element.
    xml->removeAttribute (SettingsState::passwordId.toString());

    if (! xml->writeTo (destination))
    {
        result.problem = "Couldn't write " + destination.getFullPathName();
        return false;
    }

    return true;
}

DatabaseExport::Result DatabaseExport::write (const juce::Time& now,
                                              const std::function<void (const juce::String&)>& status)
{
    Result result;
    result.archive = archiveFile (now);

    if (status != nullptr)
        status (statusText);

    log.log ("AppActions:: export database");

    // The entries are gathered in a folder of their own under the temporary folder.
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // Takes a numbered name if "export" exists already, so exports running side by side don't
    // share a folder.
    const auto staging = temp.getNonexistentChildFile ("export", "", false);

    if (! staging.createDirectory())
        return fail (result, "Couldn't create " + staging.getFullPathName());

    // Deletes the staging folder on every return from here on, failed or not. Being declared
    // before the builder and the streams, it is destroyed after them, when no file in the folder
    // is still open through them.
    struct Cleanup
    {
        juce::File folder;
        ~Cleanup() { folder.deleteRecursively(); }
    } cleanup { staging };

    const auto database = getDatabaseFile();
    const auto snapshot = staging.getChildFile (database.getFileName());
    juce::String problem;

    if (! DatabaseSnapshot::write (data, snapshot, problem))
        return fail (result, "Couldn't copy the database " + database.getFullPathName() + ": " + problem);

    const auto readme = staging.getChildFile (readmeName);
    const auto script = staging.getChildFile (restoreScriptName);

    // The || stops at the first failure, so result.problem describes the file that failed.
    if (! writeTextFile (readme, readmeText(), result) || ! writeTextFile (script, restoreScriptText(), result))
        return fail (result, result.problem);

    juce::Array<std::pair<juce::File, juce::String>> entries;
    entries.add ({ snapshot, snapshot.getFileName() });

    const auto folder = getDataFolder();
    const auto settings = folder.getChildFile (settingsName);

    if (settings.existsAsFile())
    {
        const auto cleaned = staging.getChildFile (settingsName);

        if (! writeSettingsWithoutPassword (settings, cleaned, result))
            return fail (result, result.problem);

        entries.add ({ cleaned, settingsName });
    }

    const auto keymap = folder.getChildFile (keymapName);

    // Added straight from the data folder: unlike the settings, nothing has to be taken out of it,
    // so it needs no staged copy.
    if (keymap.existsAsFile())
        entries.add ({ keymap, keymapName });

    entries.add ({ script, restoreScriptName });
    entries.add ({ readme, readmeName });

    juce::ZipFile::Builder builder;

    for (const auto& [file, name] : entries)
    {
        // Every entry must be readable before the archive is started.
        juce::FileInputStream in (file);

        if (! in.openedOk())
            return fail (result, "Couldn't read " + file.getFullPathName());

        // Level 0 stores the file uncompressed. The bare name puts every entry at the top of the
        // archive, where the restore script looks for its neighbours.
        builder.addFile (file, 0, name);
    }

    result.archive.getParentDirectory().createDirectory();
    // The new archive grows in a temporary file, so an earlier one of the same name stays intact
    // until this one is complete.
    juce::TemporaryFile temporary (result.archive);
    auto written = false;

    {
        // The block closes the stream before the file is moved into place, as Windows may refuse
        // to move an open file.
        juce::FileOutputStream out (temporary.getFile(), bufferSize);
        written = out.openedOk() && builder.writeToStream (out, nullptr);
        // Buffered bytes reach the disk only here, so a full disk may show up in the status only
        // after the flush.
        out.flush();
        written = written && out.getStatus().wasOk();
    }

    if (! written)
        return fail (result, "Couldn't write " + result.archive.getFullPathName());

    if (! temporary.overwriteTargetFileWithTemporary())
        return fail (result, "Couldn't replace " + result.archive.getFullPathName());

    result.ok = true;
    return result;
}

} // namespace vexa
