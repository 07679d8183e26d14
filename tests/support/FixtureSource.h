#pragma once

#include "database/LocalDataService.h"
#include "state/FileSourceInfo.h"
#include "state/LibraryState.h"
#include "support/FixtureRows.h"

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
        FixtureRows rows (writer.database());
        id = rows.addSource (name, root);
        rootFolderId = rows.addFolder (root, id);
        source = library->addSource (id, root, rootFolderId, name, FileSourceInfo {}, false);
    }

    ~FixtureSource() { library->removeSource (id); }

    // Writes a WAV file below the root (relative path with "/"), adding a
    // folders row for each folder on the way that has none yet.
    juce::File addWav (const juce::String& relativePath, int numSamples = 4410)
    {
        const auto file = root.getChildFile (relativePath);
        writeWav (file, numSamples);

        auto writer = service.getDatabase();
        FixtureRows rows (writer.database());
        addFolderRowsUpTo (rows, file.getParentDirectory());
        return file;
    }

    int folderIdOf (const juce::File& folder)
    {
        auto writer = service.getDatabase();
        return FixtureRows (writer.database()).folderIdOf (folder);
    }

    int getId() const noexcept { return id; }
    const juce::File& getRoot() const noexcept { return root; }
    const FileSource& get() const { return *source; }

private:
    int addFolderRowsUpTo (FixtureRows& rows, const juce::File& folder)
    {
        if (folder == root)
            return rootFolderId;

        const auto existing = rows.folderIdOf (folder);

        if (existing >= 0)
            return existing;

        const auto parentId = addFolderRowsUpTo (rows, folder.getParentDirectory());
        return rows.addFolder (folder, id, parentId);
    }

    LocalDataService& service;
    juce::File root;
    int id = -1;
    int rootFolderId = -1;
    juce::SharedResourcePointer<LibraryState> library;
    LibraryState::SourcePtr source;
};

} // namespace vexa::test
