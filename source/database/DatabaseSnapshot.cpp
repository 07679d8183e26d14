/*
 * Clears the destination, then copies the database there through the writer's connection, held
 * until the copy is finished.
 */
#include "database/DatabaseSnapshot.h"

#include "database/LocalDataService.h"

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>

namespace vexa
{

bool DatabaseSnapshot::write (LocalDataService& data, const juce::File& destination, juce::String& problem)
{
    destination.deleteFile();

    try
    {
        auto writer = data.getDatabase();

        if (! writer.isConnected())
        {
            problem = "the database is not open";
            return false;
        }

        {
            // This scope closes the backup and then the copy before success is returned; after an
            // exception both are closed before the file is deleted.
            SQLite::Database copy (destination.getFullPathName().toStdString(),
                                   SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            SQLite::Backup backup (copy, writer.database());
            // -1 asks for all remaining pages in one step.
            backup.executeStep (-1);
        }

        return true;
    }
    catch (const std::exception& e)
    {
        problem = e.what();
    }

    destination.deleteFile();
    return false;
}

} // namespace vexa
