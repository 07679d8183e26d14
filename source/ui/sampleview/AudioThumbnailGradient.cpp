/*
 * Reduces audio to 8-bit min/max pairs and paints them in stages: stored points, then one pair per
 * pixel column, then a cached image. Installing a source asks the thumbnail cache first; without
 * complete levels there, LevelDataSource reads the file block by block on the time-slice thread
 * and hands each block to storeLevels. New levels mark the column window for refilling and send a
 * change message. The thumbnail's lock guards the points, while readerLock guards the reader. A
 * source must be destroyed without holding the thumbnail's lock, because its destructor waits for
 * the reading thread.
 */
#include "ui/sampleview/AudioThumbnailGradient.h"

#include "platform/releaseThreadHeapTop.h"

namespace vexa
{

// Scales by 127, rounds and clamps, so 0.25 becomes 32. The result always has maxValue above
// minValue, which lets drawing tell measured silence from a point that was never filled.
AudioThumbnailGradient::MinMax AudioThumbnailGradient::MinMax::fromLevels (float low, float high) noexcept
{
    const auto toByte = [] (float level)
    { return (juce::int8) juce::jlimit (-128, 127, juce::roundToInt (level * 127.0f)); };
    MinMax pair { toByte (low), toByte (high) };
    // Silence, 0 and 0, becomes 0 and 1. At the top there is no room to go up, so 127 and 127
    // become 126 and 127.
    if (pair.maxValue == pair.minValue)
    {
        if (pair.maxValue < 127)
            ++pair.maxValue;
        else
            --pair.minValue;
    }
    return pair;
}

//==============================================================================
// The drawing cache: one min/max pair per pixel column and channel.
struct AudioThumbnailGradient::Window
{
    // Indexed by channel, then by column counted from the left edge of the drawn area.
    std::vector<std::vector<MinMax>> columns;
    double startTime = 0.0, timePerPixel = 0.0;
    int numChannels = 0, numColumns = 0;
    // Set whenever the points change, since the other fields only describe the view and would
    // still match.
    bool needsRefill = true;
};

//==============================================================================
// Reads the source's levels on the cache's time-slice thread.
class AudioThumbnailGradient::LevelDataSource : public juce::TimeSliceClient
{
public:
    // Takes ownership of the reader. There is no input source here, so a reader once released
    // could not be opened again.
    LevelDataSource (AudioThumbnailGradient& ownerToUse, juce::AudioFormatReader* newReader, juce::int64 hash)
        : hashCode (hash),
          owner (ownerToUse),
          reader (newReader)
    {
    }

    // Takes ownership of the input, which must not be null because its hash is read at once.
    LevelDataSource (AudioThumbnailGradient& ownerToUse, juce::InputSource* input)
        : hashCode (input->hashCode()),
          owner (ownerToUse),
          source (input)
    {
    }

    // Removing the client waits for a running useTimeSlice to finish, so the callback cannot touch
    // this object or its owner's data afterwards.
    ~LevelDataSource() override { owner.cache.getTimeSliceThread().removeTimeSliceClient (this); }

    void initialise (juce::int64 samplesFinished)
    {
        const juce::ScopedLock sl (readerLock);
        numSamplesFinished = samplesFinished;
        createReader();
        if (reader != nullptr)
        {
            // Audio beyond the first 300 seconds is ignored: at 44100 Hz the length stops at
            // 13,230,000 samples.
            lengthInSamples = juce::jmin (reader->lengthInSamples, (juce::int64) (reader->sampleRate * maxSeconds));
            numChannels = (int) reader->numChannels;
            sampleRate = reader->sampleRate;
            // An empty or finished file needs no open reader. releaseResources takes readerLock
            // again, which works because juce::CriticalSection is re-entrant.
            if (lengthInSamples <= 0 || isFullyLoaded())
                releaseResources();
        }
    }

