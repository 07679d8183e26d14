/*
 * Finds or counts folders and audio files, through a whole tree or in a single folder. The tree
 * functions pass walkTree one callable for folders and one for files; its Walker lists a folder
 * through listFolder, then descends into the subfolders that collected. False from a callable
 * travels back up through the recursion and becomes the function's result, so false means stopped,
 * while a folder that can't be read still gives true. What was gathered before a stop stays in the
 * caller's container.
 */
#include "indexing/LibraryWalk.h"

#include "platform/DirectoryEntries.h"
#include "platform/FileIdentity.h"

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vexa
{

namespace
{
    using Kind = DirectoryEntries::Kind;

    // Lists one folder: its files go to the callable as they come, its folders are returned.
    template <typename OnFile>
    bool listFolder (const std::string& path, MainLog* log, std::vector<std::string>& folders, OnFile&& onFile)
    {
        // Tracks only whether the callable asked to stop, apart from whether the folder could be
        // listed.
        auto carryOn = true;
        const auto listed = DirectoryEntries::read (path, [&] (const char* name, Kind kind)
        {
            if (kind == Kind::folder)
                folders.push_back (DirectoryEntries::join (path, name));
            else if (kind == Kind::file && ! onFile (path, name))
                carryOn = false;

            return carryOn;
        });

        if (! listed && log != nullptr)
            log->log ("LibraryWalk:: Skipping a folder that can't be read: " + juce::String::fromUTF8 (path.c_str()));

        return carryOn;
    }

    // Depth first over every folder below the root. Each folder is entered once,
    // so links that lead back up the tree end there. The estimate splits the
    // progress evenly between the folders of each level.
    template <typename OnFolder, typename OnFile>
    struct Walker
    {
        MainLog& log;
        OnFolder& onFolder;
        OnFile& onFile;
        std::set<FileIdentity> entered;
        float progress = 0.0f;

        // False for a folder already entered and also for one whose identity can't be had; the
        // walk passes over both without a log line.
        bool enter (const std::string& path)
        {
            const auto identity = FileIdentity::of (juce::File (juce::String::fromUTF8 (path.c_str())));
            return identity.has_value() && entered.insert (*identity).second;
        }

        bool walk (const std::string& path, float start, float span)
        {
            std::vector<std::string> folders;

            // The whole folder is listed before any descent, so its files arrive in one go and the
            // number of subfolders is known for the estimate.
            if (! listFolder (path, &log, folders, [this] (const std::string& folder, const char* name) { return onFile (folder, name, progress); }))
                return false;

            const auto count = (float) folders.size();

            for (size_t i = 0; i < folders.size(); ++i)
            {
                if (! enter (folders[i]))
                    continue;

                // With four folders below the root, the third starts at 0.5 with a span of 0.25;
                // the second of two folders inside it starts at 0.5 + 0.25 * 1 / 2 = 0.625. An
                // empty list never reaches the division.
                progress = start + span * (float) i / count;

                if (! onFolder (folders[i], progress) || ! walk (folders[i], progress, span / count))
                    return false;
            }

            // Closes the gap left by subfolders that were passed over, or by a folder with none.
            progress = start + span;
            return true;
        }
    };

    template <typename OnFolder, typename OnFile>
    bool walkTree (const juce::File& root, MainLog& log, OnFolder onFolder, OnFile onFile)
    {
        Walker<OnFolder, OnFile> walker { log, onFolder, onFile, {} };
        const auto path = std::string (root.getFullPathName().toRawUTF8());

        // A root without an identity ends the walk as complete, with no callable called.
        if (! walker.enter (path))
            return true;

        return walker.walk (path, 0.0f, 1.0f);
    }

    juce::File fileOf (const std::string& folder, const char* name)
    {
        return juce::File (juce::String::fromUTF8 (DirectoryEntries::join (folder, name).c_str()));
    }

    bool namedLikeAudio (const char* name)
    {
        // Only the part from the last dot counts, in any case: "take.1.WAV" matches,
        // "take.wav.bak" doesn't.
        const auto* dot = std::strrchr (name, '.');

        if (dot == nullptr)
            return false;

        for (auto* extension : { ".wav", ".aif", ".aiff", ".ogg", ".flac", ".mp3" })
            if (juce::CharPointer_UTF8 (dot).compareIgnoreCase (juce::CharPointer_UTF8 (extension)) == 0)
                return true;

        return false;
    }

    bool isResourceFork (const char* name)
    {
        return name[0] == '.' && name[1] == '_';
    }
}

// The root itself is not in the list, since the walk reports only folders below it. A folder is
// added before the step runs, so the one at which the step stops the walk is included.
bool LibraryWalk::findFolders (const juce::File& root, juce::Array<juce::File>& folders, MainLog& log, const Step& afterEach)
{
    return walkTree (root, log,
                     [&] (const std::string& folder, float progress)
                     {
                         folders.add (juce::File (juce::String::fromUTF8 (folder.c_str())));
                         return ! afterEach || afterEach (progress);
                     },
                     [] (const std::string&, const char*, float) { return true; });
}

bool LibraryWalk::findAudioFiles (const juce::File& root, juce::Array<juce::File>& files, MainLog& log, const Step& beforeEach)
{
    return walkTree (root, log,
                     [] (const std::string&, float) { return true; },
                     [&] (const std::string& folder, const char* name, float progress)
                     {
                         // Runs for every file entry, audio or not, so a stop request is noticed
                         // even in folders without audio.
                         if (beforeEach && ! beforeEach (progress))
                             return false;

                         if (namedLikeAudio (name) && ! isResourceFork (name))
                             files.add (fileOf (folder, name));

                         return true;
                     });
}

bool LibraryWalk::countAudioEntriesBelow (const juce::File& root, std::map<juce::String, int>& counts, MainLog& log, const Step& afterEach)
{
    auto& rootCount = counts[root.getFullPathName()];
    std::string current;
    // Points at the count of the folder being listed, saving a map lookup per file. Adding further
    // folders to a std::map doesn't move existing entries, so the pointer stays valid.
    int* currentCount = &rootCount;

    return walkTree (root, log,
                     [&] (const std::string& folder, float progress)
                     {
                         // Gives a folder without audio its entry too, with a count of zero.
                         counts[juce::String::fromUTF8 (folder.c_str())] = 0;
                         return ! afterEach || afterEach (progress);
                     },
                     [&] (const std::string& folder, const char* name, float)
                     {
                         if (folder != current)
                         {
                             current = folder;
                             currentCount = &counts[juce::String::fromUTF8 (folder.c_str())];
                         }

                         // Names starting with "._" are counted here, while findAudioFiles leaves
                         // them out, so the two totals can differ.
                         if (namedLikeAudio (name))
                             ++*currentCount;

                         return true;
                     });
}

// Looks at the folder's own files only; the subfolder names are collected and dropped. With no log
// passed, a folder that can't be read gives true and adds nothing.
bool LibraryWalk::listAudioFiles (const juce::File& folder, juce::Array<juce::File>& files, const std::function<bool()>& shouldStop)
{
    std::vector<std::string> ignored;
    return listFolder (std::string (folder.getFullPathName().toRawUTF8()), nullptr, ignored, [&] (const std::string& path, const char* name)
    {
        if (shouldStop && shouldStop())
            return false;

        if (namedLikeAudio (name) && ! isResourceFork (name))
            files.add (fileOf (path, name));

        return true;
    });
}

// Counts by the same name test as countAudioEntriesBelow, "._" names included, so the numbers for
// one folder are comparable. A folder that can't be read isn't told apart from an empty one.
int LibraryWalk::countAudioEntries (const juce::File& folder)
{
    int count = 0;
    std::vector<std::string> ignored;
    listFolder (std::string (folder.getFullPathName().toRawUTF8()), nullptr, ignored, [&] (const std::string&, const char* name)
    {
        if (namedLikeAudio (name))
            ++count;

        return true;
    });
    return count;
}

} // namespace vexa
