/*
 * Turns one audio file into an AnalysisResult: length, hash and peak are measured, while tempo,
 * loop and key are judged from the file name, the length and the levels. doAnalysis sets the
 * order, since later steps read earlier ones: the length feeds the tempo, the tempo sizes the
 * segments whose levels can decide the loop, and the key comes last, once the file has been
 * decoded. The read buffer, block, held channels, peak and notAudio are members reused from file
 * to file, so an instance handles one file at a time.
 */
#include "indexing/AudioFileAnalyser.h"

#include "indexing/AudioFileOpener.h"
#include "indexing/ReadAheadInputStream.h"
#include "indexing/WatchedInputStream.h"

#include <xxhash.h>

#include <cmath>
#include <regex>
#include <set>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

namespace vexa
{

namespace
{
    // Formats whose decoders ask for more input only once they used up what
    // they had: nothing left while a block before the last is decoded means
    // the data ends before the header says.
    bool endsWhereTheHeaderSays (const juce::String& formatName)
    {
        return formatName.startsWithIgnoreCase ("FLAC") || formatName.startsWithIgnoreCase ("Ogg");
    }

    struct HashStateDeleter
    {
        void operator() (XXH64_state_t* state) const noexcept { XXH64_freeState (state); }
    };

    using HashState = std::unique_ptr<XXH64_state_t, HashStateDeleter>;

    // The hash covers the samples as little-endian 32-bit floats.
    void hashSamples (XXH64_state_t* state, const float* samples, size_t count)
    {
       #if JUCE_BIG_ENDIAN
        std::vector<juce::uint32> swapped (count);

        for (size_t i = 0; i < count; ++i)
            swapped[i] = juce::ByteOrder::swap (juce::bit_cast<juce::uint32> (samples[i]));

        XXH64_update (state, swapped.data(), count * sizeof (float));
       #else
        XXH64_update (state, samples, count * sizeof (float));
       #endif
    }

    // Raises peak to the samples' largest magnitude; false when one is not
    // finite or beyond what audio holds (the opener's sanitising limit). One
    // pass without branches: it costs about what the decoding of a plain file
    // costs otherwise.
    bool scanSamples (const float* samples, int count, float& peak) noexcept
    {
        constexpr auto limit = AudioFileOpener::maxSampleMagnitude;
        int i = 0;
        float most = peak;
        bool clean = true;

       #if defined (__SSE2__) || defined (_M_X64)
        const auto magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const auto limits = _mm_set1_ps (limit);
        auto mostA = _mm_setzero_ps(), mostB = _mm_setzero_ps();
        auto inRange = _mm_castsi128_ps (_mm_set1_epi32 (-1));

        // Takes eight samples a turn and leaves the rest to the plain loop: of 19 samples, 16 go
        // here and 3 there.
        for (; i + 8 <= count; i += 8)
        {
            const auto a = _mm_and_ps (_mm_loadu_ps (samples + i), magnitudeMask);
            const auto b = _mm_and_ps (_mm_loadu_ps (samples + i + 4), magnitudeMask);
            // After a NaN the running maximum may be lost, as the next number replaces it; inRange
            // remembers the NaN, and the caller then gives up the file, peak and all.
            mostA = _mm_max_ps (mostA, a);
            mostB = _mm_max_ps (mostB, b);
            // Not a number compares false, so it leaves the block unclean.
            inRange = _mm_and_ps (inRange, _mm_and_ps (_mm_cmple_ps (a, limits), _mm_cmple_ps (b, limits)));
        }

        float lanes[4];
        _mm_storeu_ps (lanes, _mm_max_ps (mostA, mostB));
        most = std::max ({ most, lanes[0], lanes[1], lanes[2], lanes[3] });
        clean = _mm_movemask_ps (inRange) == 0xf;
       #endif

        for (; i < count; ++i)
        {
            const auto magnitude = std::abs (samples[i]);
            most = std::max (most, magnitude);
            clean = clean && magnitude <= limit;
        }

        peak = most;
        return clean;
    }

    // Sum of squares added in sample order, so a block-wise pass gives the
    // same value as one pass over the whole channel.
    void addSquares (double& sum, const float* samples, juce::int64 count)
    {
        for (juce::int64 i = 0; i < count; ++i)
            sum += (double) samples[i] * (double) samples[i];
    }

