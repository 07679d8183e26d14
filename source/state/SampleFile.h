#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>

namespace vexa
{

// One sample with the edit settings kept per sample and its analysis values.
// Read and changed on the message thread; setters that change something
// visible send an asynchronous change message. The copy is a fixed snapshot
// for the preview engine and the drag renderer: it has no listeners.
class SampleFile : public juce::ChangeBroadcaster
{
public:
    static constexpr double defaultStartPoint = 0.0;
    static constexpr double defaultEndPoint = 1.0;
    static constexpr double defaultLowPassCutoff = 140.0;
    static constexpr double defaultLowPassResonance = 1.0;
    static constexpr double defaultHighPassCutoff = 0.0;
    static constexpr double defaultHighPassResonance = 1.0;
    static constexpr double defaultGain = 1.0;
    static constexpr double peakLevelNotMeasured = -1.0;

    static constexpr int noKey = 0;
    static constexpr int firstKey = 1;
    static constexpr int lastKey = 36;
    static constexpr int keysPerPitchClass = 3;

    // Names of keys 0 to 36: per pitch class C..B the plain, major and minor name.
    static const std::array<const char*, lastKey + 1> keyNames;

    // The tempo estimate makes the sample last this many beats, then folds the
    // result into (tempoFoldLow, tempoFoldHigh].
    static constexpr double estimatedBeatsPerSample = 4.0;
    static constexpr double tempoFoldHigh = 150.0;
    static constexpr double tempoFoldLow = 75.0;

    SampleFile() = default;
    SampleFile (const SampleFile& other);
    ~SampleFile() override = default;

    SampleFile& operator= (const SampleFile&) = delete;

    //==============================================================================
    const juce::File& getFile() const noexcept { return file; }
    void setFile (const juce::File& newFile) { file = newFile; }

    double getStartPoint() const noexcept { return startPoint; }
    void setStartPoint (double value);

    double getEndPoint() const noexcept { return endPoint; }
    void setEndPoint (double value);

    bool isEndMarkerEnabled() const noexcept { return endMarkerEnabled; }
    void setEndMarkerEnabled (bool enabled);

    bool isLoop() const noexcept { return loop; }
    void setLoop (bool isLoop);

    bool isBroken() const noexcept { return broken; }
    void setBroken (bool isBroken) noexcept { broken = isBroken; }

    int getLength() const noexcept { return length; }
    void setLength (int milliseconds);

    int64_t getFileSize() const noexcept { return fileSize; }
    void setFileSize (int64_t bytes);

    int64_t getDateAdded() const noexcept { return dateAdded; }
    void setDateAdded (int64_t millisecondsSince1970);

    double getTempo() const noexcept { return tempo; }
    void setTempo (double bpm);

    int getSampleId() const noexcept { return sampleId; }
    void setSampleId (int id) noexcept { sampleId = id; }

    int getSourceId() const noexcept { return sourceId; }
    void setSourceId (int id) noexcept { sourceId = id; }

    int getKey() const noexcept { return key; }
    void setKey (int keyNumber);

    int getUseFilters() const noexcept { return useFilters; }
    void setUseFilters (bool use);

    double getLowPassCutoff() const noexcept { return lowPassCutoff; }
    double getLowPassResonance() const noexcept { return lowPassResonance; }
    bool getLowPassSlope() const noexcept { return lowPassSlope; }
    void setLowPass (double cutoff, double resonance, int slope);

    double getHighPassCutoff() const noexcept { return highPassCutoff; }
    double getHighPassResonance() const noexcept { return highPassResonance; }
    bool getHighPassSlope() const noexcept { return highPassSlope; }
    void setHighPass (double cutoff, double resonance, int slope);

    double getGain() const noexcept { return gain; }
    void setGain (double newGain);

    double getFadeIn() const noexcept { return fadeIn; }
    double getFadeOut() const noexcept { return fadeOut; }
    void setFades (double fadeInTime, double fadeOutTime);

    double getPeakLevel() const noexcept { return peakLevel; }
    void setPeakLevel (double level) noexcept { peakLevel = level; }

    const juce::String& getPreviewName() const noexcept { return previewName; }
    const juce::File& getPreviewFile() const noexcept { return previewFile; }

    bool isPreviewQueued() const noexcept { return previewQueued; }
    void setPreviewQueued (bool queued) noexcept { previewQueued = queued; }

    bool isFileMissing() const noexcept { return fileMissing; }
    void setFileMissing (bool missing) noexcept { fileMissing = missing; }

    //==============================================================================
    // "-" outside 1..36, else the name from the key table.
    juce::String getKeyName() const;

    // 0 without a key, else 1 (C) to 12 (B).
    int getKeyPitchClass() const noexcept;

    double getLengthInBeats() const noexcept;

    // Sets the tempo at which the sample lasts four beats, folded into
    // (75, 150], without a change message. Nothing changes for a length of 0
    // or less. Returns the length.
    int estimateTempoFromLength();

    bool existsOnDisk() const;
    bool hasPreviewFile() const;

    // The preview's file name for a store preview link: the link's 32-bit
    // text hash in lower-case hexadecimal, then ".ogg".
    static juce::String previewNameFor (const juce::String& previewLink);

protected:
    void setPreview (const juce::String& name, const juce::File& previewFileToUse);

    // Field writes for the bulk setters of derived items, which send one
    // change message for the lot.
    void storeAnalysis (int newLength, bool newLoop, double newTempo, int newKey) noexcept;
    void storeSettings (bool newUseFilters,
                        double lpCutoff, double lpResonance, int lpSlope,
                        double hpCutoff, double hpResonance, int hpSlope,
                        double newFadeIn, double newFadeOut, double newGain) noexcept;
    void storeIdentity (const juce::File& newFile, int newSourceId, int64_t newFileSize, int64_t newDateAdded);
    void storeMarkers (double start, double end) noexcept { startPoint = start; endPoint = end; }
    void storeEndMarkerEnabled (bool enabled) noexcept { endMarkerEnabled = enabled; }

private:
    juce::File file;
    double startPoint = defaultStartPoint;
    double endPoint = defaultEndPoint;
    bool endMarkerEnabled = true;
    bool loop = false;
    bool broken = false;
    int length = 0;
    int64_t fileSize = 0;
    int64_t dateAdded = 0;
    double tempo = 0.0;
    int sampleId = -1;
    int sourceId = -1;
    int key = noKey;
    int useFilters = 0;
    double lowPassCutoff = defaultLowPassCutoff;
    double lowPassResonance = defaultLowPassResonance;
    bool lowPassSlope = false;
    double highPassCutoff = defaultHighPassCutoff;
    double highPassResonance = defaultHighPassResonance;
    bool highPassSlope = false;
    double gain = defaultGain;
    double fadeIn = 0.0;
    double fadeOut = 0.0;
    double peakLevel = peakLevelNotMeasured;
    juce::String previewName;
    juce::File previewFile;
    bool previewQueued = false;
    bool fileMissing = false;

    JUCE_LEAK_DETECTOR (SampleFile)
};

} // namespace vexa
