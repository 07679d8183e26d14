/*
 * The constructor finds a free name and copies the group there; the destructor deletes it. An
 * empty path marks failure throughout: getFile shows it to the caller, and the destructor then
 * deletes nothing.
 */
#include "database/DatabaseCopy.h"

#include "database/DatabaseIntegrityCheck.h"

namespace vexa
{

namespace
{
    // Includes the log's index, which is never copied but may appear once the copy is opened.
    const char* const groupSuffixes[] { "", DatabaseIntegrityCheck::walSuffix, DatabaseIntegrityCheck::shmSuffix,
                                        DatabaseIntegrityCheck::journalSuffix };

    juce::File sibling (const juce::File& file, const char* suffix)
    {
        return juce::File (file.getFullPathName() + suffix);
    }

    bool groupIsFree (const juce::File& file)
    {
        // A link to nothing doesn't count as existing, so links are tested separately.
        for (const auto* suffix : groupSuffixes)
            if (sibling (file, suffix).exists() || sibling (file, suffix).isSymbolicLink())
                return false;

        return true;
    }
}

DatabaseCopy::DatabaseCopy (const juce::File& databaseFile)
{
    const auto folder = databaseFile.getParentDirectory();
    juce::File candidate;

    // Tries "vexa reading copy.db3", then "vexa reading copy 2.db3" and so on up to 99, stopping
    // at the first free group.
    for (int n = 1; n < 100 && candidate == juce::File(); ++n)
        if (const auto f = folder.getChildFile (juce::String (nameRoot) + (n > 1 ? " " + juce::String (n) : juce::String()) + ".db3"); groupIsFree (f))
            candidate = f;

    if (candidate == juce::File())
        return;

    copy = candidate;

    for (const auto* suffix : { "", DatabaseIntegrityCheck::walSuffix, DatabaseIntegrityCheck::journalSuffix })
    {
        const auto from = sibling (databaseFile, suffix);

        if (from.existsAsFile() && ! from.isSymbolicLink() && ! from.copyFileTo (sibling (copy, suffix)))
        {
            // A main file without its log or journal could read as a different state, so one
            // failed copy discards them all.
            for (const auto* made : groupSuffixes)
                sibling (copy, made).deleteFile();

            copy = juce::File();
            return;
        }
    }
}

DatabaseCopy::~DatabaseCopy()
{
    if (copy != juce::File())
        for (const auto* suffix : groupSuffixes)
            sibling (copy, suffix).deleteFile();
}

} // namespace vexa
