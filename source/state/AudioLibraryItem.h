#pragma once

#include "state/PreviewsFolder.h"
#include "state/TagNode.h"
#include "state/DownloadStatus.h"
#include "state/FavouritesModel.h"
#include "state/SampleFile.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace vexa
{

// One sample as the library, the sample list and the store handle it. Always
// held through std::shared_ptr; read and changed on the message thread, but
// the last reference may be dropped on any thread. Its favourite flag is read
// from the favourites model; the list that shows the item tells it to repaint
// when the flag changes.
class AudioLibraryItem : public SampleFile
{
public:
    static constexpr int placeholderId = -1;
    static constexpr int defaultSampleRate = 44100;

    // The favourites model holds the item's favourite flag.
    AudioLibraryItem (FavouritesModel& favourites, int listId, const juce::String& name);
    AudioLibraryItem (FavouritesModel& favourites,
                      int listId,
                      const juce::String& name,
                      const juce::File& file,
                      int sourceId,
                      int64_t fileSize,
                      int64_t dateAdded,
                      const juce::String& downloadUrl,
                      const juce::String& previewUrl,
                      // Where its preview is named: a list making a page of
                      // items looks the folder up once, not for every row.
                      const juce::File& previewsFolder = getPreviewsFolderLocation());
    ~AudioLibraryItem() override;

    //==============================================================================
    int getListId() const noexcept { return listId; }
    uint64_t getHash() const noexcept { return hash; }

    DownloadStatus::Statuses getDownloadStatus() const noexcept { return downloadStatus; }
    void setDownloadStatus (DownloadStatus::Statuses status) noexcept { downloadStatus = status; }

    const juce::String& getName() const noexcept { return name; }
    const juce::String& getDownloadUrl() const noexcept { return downloadUrl; }
    const juce::String& getPreviewUrl() const noexcept { return previewUrl; }

    bool isRestoredFromState() const noexcept { return restoredFromState; }
    void setRestoredFromState (bool restored) noexcept { restoredFromState = restored; }

    bool isAwaitingPlayer() const noexcept { return awaitingPlayer; }
    void setAwaitingPlayer (bool awaiting) noexcept { awaitingPlayer = awaiting; }

    int getSampleRate() const noexcept { return sampleRate; }
    void setSampleRate (int rate) noexcept { sampleRate = rate; }

    bool arePropertiesApplied() const noexcept { return propertiesApplied; }

    // Progress of a running download; written by the download thread.
    uint64_t getBytesReceived() const noexcept { return bytesReceived.load(); }
    void setBytesReceived (uint64_t bytes) noexcept { bytesReceived.store (bytes); }
    uint64_t getTotalBytes() const noexcept { return totalBytes.load(); }
    void setTotalBytes (uint64_t bytes) noexcept { totalBytes.store (bytes); }

    bool hasDownloadFailed() const noexcept { return downloadFailed.load(); }
    void setDownloadFailed (bool failed) noexcept { downloadFailed.store (failed); }

    //==============================================================================
    void setAnalysis (int length, bool loop, double tempo, int key, uint64_t hash);
    void setSampleMeta (int length, bool loop, double tempo, int key,
                        bool useFilters,
                        double lowPassCutoff, double lowPassResonance, int lowPassSlope,
                        double highPassCutoff, double highPassResonance, int highPassSlope,
                        double fadeIn, double fadeOut, double gain,
                        uint64_t hash, double peakLevel);
    void setDownloaded();
    void setRowData (int listId,
                     const juce::String& name,
                     const juce::File& file,
                     int sourceId,
                     int64_t fileSize,
                     int64_t dateAdded,
                     const juce::String& downloadUrl,
                     const juce::String& previewUrl,
                     const juce::File& previewsFolder);

    //==============================================================================
    bool isAnalysed() const noexcept;
    bool isDownloaded() const noexcept { return downloadStatus == DownloadStatus::downloaded; }
    bool isDownloading() const noexcept { return downloadStatus == DownloadStatus::downloading; }
    bool isOnline() const noexcept { return downloadStatus == DownloadStatus::remote; }
    bool isLocal() const noexcept { return DownloadStatus::isOnDisk (downloadStatus); }

    bool isFavourite() const;

    // The hash of the file's full path in lower-case hexadecimal, "-", the name.
    juce::String getDownloadName() const;

    //==============================================================================
    // Changes the in-memory favourites only; storing them is the caller's job.
    void setFavourite (bool favourite);
    void toggleFavourite();

    const std::vector<TagNode::Ptr>& getTags() const noexcept { return tags; }
    void addTag (const TagNode::Ptr& tag, bool notify);
    // The file's tags as stored, in their order, in place of those held (an
    // item kept from an earlier read may hold tags changed since). False when
    // they were the same.
    bool setTags (std::vector<TagNode::Ptr> newTags);
    void removeTag (const TagNode::Ptr& tag);

    // Applies the stored file properties ("startPoint", "endPoint",
    // "endMarkerEnabled"; names compared ignoring case). A marker whose text
    // is not a finite number keeps its value and the entry is logged.
    void applyProperties (const std::map<juce::String, juce::String>& properties);

private:
    FavouritesModel& favourites;
    int listId;
    uint64_t hash = 0;
    DownloadStatus::Statuses downloadStatus = DownloadStatus::notSet;
    juce::String name;
    std::atomic<uint64_t> bytesReceived { 0 };
    std::atomic<uint64_t> totalBytes { 0 };
    std::atomic<bool> downloadFailed { false };
    bool restoredFromState = false;
    juce::String downloadUrl;
    juce::String previewUrl;
    bool awaitingPlayer = false;
    std::vector<TagNode::Ptr> tags;
    int sampleRate = defaultSampleRate;
    bool propertiesApplied = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioLibraryItem)
};

} // namespace vexa
