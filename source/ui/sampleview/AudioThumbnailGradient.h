#pragma once

#include "ui/kit/Palette.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>
#include <vector>

namespace vexa
{

// The waveform thumbnail of the selected-sample view: reads a file on the
// cache's "thumb cache" thread into per-channel min/max pairs (one per 512
// samples, the first 300 seconds only) and draws them coloured along the
// file by a three-stop gradient between the markers, grey outside them and
// blended towards grey over the fades. The drawing is kept as an image at
// the display's physical pixel width and redrawn only when an input changes.
// Drawing and queries on the message thread; the cache thread fills the data
// under the thumbnail's lock.
class AudioThumbnailGradient : public juce::AudioThumbnailBase
{
public:
    // samplesPerPoint is ignored: the resolution is fixed.
    AudioThumbnailGradient (int samplesPerPoint, juce::AudioFormatManager& formatManager, juce::AudioThumbnailCache& cache);
    ~AudioThumbnailGradient() override;

    void clear() override;
    bool setSource (juce::InputSource* newSource) override;
    void setReader (juce::AudioFormatReader* newReader, juce::int64 hashCode) override;
    bool loadFrom (juce::InputStream& input) override;
    void saveTo (juce::OutputStream& output) const override;
    int getNumChannels() const noexcept override;
    double getTotalLength() const noexcept override;
    void drawChannel (juce::Graphics&, const juce::Rectangle<int>& area, double startTime, double endTime, int channel,
                      float verticalZoom) override;
    void drawChannels (juce::Graphics&, const juce::Rectangle<int>& area, double startTime, double endTime,
                       float verticalZoom) override;
    bool isFullyLoaded() const noexcept override;
    juce::int64 getNumSamplesFinished() const noexcept override;
    float getApproximatePeak() const override;
    void getApproximateMinMax (double startTime, double endTime, int channel, float& minValue, float& maxValue) const noexcept override;
    juce::int64 getHashCode() const override;

    void reset (int numChannels, double sampleRate, juce::int64 totalSamplesInSource) override;
    void addBlock (juce::int64 sampleNumberInSource, const juce::AudioBuffer<float>& newData, int startOffsetInBuffer,
                   int numSamples) override;

    // Set by the owner before each drawing; fractions of the file.
    void setMarkersAndFades (double start, double end, float fadeInLength, float fadeOutLength) noexcept;

    // The colour of a column at this file position for the given markers and fades.
    static juce::Colour columnColour (double position, double start, double end, double fadeInLength, double fadeOutLength);

    // How many times the cached image was drawn anew (tests and benchmarks).
    int getImageRedrawCount() const noexcept { return imageRedraws; }

    static constexpr int samplesPerPoint = 512;
    static constexpr double maxSeconds = 300.0;
    static constexpr int pointsPerBlock = 256;
    static constexpr int readerKeepMs = 3000;
    static constexpr int idleSliceMs = 200;
    static constexpr juce::uint32 startColour = Palette::pink, middleColour = Palette::purple, endColour = Palette::accent;
    static constexpr juce::uint32 outsideColour = Palette::dimGrey;

    struct MinMax
    {
        juce::int8 minValue = 0, maxValue = 0;
        bool isNonEmpty() const noexcept { return maxValue > minValue; }
        static MinMax fromLevels (float low, float high) noexcept;
    };

private:
    class LevelDataSource;
    struct Window;
    struct ChannelData
    {
        std::vector<MinMax> points;
        mutable int peak = -1;
    };

    void install (std::unique_ptr<LevelDataSource> newSource);
    void storeLevels (const std::vector<std::vector<MinMax>>& levels, int firstPoint, juce::int64 endSample);
    bool refillWindow (int columns, double startTime, double endTime);

    juce::AudioFormatManager& formatManager;
    juce::AudioThumbnailCache& cache;
    std::unique_ptr<LevelDataSource> source;
    std::unique_ptr<Window> window;
    std::vector<ChannelData> channels;
    juce::int64 totalSamples = 0, numSamplesFinished = 0;
    int numChannels = 0;
    double sampleRate = 0.0;
    juce::CriticalSection lock;

    double markerStart = 0.0, markerEnd = 1.0;
    float fadeIn = 0.0f, fadeOut = 0.0f;

    juce::Image cachedImage;
    juce::Rectangle<int> cachedArea { -1, -1, -1, -1 };
    float cachedScale = 1.0f, cachedFadeIn = -1.0f, cachedFadeOut = -1.0f, cachedMarkerStart = -1.0f, cachedMarkerEnd = -1.0f;
    double cachedStartTime = -1.0, cachedEndTime = -1.0;
    float cachedZoom = -1.0f;
    juce::int64 cachedHash = 0;
    bool settlePending = false;
    int settleCount = 0;
    int imageRedraws = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioThumbnailGradient)
};

} // namespace vexa
