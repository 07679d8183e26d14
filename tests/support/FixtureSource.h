#pragma once

#include "database/LocalDataService.h"
#include "state/FileSourceInfo.h"
#include "state/LibraryState.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

namespace vexa::test
{

// Writes a short mono 16-bit sine WAV file, creating its folders.
inline bool writeWav (const juce::File& file, int numSamples = 4410, double sampleRate = 44100.0)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 1, 16, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();

    juce::AudioBuffer<float> buffer (1, numSamples);

    for (int i = 0; i < numSamples; ++i)
        buffer.setSample (0, i, 0.5f * std::sin ((float) i * 0.05f));

    return writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
}

// A library source on disk and in the database: a filesources row, a folders
// row for the root and for every folder made through it, and its entry in the
// process-wide LibraryState, removed again when the object goes.
class FixtureSource
{
public:
    FixtureSource (LocalDataService& serviceToUse, const juce::File& rootFolder, const juce::String& name = "Fixture")
        : service (serviceToUse), root (rootFolder)
    {
        root.createDirectory();

        auto writer = service.getDatabase();
        SQLite::Statement insert (writer.database(),
                                  "INSERT INTO filesources (name, path, status, file_count, tagged_count, analysed_count, `order`, product_id) "
                                  "VALUES (?, ?, 1, 0, 0, 0, 0, NULL)");
        insert.bind (1, name.toStdString());
        insert.bind (2, root.getFullPathName().toStdString());
        insert.exec();
        id = (int) writer.database().getLastInsertRowid();

        rootFolderId = addFolderRow (root, -1);
        source = library->addSource (id, root, rootFolderId, name, FileSourceInfo {}, false);
    }

    ~FixtureSource() { library->removeSource (id); }

    // Writes a WAV file below the root (relative path with "/"), adding a
    // folders row for each folder on the way that has none yet.
    juce::File addWav (const juce::String& relativePath, int numSamples = 4410)
    {
        const auto file = root.getChildFile (relativePath);
        writeWav (file, numSamples);
        addFolderRowsUpTo (file.getParentDirectory());
        return file;
    }

    int folderIdOf (const juce::File& folder)
    {
        auto writer = service.getDatabase();
        SQLite::Statement query (writer.database(), "SELECT id FROM folders WHERE path = ?");
        query.bind (1, folder.getFullPathName().toStdString());
        return query.executeStep() ? query.getColumn (0).getInt() : -1;
    }

    int getId() const noexcept { return id; }
    const juce::File& getRoot() const noexcept { return root; }
    const FileSource& get() const { return *source; }

private:
    int addFolderRow (const juce::File& folder, int parentId)
    {
        auto writer = service.getDatabase();
        SQLite::Statement insert (writer.database(),
                                  "INSERT INTO folders (path, source_id, last_modified, parent_id, child_count) VALUES (?, ?, '', ?, 0)");
        insert.bind (1, folder.getFullPathName().toStdString());
        insert.bind (2, id);

        if (parentId >= 0)
            insert.bind (3, parentId);
        else
            insert.bind (3);

        insert.exec();
        return (int) writer.database().getLastInsertRowid();
    }

    int addFolderRowsUpTo (const juce::File& folder)
    {
        if (folder == root)
            return rootFolderId;

        const auto existing = folderIdOf (folder);

        if (existing >= 0)
            return existing;

        const auto parentId = addFolderRowsUpTo (folder.getParentDirectory());
        return addFolderRow (folder, parentId);
    }

    LocalDataService& service;
    juce::File root;
    int id = -1;
    int rootFolderId = -1;
    juce::SharedResourcePointer<LibraryState> library;
    LibraryState::SourcePtr source;
};

} // namespace vexa::test