    // Reading starts only once the owner has room for what is read.
    void startReading()
    {
        if (reader != nullptr && lengthInSamples > 0 && ! isFullyLoaded())
            owner.cache.getTimeSliceThread().addTimeSliceClient (this);
    }

    void releaseResources()
    {
        const juce::ScopedLock sl (readerLock);
        reader.reset();
    }

    // Reads one block of up to 256 points, 131,072 samples, per call, so other clients of the
    // thread get their turn. The return value is the wait in milliseconds before the next call: 0
    // asks for another soon, and a negative value removes this client.
    int useTimeSlice() override
    {
        if (isFullyLoaded())
        {
            // Only a reader that came from an input source is dropped here. It stays open until
            // more than 3000 ms have passed since the last read, checked every 200 ms; then the
            // client leaves the thread.
            if (reader != nullptr && source != nullptr)
            {
                if (juce::Time::getMillisecondCounter() > lastReaderUseTime + (juce::uint32) readerKeepMs)
                    releaseResources();
                else
                    return idleSliceMs;
            }
            // Done with this file: what its reading freed on the cache's
            // thread goes back now, the thread being the framework's.
            releaseThreadHeapTop();
            return -1;
        }

        std::vector<std::vector<MinMax>> levels;
        int firstPoint = 0;
        juce::int64 endSample = 0;
        {
            const juce::ScopedLock sl (readerLock);
            createReader();
            if (reader == nullptr)
                return -1;
            // Positions are rounded down to a whole point, so a block always starts on a multiple
            // of 512 and a half-read point would be read again from its start.
            firstPoint = (int) (numSamplesFinished / samplesPerPoint);
            const auto start = (juce::int64) firstPoint * samplesPerPoint;
            const auto numToDo = juce::jmin (lengthInSamples - start, (juce::int64) pointsPerBlock * samplesPerPoint);
            if (numToDo <= 0)
                return -1;
            // Rounds up so that the tail gets a point of its own. A file of 1,000,000 samples has
            // 82,496 left after seven full blocks: 162 points, the last covering just 64 samples.
            const auto numPoints = (int) ((numToDo + samplesPerPoint - 1) / samplesPerPoint);
            levels.assign ((size_t) numChannels, std::vector<MinMax> ((size_t) numPoints));
            std::vector<juce::Range<float>> ranges ((size_t) juce::jmax (1, numChannels));
            for (int i = 0; i < numPoints; ++i)
            {
                const auto pointStart = start + (juce::int64) i * samplesPerPoint;
                // Shortens the last point to the samples that remain, so the reader is not asked
                // for levels beyond the block.
                const auto count = (int) juce::jmin ((juce::int64) samplesPerPoint, start + numToDo - pointStart);
                reader->readMaxLevels (pointStart, count, ranges.data(), numChannels);
                for (int c = 0; c < numChannels; ++c)
                    levels[(size_t) c][(size_t) i] = MinMax::fromLevels (ranges[(size_t) c].getStart(), ranges[(size_t) c].getEnd());
            }
            numSamplesFinished = start + numToDo;
            endSample = numSamplesFinished;
            lastReaderUseTime = juce::Time::getMillisecondCounter();
        }

        // Called after readerLock has been released, so the reader's lock and the thumbnail's lock
        // are not held together here.
        owner.storeLevels (levels, firstPoint, endSample);

        if (! isFullyLoaded())
            return 0;
        // Storing writes the thumbnail out through saveTo, so it has to follow storeLevels or the
        // last block would be missing from the cache entry.
        owner.cache.storeThumb (owner, hashCode);
        return idleSliceMs;
    }

    // Exact, unlike the thumbnail's own test, which is satisfied up to one point early. Reading
    // therefore goes on to the last sample.
    bool isFullyLoaded() const noexcept { return numSamplesFinished >= lengthInSamples; }