    double rms (double sumOfSquares, juce::int64 count)
    {
        return count > 0 ? std::sqrt (sumOfSquares / (double) count) : 0.0;
    }

    // A level compared with silence differs by nothing in relative terms.
    double ratio (double difference, double level)
    {
        return level != 0.0 ? difference / level : 0.0;
    }

    juce::int64 segmentEnd (const AudioFileAnalyser::LoopSegments& s, int index, juce::int64 numFrames)
    {
        return std::min (s.starts[index] + s.length, numFrames);
    }

    const std::regex& bpmPattern()
    {
        // Lets one character stand between number and unit, so 120bpm, 120 bpm and 120_bpm match;
        // the name is lowercased beforehand.
        static const std::regex pattern ("[0-9\\.]+.?bpm", std::regex::ECMAScript);
        return pattern;
    }

    const std::regex& tempoCandidatePattern()
    {
        // Two digits from 30 to 99 are tried first, then 100 to 399 with optional further digits:
        // 174.5 is taken whole, 95.5 as 95, and 350 as 35, because the first alternative already
        // fits.
        static const std::regex pattern ("[3-9][0-9]|[1-3][0-9]{2}(\\.?[0-9]+)?", std::regex::ECMAScript);
        return pattern;
    }

    const std::regex& keyWithModePattern()
    {
        static const std::regex pattern ("[A-Ga-g][0-9]?[#b]?[0-9]?[\\-_ ]?[0-9]?(MAJ|Maj|maj|MIN|Min|min)(OR|or)?",
                                         std::regex::ECMAScript);
        return pattern;
    }

    const std::regex& bareNotePattern()
    {
        // Wants a non-letter on both sides, which keeps the letters of ordinary words out;
        // Kick_C#_01 yields _C#_. A name that begins with its note has nothing in front and does
        // not match there.
        static const std::regex pattern ("[^A-Za-z][A-Ga-g][#b]?[0-9]?[^A-Za-z]", std::regex::ECMAScript);
        return pattern;
    }

    const std::regex& noteWithMPattern()
    {
        static const std::regex pattern ("[^A-Za-z][A-Ga-g][#b]?[0-9]?[Mm][^A-Za-z]", std::regex::ECMAScript);
        return pattern;
    }

    std::vector<std::string> allMatches (const std::string& text, const std::regex& pattern)
    {
        std::vector<std::string> found;

        for (std::sregex_iterator it (text.begin(), text.end(), pattern), end; it != end; ++it)
            found.push_back (it->str());

        return found;
    }

    // Key numbers of the matches, the last match in the name first, each once.
    std::vector<int> keyCandidates (const std::string& text, const std::regex& pattern)
    {
        std::vector<int> keys;
        const auto found = allMatches (text, pattern);

        for (auto it = found.rbegin(); it != found.rend(); ++it)
        {
            // Brings the note letter to the front, where keyIndexFromNoteName looks for it. A
            // match that begins with some other character, like 1C_, gives key 0 and is listed as
            // such.
            const auto token = juce::String (it->c_str()).removeCharacters (" -_()");
            const auto key = AudioFileAnalyser::keyIndexFromNoteName (token);

            if (std::find (keys.begin(), keys.end(), key) == keys.end())
                keys.push_back (key);
        }

        return keys;
    }