    juce::int64 lengthInSamples = 0, numSamplesFinished = 0;
    double sampleRate = 0.0;
    int numChannels = 0;
    const juce::int64 hashCode;

private:
    // Does nothing while a reader is open or when there is no input source. Opening the stream or
    // recognising its format can fail, so callers must test reader afterwards. Call it with
    // readerLock held.
    void createReader()
    {
        if (reader == nullptr && source != nullptr)
            if (auto* stream = source->createInputStream())
                reader.reset (owner.formatManager.createReaderFor (std::unique_ptr<juce::InputStream> (stream)));
    }

    AudioThumbnailGradient& owner;
    std::unique_ptr<juce::InputSource> source;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::CriticalSection readerLock;
    juce::uint32 lastReaderUseTime = 0;
};

//==============================================================================
AudioThumbnailGradient::AudioThumbnailGradient (int, juce::AudioFormatManager& formats, juce::AudioThumbnailCache& thumbCache)
    : formatManager (formats),
      cache (thumbCache),
      window (std::make_unique<Window>())
{
}

AudioThumbnailGradient::~AudioThumbnailGradient()
{
    // Stops the reading thread's use of this object before any member is destroyed.
    clear();
}

void AudioThumbnailGradient::clear()
{
    // Asks drawChannels for a few extra redraws once the next content is loaded.
    settlePending = true;
    // Must come before the lock is taken. The source's destructor waits for the reading thread,
    // and that thread may be waiting for this lock in storeLevels, so holding it here would
    // deadlock.
    source.reset();
    const juce::ScopedLock sl (lock);
    channels.clear();
    totalSamples = numSamplesFinished = 0;
    numChannels = 0;
    sampleRate = 0.0;
    window->needsRefill = true;
    sendChangeMessage();
}

// Takes ownership of the input. A true result means that a rate and a length are known, not that
// the levels are there: those may still be arriving on the cache's thread.
bool AudioThumbnailGradient::setSource (juce::InputSource* newSource)
{
    clear();
    if (newSource == nullptr)
        return false;
    install (std::make_unique<LevelDataSource> (*this, newSource));
    return sampleRate > 0.0 && totalSamples > 0;
}

// Takes ownership of the reader. The caller's hash is the key for the cache lookup and for storing
// the finished levels.
void AudioThumbnailGradient::setReader (juce::AudioFormatReader* newReader, juce::int64 hashCode)
{
    clear();
    if (newReader != nullptr)
        install (std::make_unique<LevelDataSource> (*this, newReader, hashCode));
}

void AudioThumbnailGradient::install (std::unique_ptr<LevelDataSource> newSource)
{
    numSamplesFinished = 0;
    const auto hash = newSource->hashCode;
    // A hit fills the points, totals and rate through loadFrom. Only complete levels are accepted;
    // anything less is read from the file.
    if (cache.loadThumb (*this, hash) && isFullyLoaded())
    {
        // The source is kept for its hash and given the loaded figures. It never joins the
        // time-slice thread, so the file is not opened.
        source = std::move (newSource);
        source->lengthInSamples = juce::jmin (totalSamples, (juce::int64) (sampleRate * maxSeconds));
        source->sampleRate = sampleRate;
        source->numChannels = numChannels;
        source->numSamplesFinished = numSamplesFinished;
        return;
    }

    source = std::move (newSource);
    source->initialise (numSamplesFinished);
    {
        const juce::ScopedLock sl (lock);
        totalSamples = juce::jmin (source->lengthInSamples, (juce::int64) (source->sampleRate * maxSeconds));
        sampleRate = source->sampleRate;
        numChannels = source->numChannels;
        channels.assign ((size_t) juce::jmax (0, numChannels), {});
        // One point more than the whole ones makes room for a partial tail: 1000 samples need 1 +
        // 1 = 2 points. With an exact multiple of 512 the extra point stays empty and draws
        // nothing.
        for (auto& channel : channels)
            channel.points.resize ((size_t) (totalSamples / samplesPerPoint + 1));
        window->needsRefill = true;
    }
    // Last, because the thread may call storeLevels at once, and the assignment above would wipe
    // what it had stored.
    source->startReading();
}

// Reads the layout that saveTo writes; the two must change together. A wrong mark returns false
// before any member has been touched.
bool AudioThumbnailGradient::loadFrom (juce::InputStream& rawInput)
{
    juce::BufferedInputStream input (rawInput, (int) juce::jlimit ((juce::int64) 32, (juce::int64) 4096, rawInput.getTotalLength()));
    if (input.readByte() != 'j' || input.readByte() != 'a' || input.readByte() != 't' || input.readByte() != 'm')
        return false;

    const juce::ScopedLock sl (lock);
    channels.clear();
    // Stored little-endian. A short read yields 0, so a header cut off early gives zero counts
    // instead of leftover bytes.
    const auto readInt = [&input]
    {
        juce::int32 value = 0;
        return input.read (&value, 4) == 4 ? (int) juce::ByteOrder::swapIfBigEndian ((juce::uint32) value) : 0;
    };
    const auto readInt64 = [&input]
    {
        juce::int64 value = 0;
        return input.read (&value, 8) == 8 ? (juce::int64) juce::ByteOrder::swapIfBigEndian ((juce::uint64) value) : (juce::int64) 0;
    };
    readInt(); // samples per point: always ours
    totalSamples = readInt64();
    numSamplesFinished = readInt64();
    // Negative counts become 0 and channels stop at 256, so neither conversion to size_t below can
    // wrap round to a huge size.
    const auto numPoints = juce::jmax (0, readInt());
    numChannels = juce::jlimit (0, 256, readInt());
    sampleRate = readInt();
    input.skipNextBytes (16);

    channels.assign ((size_t) numChannels, {});
    for (auto& channel : channels)
        channel.points.resize ((size_t) numPoints);
    // Pairs are interleaved: all channels of point 0, then all channels of point 1. Bytes beyond
    // the end of the stream read as 0, which leaves empty pairs.
    for (int i = 0; i < numPoints; ++i)
        for (auto& channel : channels)
        {
            auto& pair = channel.points[(size_t) i];
            pair.minValue = (juce::int8) input.readByte();
            pair.maxValue = (juce::int8) input.readByte();
        }
    window->needsRefill = true;
    return true;
}

void AudioThumbnailGradient::saveTo (juce::OutputStream& output) const
{
    const juce::ScopedLock sl (lock);
    // The first channel's length is used for every channel in the loop below, so all channels must
    // hold at least that many points.
    const auto numPoints = channels.empty() ? 0 : (int) channels.front().points.size();
    output.write ("jatm", 4);
    output.writeInt (samplesPerPoint);
    output.writeInt64 (totalSamples);
    output.writeInt64 (numSamplesFinished);
    output.writeInt (numPoints);
    output.writeInt (numChannels);
    // The format holds whole hertz, so a fractional rate loses its fraction on the way through the
    // cache.
    output.writeInt ((int) sampleRate);
    output.writeRepeatedByte (0, 16);
    for (int i = 0; i < numPoints; ++i)
        for (const auto& channel : channels)
        {
            output.writeByte ((char) channel.points[(size_t) i].minValue);
            output.writeByte ((char) channel.points[(size_t) i].maxValue);
        }
}

int AudioThumbnailGradient::getNumChannels() const noexcept
{
    return numChannels;
}

double AudioThumbnailGradient::getTotalLength() const noexcept
{
    return sampleRate > 0.0 ? (double) totalSamples / sampleRate : 0.0;
}

bool AudioThumbnailGradient::isFullyLoaded() const noexcept
{
    // Allows one point of slack: 1000 samples count as loaded from 488 on. An empty thumbnail also
    // counts as loaded, since 0 is above -512.
    return numSamplesFinished >= totalSamples - samplesPerPoint;
}
juce::int64 AudioThumbnailGradient::getNumSamplesFinished() const noexcept
{
    return numSamplesFinished;
}
juce::int64 AudioThumbnailGradient::getHashCode() const
{
    return source != nullptr ? source->hashCode : 0;
}

// Scans a channel's points only if its kept peak is -1, the value storeLevels sets when new levels
// arrive. The work is done in int because the magnitude of -128 does not fit in an int8; the final
// clamp turns it into 1.0.
float AudioThumbnailGradient::getApproximatePeak() const
{
    const juce::ScopedLock sl (lock);
    int peak = 0;
    for (const auto& channel : channels)
    {
        if (channel.peak < 0)
        {
            int largest = 0;
            for (const auto& pair : channel.points)
                largest = juce::jmax (largest, std::abs ((int) pair.minValue), std::abs ((int) pair.maxValue));
            channel.peak = largest;
        }
        peak = juce::jmax (peak, channel.peak);
    }
    return (float) juce::jlimit (0, 127, peak) / 127.0f;
}

void AudioThumbnailGradient::getApproximateMinMax (double startTime, double endTime, int channel, float& minValue, float& maxValue) const noexcept
{
    const juce::ScopedLock sl (lock);
    minValue = maxValue = 0.0f;
    if (! juce::isPositiveAndBelow (channel, (int) channels.size()) || sampleRate <= 0.0)
        return;
    const auto& points = channels[(size_t) channel].points;
    // The first point is rounded down and the end rounded up, with the end left out. At 44100 Hz,
    // 1.0 to 1.1 seconds gives 86.13 and 94.75, so points 86 to 94 are searched.
    const auto first = juce::jmax (0, (int) std::floor (startTime * sampleRate / samplesPerPoint));
    const auto last = juce::jmin ((int) points.size(), (int) std::ceil (endTime * sampleRate / samplesPerPoint));
    int low = 127, high = -128;
    for (int i = first; i < last; ++i)
    {
        low = juce::jmin (low, (int) points[(size_t) i].minValue);
        high = juce::jmax (high, (int) points[(size_t) i].maxValue);
    }
    // A range without points reports a minimum above its maximum, 1/128 and 0, which differs from
    // the 0 and 0 given for an unknown channel or rate.
    if (first >= last)
    {
        low = 1;
        high = 0;
    }
    minValue = (float) low / 128.0f;
    maxValue = (float) high / 128.0f;
}

// Prepares empty points for levels that arrive through addBlock. It leaves the installed source
// alone and sends no change message.
void AudioThumbnailGradient::reset (int newChannels, double newRate, juce::int64 totalSamplesInSource)
{
    const juce::ScopedLock sl (lock);
    numChannels = newChannels;
    sampleRate = newRate;
    totalSamples = totalSamplesInSource;
    numSamplesFinished = 0;
    channels.assign ((size_t) juce::jmax (0, newChannels), {});
    for (auto& channel : channels)
        channel.points.resize ((size_t) (totalSamples / samplesPerPoint + 1));
    window->needsRefill = true;
}

void AudioThumbnailGradient::addBlock (juce::int64 startSample, const juce::AudioBuffer<float>& data, int offset, int count)
{
    const auto firstPoint = (int) (startSample / samplesPerPoint);
    // Only whole points are taken: of 1300 samples, 1024 make two points and the other 276 are
    // ignored. The start is rounded down to a point as well, so blocks should begin on multiples
    // of 512.
    const auto numPoints = count / samplesPerPoint;
    if (numPoints <= 0)
        return;
    std::vector<std::vector<MinMax>> levels ((size_t) data.getNumChannels(), std::vector<MinMax> ((size_t) numPoints));
    for (int c = 0; c < data.getNumChannels(); ++c)
        for (int i = 0; i < numPoints; ++i)
        {
            const auto range = data.findMinMax (c, offset + i * samplesPerPoint, samplesPerPoint);
            levels[(size_t) c][(size_t) i] = MinMax::fromLevels (range.getStart(), range.getEnd());
        }
    storeLevels (levels, firstPoint, (juce::int64) (firstPoint + numPoints) * samplesPerPoint);
}

// The common end of both ways in, the reading thread and addBlock. Channels beyond those the
// thumbnail has are dropped, and points are added if a block reaches past the present end.
void AudioThumbnailGradient::storeLevels (const std::vector<std::vector<MinMax>>& levels, int firstPoint, juce::int64 endSample)
{
    {
        const juce::ScopedLock sl (lock);
        for (size_t c = 0; c < juce::jmin (levels.size(), channels.size()); ++c)
        {
            auto& points = channels[c].points;
            channels[c].peak = -1;
            const auto needed = (size_t) firstPoint + levels[c].size();
            if (points.size() < needed)
                points.resize (needed);
            std::copy (levels[c].begin(), levels[c].end(), points.begin() + firstPoint);
        }
        const auto blockStart = (juce::int64) firstPoint * samplesPerPoint;
        // The finished count moves only when a block joins or overlaps the part already done. With
        // 131,072 finished, a block starting at 262,144 is stored but leaves the count alone, as
        // there is still a gap before it.
        if (blockStart <= numSamplesFinished && endSample > numSamplesFinished)
            numSamplesFinished = endSample;
        totalSamples = juce::jmax (numSamplesFinished, totalSamples);
        window->needsRefill = true;
    }
    // Sent after the lock is released. JUCE delivers it later on the message thread, so sending
    // from the reading thread is allowed.
    sendChangeMessage();
}

// Only stores the values; the next drawChannels sees the difference from its cached copies and
// redraws.
void AudioThumbnailGradient::setMarkersAndFades (double start, double end, float fadeInLength, float fadeOutLength) noexcept
{
    markerStart = start;
    markerEnd = end;
    fadeIn = fadeInLength;
    fadeOut = fadeOutLength;
}

juce::Colour AudioThumbnailGradient::columnColour (double pos, double start, double end, double fadeInLength, double fadeOutLength)
{
    static const juce::ColourGradient gradient = []
    {
        juce::ColourGradient g;
        g.addColour (0.0, juce::Colour (endColour));
        g.addColour (0.5, juce::Colour (middleColour));
        g.addColour (1.0, juce::Colour (startColour));
        return g;
    }();
    const juce::Colour grey (outsideColour);
    // Both markers themselves count as outside. Everything below can rely on pos lying strictly
    // between them.
    if (! (start < pos && pos < end))
        return grey;
    // The gradient is looked up from the far end, so the start of the file gets startColour and
    // the end gets endColour.
    auto colour = gradient.getColourAtPosition (1.0 - pos);
    // The grey share falls from 1 at the marker to 0 at the end of the fade: start 0.2, length 0.1
    // and pos 0.225 give 0.75. A zero length never reaches the division, since pos is already
    // above start. Where the fades overlap, the fade-in wins.
    if (pos < start + fadeInLength)
        colour = colour.interpolatedWith (grey, (float) (1.0 - (pos - start) / fadeInLength));
    else if (pos > end - fadeOutLength)
        colour = colour.interpolatedWith (grey, (float) (1.0 - (end - pos) / fadeOutLength));
    return colour;
}

// Takes no lock of its own although it reads the points; drawChannels holds it around the calls.
// False means there is nothing to draw for this view.
bool AudioThumbnailGradient::refillWindow (int numColumns, double startTime, double endTime)
{
    // Done in floating point, so zero columns do not trap here and are turned away by the test
    // below.
    const auto timePerPixel = (endTime - startTime) / numColumns;
    if (numColumns <= 0 || timePerPixel <= 0.0 || sampleRate <= 0.0)
    {
        window->needsRefill = true;
        return false;
    }
    auto& w = *window;
    // All channels share one window, so in a drawChannels pass the first channel fills it and the
    // others find it ready.
    if (numColumns == w.numColumns && numChannels == w.numChannels && startTime == w.startTime
        && timePerPixel == w.timePerPixel && ! w.needsRefill)
        return true;

    w.numColumns = numColumns;
    w.numChannels = numChannels;
    w.startTime = startTime;
    w.timePerPixel = timePerPixel;
    w.needsRefill = false;
    w.columns.assign ((size_t) numChannels, std::vector<MinMax> ((size_t) numColumns));

    // Closer in than one stored point per pixel, each column shows the point
    // it lies in: painting never reads the disk on the message thread.
    if (timePerPixel * sampleRate <= samplesPerPoint)
    {
        // At 44100 Hz, one second over 300 columns is 147 samples per column, so three or four
        // neighbours show the same point. Columns before the start or past the end keep their
        // empty pair.
        for (int x = 0; x < numColumns; ++x)
        {
            const auto sample = (juce::int64) ((startTime + x * timePerPixel) * sampleRate);
            if (sample < 0)
                continue;
            if (sample >= totalSamples)
                break;
            const auto point = (size_t) (sample / samplesPerPoint);
            for (int c = 0; c < numChannels; ++c)
                if (point < channels[(size_t) c].points.size())
                    w.columns[(size_t) c][(size_t) x] = channels[(size_t) c].points[point];
        }
        return true;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        const auto& points = channels[(size_t) c].points;
        for (int x = 0; x < numColumns; ++x)
        {
            const auto t = startTime + x * timePerPixel;
            // Both ends are included, so neighbouring columns share a border point and no point is
            // skipped. With 300 seconds at 44100 Hz over 1000 columns, column 0 takes points 0 to
            // 26 and column 1 takes 26 to 52.
            const auto first = juce::jmax (0, juce::roundToInt (t * sampleRate / samplesPerPoint));
            const auto last = juce::jmin ((int) points.size() - 1, juce::roundToInt ((t + timePerPixel) * sampleRate / samplesPerPoint));
            // Starts inside out, so the first pair replaces both ends.
            MinMax result { 127, -128 };
            for (int i = first; i <= last; ++i)
            {
                const auto& pair = points[(size_t) i];
                result.minValue = juce::jmin (result.minValue, pair.minValue);
                result.maxValue = juce::jmax (result.maxValue, pair.maxValue);
            }
            // Past the last point the range is empty, and the inverted start value must not reach
            // the drawing.
            w.columns[(size_t) c][(size_t) x] = first <= last ? result : MinMax {};
        }
    }
    return true;
}

void AudioThumbnailGradient::drawChannel (juce::Graphics& g, const juce::Rectangle<int>& area, double startTime, double endTime,
                                          int channel, float verticalZoom)
{
    if (! refillWindow (area.getWidth(), startTime, endTime) || channel >= window->numChannels)
        return;

    const auto clip = g.getClipBounds();
    const auto firstX = juce::jmax (area.getX(), clip.getX());
    // Only columns that are inside the area, the clip and the filled window are visited, which
    // keeps the index into columns in range.
    const auto endX = juce::jmin (area.getRight(), clip.getRight(), area.getX() + window->numColumns);
    if (firstX >= endX)
        return;

    const auto top = (float) area.getY(), bottom = (float) area.getBottom();
    const auto mid = (top + bottom) * 0.5f;
    // The 256 steps of a pair span the height at zoom 1, so a height of 100 gives about 0.39
    // pixels per step.
    const auto scale = (bottom - top) * verticalZoom / 256.0f;
    const auto total = getTotalLength();
    const auto n = endX - firstX;
    const auto& columns = window->columns[(size_t) channel];

    bool havePrevious = false;
    float previousTop = 0.0f, previousBottom = 0.0f;
    for (int x = firstX; x < endX; ++x)
    {
        const auto& pair = columns[(size_t) (x - area.getX())];
        if (! pair.isNonEmpty())
            continue;
        const auto k = x - firstX;
        // The column's right edge as a fraction of the whole file, the unit the markers use. With
        // the full width visible, four columns over the whole file get 0.25, 0.5, 0.75 and 1.
        const auto pos = total > 0.0 ? (startTime + (k + 1) * (endTime - startTime) / n) / total : 0.0;
        // The extra 0.3 on each side keeps quiet parts visible: at a height of 100, the silent
        // pair 0 and 1 becomes about one pixel tall. Both edges are held inside the area, so zoom
        // cannot spill into the next channel.
        const auto y1 = juce::jmax (top, mid - pair.maxValue * scale - 0.3f);
        const auto y2 = juce::jmin (bottom, mid - pair.minValue * scale + 0.3f);
        g.setColour (columnColour (pos, markerStart, markerEnd, fadeIn, fadeOut));
        g.fillRect ((float) x, y1, 1.0f, juce::jmax (0.0f, y2 - y1));
        // Joins this column to the last one drawn when their vertical spans do not meet, which
        // would otherwise leave a break in the outline.
        if (havePrevious && (y1 > previousBottom || y2 < previousTop))
        {
            if (previousBottom > previousTop)
                g.drawLine ((float) x - 1.0f, previousBottom, (float) x, y1);
            else
                g.drawLine ((float) x - 1.0f, previousTop, (float) x, y2);
        }
        havePrevious = true;
        previousTop = y1;
        previousBottom = y2;
    }
}

void AudioThumbnailGradient::drawChannels (juce::Graphics& g, const juce::Rectangle<int>& area, double startTime, double endTime,
                                           float verticalZoom)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto hash = getHashCode();
    // The markers are compared as floats because the cached copies are floats; a double such as
    // 0.1 would never equal its copy and would force a redraw at every paint. An unfinished file
    // always redraws, so levels show up as they arrive.
    bool discard = hash != cachedHash || area != cachedArea || scale != cachedScale || fadeIn != cachedFadeIn
                   || fadeOut != cachedFadeOut || (float) markerStart != cachedMarkerStart || (float) markerEnd != cachedMarkerEnd
                   || startTime != cachedStartTime || endTime != cachedEndTime || verticalZoom != cachedZoom || ! isFullyLoaded();
    // The comparison above cannot see levels that change once loading counts as complete. After a
    // clear, the first paint of a loaded file therefore starts a run of four redraws, this one
    // included.
    if (isFullyLoaded() && settlePending && settleCount == 0)
    {
        settleCount = 4;
        settlePending = false;
    }
    if (settleCount > 0)
    {
        discard = true;
        --settleCount;
    }
    if (discard)
        cachedImage = {};