    double readNumber (const std::string& text)
    {
        return juce::String (text.c_str()).getDoubleValue();
    }
}

AudioFileAnalyser::AudioFileAnalyser()
{
    formats.registerBasicFormats();
}

void AudioFileAnalyser::refuse (AnalysisResult& result)
{
    // Size and date were read from the file system rather than the audio, so they outlive the
    // reset along with the ids. Tempo and loop guessed from the name do not.
    const auto fileSize = result.fileSize, dateAdded = result.dateAdded;
    const auto fileId = result.fileId, sourceId = result.sourceId;
    result = AnalysisResult();
    result.fileId = fileId;
    result.sourceId = sourceId;
    result.fileSize = fileSize;
    result.dateAdded = dateAdded;
    result.length = -2.0;
}

void AudioFileAnalyser::logLine (const juce::String& text)
{
    if (log != nullptr)
        log->log (text);
}

juce::String AudioFileAnalyser::nameForParsing (const juce::File& file)
{
    const auto name = file.getFileName();
    const auto dot = name.lastIndexOfChar ('.');
    // A dot in front is part of the name: .wav stays whole, while Beat 92.5.wav becomes Beat 92.5.
    return dot > 0 ? name.substring (0, dot) : name;
}

//==============================================================================
void AudioFileAnalyser::doAnalysis (const juce::File& file, AnalysisResult& result)
{
    const auto path = file.getFullPathName();
    logLine ("AudioFileAnalyser::doAnalysis analysing " + path);

    if (file.existsAsFile())
    {
        result.fileSize = file.getSize();
        result.dateAdded = file.getCreationTime().toMilliseconds();
    }

    auto stream = std::make_unique<juce::FileInputStream> (file);
    AudioFileOpener::Opened opened;
    WatchedInputStream* watched = nullptr;

    if (stream->openedOk())
    {
        // The readers ask for a few kilobytes at a time; one system call per
        // ask costs more than the decoding of a plain file. A page more, as
        // the stream uses the buffer from a page boundary on.
        const auto lentBytes = readBufferBytes + ReadAheadInputStream::pageBytes;
        readBuffer.resize ((size_t) lentBytes);
        auto buffered = std::make_unique<ReadAheadInputStream> (std::move (stream), readBuffer.data(), lentBytes);
        auto wrapper = std::make_unique<WatchedInputStream> (std::move (buffered));
        // The opener takes over the wrapper, so this pointer is good only while the opened reader
        // keeps the stream; after a refusal it is compared with null and not followed.
        watched = wrapper.get();
        opened = AudioFileOpener (formats).open (file, std::move (wrapper));
    }

    if (opened.reader == nullptr)
    {
        if (opened.refusal == AudioFileOpener::Refusal::unreadable || watched == nullptr)
            logLine ("AudioFileAnalyser:: Reader for " + path + " was nullptr");
        else
            logLine ("AudioFileAnalyser:: " + path + " is unusable: " + opened.problem);

        result.length = -2.0;
        return;
    }

    auto& reader = opened.reader;
    watched->uncompressed = opened.uncompressed;
    watched->watching = watched->uncompressed || endsWhereTheHeaderSays (reader->getFormatName());
    watched->exactLength = reader->getFormatName().startsWithIgnoreCase ("FLAC");

    result.length = (double) (reader->lengthInSamples * 1000) / reader->sampleRate;

    const auto name = nameForParsing (file);
    tempoFromFileName (name, result);

    // readBlock raises this flag but does not lower it, so the file before must not leave it set.
    notAudio = false;

    // A false with neither flag set is an abort: the result stays half filled, and AnalysisWorker
    // drops it because it is stopping.
    if (! measure (*reader, result, name, *watched))
    {
        // Cut short: measured values of half a file would be wrong and
        // stored for good, so it counts as unreadable. So do samples no
        // audio has (not finite, or far beyond full scale).
        if (watched->cutShort)
            logLine ("AudioFileAnalyser:: " + path + " is cut short");
        else if (notAudio)
            logLine ("AudioFileAnalyser:: " + path + " is unusable: samples that are not audio");
        else
            return;

        refuse (result);
        return;
    }

    keyFromFileName (name, result);
}

bool AudioFileAnalyser::readBlock (juce::AudioFormatReader& reader, juce::int64 position, int count,
                                   WatchedInputStream& stream, bool intoHeld)
{
    const auto numChannels = (int) reader.numChannels;
    // Told ahead of the read, because running out of input is normal within the last block and a
    // sign of a cut file before it.
    stream.inLastBlock = position + count >= reader.lengthInSamples;

    std::vector<float*>& destinations = blockDestinations;
    destinations.resize ((size_t) numChannels);

    // Channel 0 goes to the start of block, since it is hashed and summed straight away. With
    // intoHeld the others go to their place in the whole channel, channel 1 into heldChannels[0]
    // at position, and wait there for their turn.
    for (int channel = 0; channel < numChannels; ++channel)
        destinations[(size_t) channel] = intoHeld && channel > 0 ? heldChannels[(size_t) channel - 1].data() + position
                                                                 : block.getWritePointer (channel);

    reader.read (destinations.data(), numChannels, position, count);

    // A sample that is not audio makes the whole file unusable, so nothing
    // needs mending here.
    for (const auto* channel : destinations)
        if (! scanSamples (channel, count, peak))
            notAudio = true;

    return ! stream.cutShort && ! notAudio;
}

bool AudioFileAnalyser::measure (juce::AudioFormatReader& reader, AnalysisResult& result, const juce::String& name,
                                 WatchedInputStream& stream)
{
    // The hash runs through channel 0 from end to end, then channel 1, and so on, while the
    // decoder delivers channels side by side. So channel 0 is hashed as it comes, and the others
    // are either held in memory or decoded again.
    const auto numFrames = reader.lengthInSamples;
    const auto numChannels = (int) reader.numChannels;

    std::optional<bool> loopWithoutLevels;

    if (! result.loop)
        loopWithoutLevels = loopFromNameAndLength (name, result);

    const bool levelsNeeded = ! result.loop && ! loopWithoutLevels.has_value();
    const auto segments = planLoopSegments (numFrames, result);
    double sums[3] {};

    HashState hash (XXH64_createState());
    XXH64_reset (hash.get(), 0);

    const bool holdOtherChannels = (juce::int64) (numChannels - 1) * numFrames <= maxHeldSamples;

    if (holdOtherChannels)
    {
        heldChannels.resize ((size_t) (numChannels - 1));

        for (auto& channel : heldChannels)
            channel.resize ((size_t) numFrames);
    }

    block.setSize (numChannels, blockFrames, false, false, true);
    peak = 0.0f;

    for (juce::int64 position = 0; position < numFrames;)
    {
        if (shouldAbort())
            return false;

        const auto count = (int) std::min ((juce::int64) blockFrames, numFrames - position);

        if (! readBlock (reader, position, count, stream, holdOtherChannels))
            return false;

        const auto* first = block.getReadPointer (0);
        hashSamples (hash.get(), first, (size_t) count);

        if (levelsNeeded)
        {
            for (int s = 0; s < 3; ++s)
            {
                // The part of this block inside the segment: a block over frames 4000 to 8000 and
                // a segment from 6000 to 9000 add 2000 samples, beginning 2000 into the block.
                // Without an overlap, to is not above from.
                const auto from = std::max (position, segments.starts[s]);
                const auto to = std::min (position + count, segmentEnd (segments, s, numFrames));

                if (to > from)
                    addSquares (sums[s], first + (from - position), to - from);
            }
        }

        position += count;
    }

    for (int channel = 1; channel < numChannels; ++channel)
    {
        if (holdOtherChannels)
            hashSamples (hash.get(), heldChannels[(size_t) channel - 1].data(), (size_t) numFrames);
        else if (! hashChannelAgain (reader, channel, hash.get(), stream))
            return false;
    }

    result.hash = XXH64_digest (hash.get());
    result.peakLevel = peak > 0.0f ? (double) peak : 1.0;

    // When the name gave a tempo in bpm, neither branch runs and the loop flag set there stays.
    if (levelsNeeded)
    {
        double levels[3];

        for (int s = 0; s < 3; ++s)
            levels[s] = rms (sums[s], segmentEnd (segments, s, numFrames) - std::min (segments.starts[s], numFrames));

        result.loop = levelsSayLoop (levels[0], levels[1], levels[2]);
    }
    else if (loopWithoutLevels.has_value())
    {
        result.loop = *loopWithoutLevels;
    }

    return true;
}

bool AudioFileAnalyser::hashChannelAgain (juce::AudioFormatReader& reader, int channel, void* hashState,
                                          WatchedInputStream& stream)
{
    // Decodes the file from the start again for this one channel. With six channels that makes six
    // decodes, counting the pass in measure, which is the price of not holding them.
    const auto numFrames = reader.lengthInSamples;

    for (juce::int64 position = 0; position < numFrames;)
    {
        if (shouldAbort())
            return false;

        const auto count = (int) std::min ((juce::int64) blockFrames, numFrames - position);

        if (! readBlock (reader, position, count, stream))
            return false;

        hashSamples (static_cast<XXH64_state_t*> (hashState), block.getReadPointer (channel), (size_t) count);
        position += count;
    }

    return true;
}

//==============================================================================
void AudioFileAnalyser::tempoFromFileName (const juce::String& name, AnalysisResult& result)
{
    // A number before bpm settles the matter: the last one in the name wins, so 90bpm_120bpm gives
    // 120.
    const auto lowered = name.toLowerCase().toStdString();
    const auto bpmMatches = allMatches (lowered, bpmPattern());

    if (! bpmMatches.empty())
    {
        // "..bpm" reads as 0 and still says the file is a loop.
        result.tempo = juce::String (bpmMatches.back().c_str()).retainCharacters ("0123456789.").getDoubleValue();
        result.loop = true;
        return;
    }

    // The file taken as one bar of four beats, folded into (75, 150].
    double fromLength = 0.0;

    // Without this check the folding would not end: a length of 0 gives infinity, which halving
    // leaves as it is.
    if (result.length > 0.0)
    {
        // 2000 ms gives 120 at once; 500 ms gives 480, halved twice to 120; 8000 ms gives 30,
        // doubled twice to 120. Halving stops above 75 and doubling at or below 150, so one loop
        // does not undo the other.
        fromLength = 60000.0 / (result.length * 0.25);

        while (fromLength > 150.0)
            fromLength *= 0.5;

        while (fromLength <= 75.0)
            fromLength *= 2.0;
    }

    result.tempo = fromLength;

    const auto candidates = allMatches (name.toStdString(), tempoCandidatePattern());
    const auto L = fromLength;
    const auto R = std::round (L);
    const bool whole = L == R;

    // Runs from the end of the name to its front and goes on after a hit, so the accepted number
    // nearest the front wins, unless one equals the length's tempo exactly and ends the search.
    // With no usable length nothing is accepted, as candidates start at 30.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
    {
        const auto c = readNumber (*it);

        // A length of 1870 ms gives about 128.34, rounded to 128: then 127 is accepted as closer
        // than 2, and 64 and 256 as half and double of the rounded value, but 120 is not.
        const bool accepted = (c == R && ! whole) || c == L * 0.5 || c == L * 2.0
                              || ((c == R * 0.5 || c == R * 2.0) && ! whole) || std::abs (L - c) < 2.0;

        if (accepted)
            result.tempo = c;

        if (c == L)
            break;
    }
}

//==============================================================================
std::optional<bool> AudioFileAnalyser::loopFromNameAndLength (const juce::String& name, const AnalysisResult& result)
{
    // The name goes first, so a file called loop counts as one at whatever length; the plural
    // loops does not decide. Beyond the length limits it is no loop, and an empty answer leaves
    // the matter to the levels.
    const auto lowered = name.toLowerCase();

    if (lowered.contains ("loop") && ! lowered.contains ("loops"))
        return true;

    if (result.length < minimumLoopLengthMs || result.length > maximumLoopLengthMs)
        return false;

    return std::nullopt;
}

AudioFileAnalyser::LoopSegments AudioFileAnalyser::planLoopSegments (juce::int64 numFrames, const AnalysisResult& result)
{
    // Sizes the segments to one beat: 120 bpm over 2000 ms is 4 beats, so 88200 frames give 22050
    // each, starting at 0, 44100 and 66150. Four beats are assumed when there is no tempo.
    juce::int64 beats = 4;

    if (result.tempo > 0.0)
    {
        // A tempo so slow that not one beat fits still counts one.
        beats = std::max ((juce::int64) 1, (juce::int64) std::llround (result.tempo * result.length / 60000.0));

        // Turns 1, 2 and 3 beats into 2, 4 and 6, so a segment spans at most half the file.
        if (beats < 4)
            beats *= 2;
    }

    LoopSegments segments;
    segments.length = numFrames / beats;
    segments.starts[0] = 0;
    segments.starts[1] = numFrames / 2;
    segments.starts[2] = numFrames - segments.length;
    return segments;
}

bool AudioFileAnalyser::levelsSayLoop (double first, double middle, double last)
{
    // Differences are taken relative to the louder side. Levels of 0.2, 0.1 and 0.01 give d1 0.19,
    // r1 0.95 and r2 0.5, a one-shot; with 0.1 at the end r1 is 0.5, a loop.
    const auto d1 = first - last;
    const auto r1 = d1 > 0.0 ? ratio (d1, first) : ratio (d1, last);
    const auto d2 = first - middle;
    const auto r2 = d2 > 0.0 ? ratio (d2, first) : ratio (d2, middle);

    // The absolute limit of 0.03 lets very quiet files, silence included, count as loops, and abs
    // treats a file that swells like one that fades.
    const bool oneShot = std::abs (d1) >= 0.03 && std::abs (r1) >= 0.8 && std::abs (r2) > 0.3;
    return ! oneShot;
}

// Reaches its verdict as measure does, but from the first channel of samples already in memory.
// Unlike measure it replaces a loop flag already set. If name and length leave it open, a buffer
// without channels has levels of 0, which counts as a loop.
void AudioFileAnalyser::detectLoop (const juce::String& name, const juce::AudioBuffer<float>& samples,
                                    AnalysisResult& result)
{
    if (const auto decided = loopFromNameAndLength (name, result))
    {
        result.loop = *decided;
        return;
    }

    const auto numFrames = (juce::int64) samples.getNumSamples();
    const auto segments = planLoopSegments (numFrames, result);
    double levels[3] {};

    if (samples.getNumChannels() > 0)
    {
        for (int s = 0; s < 3; ++s)
        {
            const auto from = std::min (segments.starts[s], numFrames);
            const auto to = segmentEnd (segments, s, numFrames);
            double sum = 0.0;
            addSquares (sum, samples.getReadPointer (0) + from, to - from);
            levels[s] = rms (sum, to - from);
        }
    }

    result.loop = levelsSayLoop (levels[0], levels[1], levels[2]);
}

//==============================================================================
void AudioFileAnalyser::keyFromFileName (const juce::String& name, AnalysisResult& result)
{
    const auto text = name.toStdString();
    const auto withMode = keyCandidates (text, keyWithModePattern());

    if (! withMode.empty())
    {
        result.key = withMode.front();
        return;
    }

    // The patterns below want a character after the note, so a note at the very end of the name
    // needs this space.
    const auto padded = text + " ";
    const auto bare = keyCandidates (padded, bareNotePattern());
    const auto noteOnly = bare.empty() ? 0 : bare.front();
    const auto withM = keyCandidates (padded, noteWithMPattern());

    if (withM.empty())
    {
        result.key = noteOnly;
        return;
    }

    const auto a = withM.front();

    // Keys come in threes, bare, major, minor, so the subtraction strips the mode: Am is 30, and
    // 30 - 2 = 28 is A. When the bare note agrees, the one with its mode is kept; when it is
    // another note, the bare one wins.
    if (a - ((a - 1) % 3) == noteOnly)
        result.key = a;
    else if (noteOnly != 0)
        result.key = noteOnly;
    else
        result.key = a;
}

int AudioFileAnalyser::keyIndexFromNoteName (const juce::String& token)
{
    if (token.isEmpty())
        return 0;

    auto letter = juce::CharacterFunctions::toUpperCase (token[0]);
    bool sharp = false;

    if (token.length() > 1 && token[1] == 'b')
    {
        // A flat is the note a semitone below, written with a sharp where it has one.
        switch (letter)
        {
            case 'A': letter = 'G'; sharp = true; break;
            case 'B': letter = 'A'; sharp = true; break;
            case 'C': letter = 'B'; break;
            case 'D': letter = 'C'; sharp = true; break;
            case 'E': letter = 'D'; sharp = true; break;
            case 'F': letter = 'E'; break;
            case 'G': letter = 'F'; sharp = true; break;
            default: return 0;
        }
    }
    else if (token.length() > 1 && token[1] == '#')
    {
        sharp = true;
    }

    // Three numbers a semitone, from C at 1 to B minor at 36, with 0 for no key: C major is 2, C
    // minor 3, C sharp 4.
    int base = 0;

    switch (letter)
    {
        case 'C': base = 1; break;
        case 'D': base = 7; break;
        case 'E': base = 13; break;
        case 'F': base = 16; break;
        case 'G': base = 22; break;
        case 'A': base = 28; break;
        case 'B': base = 34; break;
        default: return 0;
    }

    // E sharp lands on F this way, 13 + 3 = 16.
    if (sharp)
        base += 3;

    const auto lowered = token.toLowerCase();
    const auto secondOrThird = [&token] (juce::juce_wchar c) { return token[1] == c || (token.length() > 2 && token[2] == c); };

    // The words go before the single letters, or the capital M of AMIN would read as major. A lone
    // letter counts by its case, right after the note or one place on, as in Am and A#m.
    if (lowered.contains ("maj"))
        base += 1;
    else if (lowered.contains ("min"))
        base += 2;
    else if (secondOrThird ('M'))
        base += 1;
    else if (secondOrThird ('m'))
        base += 2;

    // B sharp is C, its mode kept.
    if (base > 36)
        base -= 36;

    return base;
}

} // namespace vexa