    if (! cachedImage.isValid())
    {
        cachedHash = hash;
        cachedArea = area;
        cachedScale = scale;
        cachedFadeIn = fadeIn;
        cachedFadeOut = fadeOut;
        cachedMarkerStart = (float) markerStart;
        cachedMarkerEnd = (float) markerEnd;
        cachedStartTime = startTime;
        cachedEndTime = endTime;
        cachedZoom = verticalZoom;

        // Only the width is in physical pixels: at scale 2, an area 300 wide gets 600 columns,
        // while the height stays in logical units.
        const auto width = juce::roundToInt ((float) area.getWidth() * scale);
        const auto height = area.getHeight();
        if (width <= 0 || height <= 0)
            return;
        cachedImage = juce::Image (juce::Image::ARGB, width, height, true);
        ++imageRedraws;
        juce::Graphics ig (cachedImage);
        // Held over all channels, so the reading thread cannot resize or overwrite points while
        // columns are made from them.
        const juce::ScopedLock sl (lock);
        const auto n = numChannels;
        for (int i = 0; i < n; ++i)
        {
            // Each band starts where the last one ended, so rounding leaves no gap: a height of
            // 101 with two channels gives 0 to 50 and 50 to 101.
            const auto y0 = i * height / n, y1 = (i + 1) * height / n;
            drawChannel (ig, { 0, y0, width, y1 - y0 }, startTime, endTime, i, verticalZoom);
        }
    }
    // Fits the image back into the logical area, which maps its columns to the display's physical
    // pixels.
    g.drawImage (cachedImage, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, cachedImage.getWidth(),
                 cachedImage.getHeight());
}

} // namespace vexa
