// Feeds damaged audio files to the analyser and to the preview engine, each
// case in a child process of its own, and counts what goes wrong: crashes,
// hangs, files of noise taken for audio, wrong or dangerous values (non-finite
// or above the engine's ceiling) and the memory a case takes.
//
// Cases are made from ordinary WAV, AIFF, FLAC, Ogg Vorbis and MP3 files
// written here: cut short, replaced by random bytes of the same size, bits
// flipped, header fields set to channels 0/64/2881, sample rates 0/2^31/
// 2^32-1, odd bit depths or huge lengths, renamed to another format, and
// mixtures; and, by class (DamageClasses.h), chunks declared past the end,
// huge metadata, huge counts, damaged Vorbis headers with checksums made right
// and compressed files cut short. Case i of a seed is the same file on every
// machine. "--layout classic" numbers the cases without the classes, as the
// seeds kept from before them were found.
//
//   vexa_damaged_audio --run (--seed S | --seed-from-commit DIR) --cases N [--only i,j,...] [--only-file F]
//                      [--layout classic] [--work DIR] [--parallel P] [--timeout-seconds T] [--rss-budget-mb M]
//   vexa_damaged_audio --case FILE --path analyser|engine --variant V
//
// --run prints one table row per path and exits 1 when any case failed.

#include "CaseChildren.h"
#include "support/DamageClasses.h"
#include "engine/TimeStretchSampler.h"
#include "indexing/AudioFileAnalyser.h"
#include "platform/MainLog.h"
#include "state/SampleFile.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace
{
using vexa::hostcheck::ChildOutcome;

// Anything the engine sends to the host stays within this.
constexpr float outputCeiling = vexa::TimeStretchSampler::outputCeiling;
// A stored peak above this is not a level a file of audio has.
constexpr double absurdPeak = 1000.0;

//==============================================================================
// Base files

struct Base
{
    // The file's stem in the bases folder and the word setField picks a layout by: "aiff", "flac",
    // "ogg" and "mp3" have their own, and the other names are taken as WAV.
    const char* name;
    const char* extension;
};

// A case's index modulo the length of this table picks its base, and writeBases addresses the rows
// by position. Adding, removing or moving a row changes which file a case number stands for, and
// needs the same change there.
const Base bases[] { { "pcm16", ".wav" }, { "pcm24", ".wav" }, { "float", ".wav" }, { "aiff", ".aiff" }, { "flac", ".flac" }, { "ogg", ".ogg" }, { "mp3", ".mp3" } };
constexpr int numBases = (int) (sizeof (bases) / sizeof (bases[0]));

// One sine per channel, 110 Hz apart so that the channels differ, fading in a straight line from
// 0.6 to nothing. At 44100 Hz the caller asks for 17640 frames, so at frame 8820 the amplitude is
// 0.3.
juce::AudioBuffer<float> tone (int channels, int frames, double rate)
{
    juce::AudioBuffer<float> buffer (channels, frames);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i,
                              (float) (0.6 * (1.0 - (double) i / frames)
                                       * std::sin (juce::MathConstants<double>::twoPi * (220.0 + 110.0 * c) * i / rate)));

    return buffer;
}

bool write (juce::AudioFormat& format, const juce::File& file, int channels, double rate, int bits, int quality = 0)
{
    // JUCE's output stream appends to a file that exists, so an old one has to go first.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, quality));

    if (writer == nullptr)
        return false;

    // Once created, the writer owns the stream and deletes it. Until then the unique_ptr keeps it,
    // so the early return above frees it. The writer is destroyed as this function returns, which
    // finishes the file before the caller reads it.
    stream.release();
    const auto buffer = tone (channels, (int) (rate * 0.4), rate);
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

bool writeBases (const juce::File& folder)
{
    folder.createDirectory();
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    const auto at = [&folder] (int index)
    { return folder.getChildFile (juce::String (bases[index].name) + bases[index].extension); };

    // The positions are those of the bases table, and the first failure stops the chain.
    if (! (write (wav, at (0), 2, 44100.0, 16) && write (wav, at (1), 1, 48000.0, 24) && write (wav, at (2), 2, 44100.0, 32)
           && write (aiff, at (3), 2, 44100.0, 16) && write (flac, at (4), 2, 44100.0, 16)
           && write (ogg, at (5), 2, 44100.0, 16, 4)))
        return false;

    // The framework writes no MP3: Debian's encoder makes it from the WAV.
    const auto command = "lame --quiet -b 96 \"" + at (0).getFullPathName() + "\" \"" + at (6).getFullPathName() + "\"";
    // Without the encoder installed the shell's status is not zero, so run() stops with exit code
    // 2 before any case is made.
    return std::system (command.toRawUTF8()) == 0 && at (6).existsAsFile();
}

//==============================================================================
// Damage

enum Kind
{
    truncated,
    noise,
    bitFlips,
    channelsField,
    rateField,
    bitsField,
    lengthField,
    renamed,
    mixed,
    numKinds,
    // The classes of damage, after the kinds.
    firstClass = numKinds,
    // A class number becomes a kind by adding firstClass, which is 9; makeCase and kindName
    // subtract it again. This one has a name because run() judges it by a rule of its own.
    shortCompressedClass = firstClass + vexa::damage::shortCompressed,
    numKindsWithClasses = firstClass + vexa::damage::numClasses
};

// Whether cases are numbered as before the classes were added.
bool classicLayout = false;

// The length of the cycle of kinds. makeCase and the variant worked out in run() both divide by
// it, so a case number keeps its file and its settings only within one layout.
int kindsInLayout()
{
    return classicLayout ? numKinds : numKindsWithClasses;
}

const char* kindName (int kind)
{
    if (kind >= firstClass)
        return vexa::damage::className (kind - firstClass);

    // The order has to follow the enum, since the kind is the index.
    static const char* names[] { "truncated", "noise", "bit flips", "channels", "sample rate",
                                 "bit depth", "length", "renamed", "mixed" };
    return names[kind];
}

using Bytes = std::vector<juce::uint8>;

// Returns the offset of the first match at or after from, or -1. The loop adds n to i instead of
// taking it from the size, which would wrap round for a file shorter than the tag.
int find (const Bytes& bytes, const char* tag, size_t from = 0)
{
    const auto n = std::strlen (tag);

    for (size_t i = from; i + n <= bytes.size(); ++i)
        if (std::memcmp (bytes.data() + i, tag, n) == 0)
            return (int) i;

    return -1;
}

// Writes the low bytes of the value, least significant first, and drops the rest: 2881 is 0x0b41,
// so two bytes become 41 0b, and one byte becomes 41, which reads as 65. Bytes that would fall
// past the end are skipped, so the vector never grows.
void putLE (Bytes& b, int at, juce::uint64 value, int size)
{
    for (int i = 0; i < size && at + i < (int) b.size(); ++i)
        b[(size_t) (at + i)] = (juce::uint8) (value >> (8 * i));
}

// The same with the most significant byte first: 2881 in two bytes is 0b 41.
void putBE (Bytes& b, int at, juce::uint64 value, int size)
{
    for (int i = 0; i < size && at + i < (int) b.size(); ++i)
        b[(size_t) (at + i)] = (juce::uint8) (value >> (8 * (size - 1 - i)));
}

// AIFF keeps its sample rate as an 80-bit extended float.
void putExtended (Bytes& b, int at, double value)
{
    // Stays all zeros for a rate of 0, which is how the format writes zero.
    juce::uint8 out[10] {};

    if (value > 0.0)
    {
        int exponent = 0;
        const auto mantissa = std::frexp (value, &exponent); // value = m * 2^e, m in [0.5, 1)
        // The format wants a mantissa from 1 to 2 where frexp gives 0.5 to 1, hence the exponent
        // less one, plus the bias of 16383. For 2^31 frexp gives 0.5 and 32: the exponent becomes
        // 16414, bytes 40 1e, and the mantissa 0.5 * 2^64 = 2^63, byte 80 and seven zeros.
        const auto biased = (juce::uint16) (exponent - 1 + 16383);
        const auto bits = (juce::uint64) std::ldexp (mantissa, 64);
        out[0] = (juce::uint8) (biased >> 8);
        out[1] = (juce::uint8) biased;

        for (int i = 0; i < 8; ++i)
            out[2 + i] = (juce::uint8) (bits >> (8 * (7 - i)));
    }

    for (int i = 0; i < 10 && at + i < (int) b.size(); ++i)
        b[(size_t) (at + i)] = out[i];
}

// Ogg pages carry a CRC: a changed header field is only read when it is right.
void fixOggPage (Bytes& b, int page)
{
    if (page < 0 || page + 27 > (int) b.size())
        return;

    // Byte 26 counts the segments and the table after it holds their sizes. A page with two
    // segments of 255 and 45 bytes is 27 + 2 + 300 = 329 bytes long.
    const int segments = b[(size_t) page + 26];
    auto size = 27 + segments;

    for (int s = 0; s < segments && page + 27 + s < (int) b.size(); ++s)
        size += b[(size_t) (page + 27 + s)];

    // A page that runs past the end is left alone, since its checksum would cover bytes that are
    // not there.
    if (page + size > (int) b.size())
        return;

    // The checksum is defined over the page with its own four bytes at zero, so the old one must
    // be cleared before the new one is worked out.
    putLE (b, page + 22, 0, 4);
    putLE (b, page + 22, vexa::damage::oggCrc (b.data() + page, (size_t) size), 4);
}

// Searches on from one byte after each match until none is left, and returns -1 when there is no
// page at all.
int lastOggPage (const Bytes& b)
{
    int last = -1;

    for (int at = find (b, "OggS"); at >= 0; at = find (b, "OggS", (size_t) at + 1))
        last = at;

    return last;
}

// A frame starts with eleven set bits: ff, then a byte with its top three bits set. Four whole
// bytes must remain, because setField changes the third and the fourth.
int firstMp3Frame (const Bytes& b)
{
    for (size_t i = 0; i + 4 <= b.size(); ++i)
        if (b[i] == 0xff && (b[i + 1] & 0xe0) == 0xe0)
            return (int) i;

    return -1;
}

// The values run from 0 to 3, because the mixed kind casts a random number below 4 to this type.
enum Field
{
    channels,
    rate,
    bits,
    length
};

// Overwrites one header field in place, so the file keeps its size. The value is cut to the width
// of the field, so what a case's description names can differ from what the file then holds.
void setField (Bytes& b, int base, Field field, juce::uint64 value)
{
    const juce::String name (bases[base].name);

    if (name == "aiff")
    {
        const auto comm = find (b, "COMM");

        if (comm < 0)
            return;

        // Offsets count from the tag: four bytes of tag and four of chunk size come first, then
        // channels, frames, bit depth and rate.
        if (field == channels) putBE (b, comm + 8, value, 2);
        if (field == length) putBE (b, comm + 10, value, 4);
        if (field == bits) putBE (b, comm + 14, value, 2);
        if (field == rate) putExtended (b, comm + 16, (double) value);
    }
    else if (name == "flac")
    {
        // STREAMINFO after "fLaC" and the block header: rate 20 bits, channels-1
        // 3 bits, bits-1 5 bits, total samples 36 bits, from byte 18.
        if (b.size() < 26)
            return;

        // The four fields share these eight bytes without ending on byte boundaries, so they are
        // read as one number, changed and written back.
        juce::uint64 packed = 0;

        for (int i = 0; i < 8; ++i)
            packed = (packed << 8) | b[(size_t) (18 + i)];

        // Replaces width bits from shift upwards and keeps the neighbours. Channels are stored
        // less one: 0 wraps to all ones, so the field holds 7 and reads as 8 channels; 64 gives
        // 63, whose low three bits are 7 again; 2881 gives 2880, whose low three bits are 0, read
        // as one channel.
        const auto put = [&packed] (int shift, int width, juce::uint64 v)
        {
            const auto mask = ((1ull << width) - 1) << shift;
            packed = (packed & ~mask) | ((v << shift) & mask);
        };

        if (field == rate) put (44, 20, value);
        if (field == channels) put (41, 3, value - 1);
        if (field == bits) put (36, 5, value - 1);
        if (field == length) put (0, 36, value);

        putBE (b, 18, packed, 8);
    }
    else if (name == "ogg")
    {
        if (field == length)
        {
            // The stream's length is the position at byte 6 of its last page, so that page, not
            // the first, needs its checksum renewed.
            const auto last = lastOggPage (b);
            putLE (b, last + 6, value, 8);
            fixOggPage (b, last);
            return;
        }

        const auto packet = find (b, "\x01vorbis");

        if (packet < 0)
            return;

        // A type byte, "vorbis" and a four-byte version make 11 bytes before the channels. These
        // take a single byte, so 64 fits but 2881 becomes 65.
        if (field == channels) putLE (b, packet + 11, value, 1);
        if (field == rate) putLE (b, packet + 12, value, 4);
        if (field == bits) putLE (b, packet + 16, value, 4); // the nominal bitrates
        fixOggPage (b, find (b, "OggS"));
    }
    else if (name == "mp3")
    {
        const auto frame = firstMp3Frame (b);

        if (frame < 0)
            return;

        // The channel mode is the top two bits of the fourth byte, so no odd count fits: 0 and 64
        // give 0, stereo, and 2881 gives 1, joint stereo.
        if (field == channels) b[(size_t) frame + 3] = (juce::uint8) ((b[(size_t) frame + 3] & 0x3f) | ((value & 3) << 6));
        if (field == rate) b[(size_t) frame + 2] |= 0x0c; // the reserved rate index
        if (field == bits) b[(size_t) frame + 2] |= 0xf0; // the bad bitrate index

        // The length is the frame count, eight bytes into a Xing or Info tag. A tag that is not
        // found gives -1, so the larger offset is the one that exists.
        if (field == length)
            if (const auto xing = std::max (find (b, "Xing"), find (b, "Info")); xing >= 0)
                putBE (b, xing + 8, value, 4);
    }
    else
    {
        const auto fmt = find (b, "fmt ");
        const auto data = find (b, "data");

        if (fmt < 0)
            return;

        // The tag, the chunk size and the two-byte format code come before the channels, hence 10.
        if (field == channels) putLE (b, fmt + 10, value, 2);
        if (field == rate) putLE (b, fmt + 12, value, 4);
        if (field == bits) putLE (b, fmt + 22, value, 2);
        if (field == length && data >= 0) putLE (b, data + 4, value, 4);
    }
}

// One damaged file. Its bytes are dropped once they are on disk; the other fields stay for naming
// the file and judging the outcome.
struct Case
{
    int index = 0;
    int base = 0;
    int kind = 0;
    juce::String extension;
    Bytes bytes;
    juce::String description;
};

// The base changes with every index, the kind after each round of bases. In the classic layout
// index 100 is base 100 % 7 = 2, "float", and kind (100 / 7) % 9 = 5, the bit depth; run() gives
// it variant 100 / 63 = 1.
Case makeCase (juce::int64 seed, int index, const juce::File& baseFolder)
{
    Case c;
    c.index = index;
    c.base = index % numBases;
    c.kind = (index / numBases) % kindsInLayout();
    c.extension = bases[c.base].extension;
    // Each case has a generator of its own, so --only makes the same file as a full run. The
    // number and order of the draws below are part of what a case number means: one more draw
    // changes the files of old seeds.
    juce::Random random (seed * 1000003 + index);

    juce::MemoryBlock block;
    baseFolder.getChildFile (juce::String (bases[c.base].name) + c.extension).loadFileAsData (block);
    c.bytes.assign ((const juce::uint8*) block.getData(), (const juce::uint8*) block.getData() + block.getSize());
    auto& b = c.bytes;
    std::ostringstream what;
    what << bases[c.base].name << " " << kindName (c.kind);

    const auto truncate = [&]
    {
        // From 0 to one byte less than the old size, so the file gets shorter and may end up
        // empty.
        const auto size = (size_t) random.nextInt ((int) b.size());
        b.resize (size);
        what << " to " << size;
    };

    const auto flip = [&] (int count)
    {
        for (int i = 0; i < count && ! b.empty(); ++i)
        {
            // About half of the flips are kept to the first 256 bytes, so that the headers get
            // their share in a long file.
            const auto near = random.nextBool() ? std::min ((int) b.size(), 256) : (int) b.size();
            const auto at = random.nextInt (near);
            b[(size_t) at] ^= (juce::uint8) (1 << random.nextInt (8));
            what << " " << at;
        }
    };

    // The counts given to nextInt below are the lengths of these lists and have to change with
    // them.
    const juce::uint64 channelValues[] { 0, 64, 2881 };
    const juce::uint64 rateValues[] { 0, 1ull << 31, 0xffffffffull };
    const juce::uint64 bitValues[] { 0, 1, 13, 65, 0xffff };
    const juce::uint64 lengthValues[] { 0, 0x7fffffffull, 0xfffffff0ull, 0xfffffffffull };

    const auto field = [&] (Field f)
    {
        juce::uint64 v = 0;

        switch (f)
        {
            case channels:
                v = channelValues[random.nextInt (3)];
                break;
            case rate:
                v = rateValues[random.nextInt (3)];
                break;
            case bits:
                v = bitValues[random.nextInt (5)];
                break;
            case length:
                v = lengthValues[random.nextInt (4)];
                break;
        }

        setField (b, c.base, f, v);
        what << " = " << v;
    };

    switch (c.kind)
    {
        case truncated:
            truncate();
            break;
        case noise:
            for (auto& byte : b)
                byte = (juce::uint8) random.nextInt (256);
            break;
        case bitFlips:
            flip (1 + random.nextInt (16));
            break;
        case channelsField:
            field (channels);
            break;
        case rateField:
            field (rate);
            break;
        case bitsField:
            field (bits);
            break;
        case lengthField:
            field (length);
            break;
        case renamed:
        {
            // Draws among the six other bases by stepping over the case's own. For base 0 a draw
            // of 0 becomes 1, which is WAV as well, so the extension would not change and .aif is
            // taken instead.
            auto other = random.nextInt (numBases - 1);
            other += other >= c.base ? 1 : 0;
            c.extension = bases[other].extension;

            if (c.extension == bases[c.base].extension)
                c.extension = ".aif";

            what << " as " << c.extension;
            break;
        }
        case mixed:
            // The field is set while its header is still there to be found; flips of 0 to 3 bits
            // follow, and the cut comes last.
            field ((Field) random.nextInt (4));
            flip (random.nextInt (4));

            if (random.nextBool())
                truncate();
            break;
        default:
            vexa::damage::apply (c.kind - firstClass, bases[c.base].name, b, random, what);
            break;
    }

    c.description = what.str();
    return c;
}

//==============================================================================
// One case, in the child

int runAnalyser (const juce::File& file)
{
    vexa::AudioFileAnalyser analyser;
    vexa::AnalysisResult result;
    // If the analysis leaves these as they are, the length of -1 is not the -2 that counts as
    // refused below. The case is then reported as accepted, and run() counts its values as wrong.
    result.length = -1.0;
    result.peakLevel = -1.0;
    analyser.doAnalysis (file, result);
    // run() reads this line by its keys, the same ones runEngine prints. The analyser plays
    // nothing, so nonfinite and over are fixed at 0.
    std::cout << "RESULT accepted=" << (result.length != -2.0 ? 1 : 0) << " length=" << result.length
              << " peak=" << result.peakLevel << " nonfinite=0 over=0 rss=" << vexa::hostcheck::peakResidentKb() << std::endl;
    return 0;
}

int runEngine (const juce::File& file, int variant)
{
    juce::ScopedJuceInitialiser_GUI framework;
    juce::SharedResourcePointer<vexa::MainLog> log;
    constexpr double rate = 44100.0;
    constexpr int block = 512;

    int accepted = 0;
    juce::int64 nonFinite = 0, over = 0;
    float outputPeak = 0.0f;
    {
        // The sampler lives in a scope of its own, so it is destroyed before the result is printed
        // and a crash in its destructor leaves no result line. The log is declared outside and
        // outlives it.
        vexa::TimeStretchSampler sampler (*log);
        sampler.setZeroLatency (true);
        // The variant's low three bits switch stretch, filters and snap, and the next two choose
        // the stored peak below. Variant 13 is 8 + 4 + 1: stretch and snap on, filters off, peak
        // 1.0e-9. The settings repeat after 32 variants.
        sampler.setStretchEnabled ((variant & 1) != 0);
        sampler.setFiltersEnabled ((variant & 2) != 0);
        sampler.setSnapSetting ((variant & 4) != 0 ? 1 : 0);
        sampler.setGain (3.1622779f);
        sampler.setNormalise (true, 0.0f);
        sampler.setTempo (97.0);
        sampler.setSampleTempo (120.0);
        sampler.prepare (block, rate);

        vexa::SampleFile item;
        item.setFile (file);
        item.setTempo (120.0);
        // A peak the library may have stored for a damaged file.
        const double peaks[] { -1.0, 1.0e-9, 0.25, 1.0e-30 };
        item.setPeakLevel (peaks[(variant >> 3) & 3]);

        sampler.setSampleFile (item);
        sampler.waitUntilLoaded (8000);
        // A file that is not ready by now is still triggered and rendered, so the output is
        // checked for refused files too.
        accepted = sampler.isRequestedSampleReady() ? 1 : 0;
        sampler.trigger();

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        // The last block starts at frame 44032, so 87 blocks are rendered, a little over a second
        // of sound.
        for (int done = 0; done < (int) rate; done += block)
        {
            sampler.render (buffer, midi, block);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                {
                    const auto x = buffer.getSample (ch, i);

                    if (! std::isfinite (x))
                        ++nonFinite;
                    else if (std::abs (x) > outputCeiling)
                        ++over;

                    // An infinite sample is counted above but kept out of the peak, which would
                    // otherwise say nothing about the rest.
                    if (std::isfinite (x))
                        outputPeak = std::max (outputPeak, std::abs (x));
                }

            // A host's pace, loosely: the reader thread fills windows meanwhile.
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    }

    std::cout << "RESULT accepted=" << accepted << " length=0 peak=" << outputPeak << " nonfinite=" << nonFinite
              << " over=" << over << " rss=" << vexa::hostcheck::peakResidentKb() << std::endl;
    return 0;
}

//==============================================================================
// The run, in the parent

struct Row
{
    // A case with several faults is counted under each of them, so the columns can add up to more
    // than the number of cases.
    int cases = 0, crashes = 0, hangs = 0, noiseAccepted = 0, wrong = 0, nonFinite = 0, overCeiling = 0,
        excessMemory = 0, other = 0;
    long peakRssKb = 0;
    std::vector<std::string> failures;
};

int run (int argc, char** argv)
{
    const auto options = vexa::hostcheck::runOptions (argc, argv, "vexa-damaged-audio");
    // Has to be set before the first makeCase, which numbers the kinds by it. The children do not
    // need it, as they are given the file and the variant.
    classicLayout = vexa::hostcheck::optionValue (argc, argv, "--layout") == "classic";
    const auto seed = (juce::int64) options.seed;
    const auto& seedOrigin = options.seedOrigin;
    const auto& indices = options.indices;
    const auto parallel = options.parallel;
    const auto timeout = options.timeoutSeconds;
    const auto budgetKb = options.budgetKb;
    const juce::File work (options.work);

    work.deleteRecursively();
    const auto baseFolder = work.getChildFile ("bases");

    if (! writeBases (baseFolder))
    {
        std::cerr << "could not write the base files\n";
        return 2;
    }

    std::vector<Case> cases;
    const auto caseFolder = work.getChildFile ("cases");
    caseFolder.createDirectory();

    for (const auto index : indices)
    {
        auto c = makeCase (seed, index, baseFolder);
        caseFolder.getChildFile ("case-" + juce::String (index) + c.extension)
            .replaceWithData (c.bytes.data(), c.bytes.size());
        // The file on disk is all the children read, so a long run does not hold every case in
        // memory.
        c.bytes.clear();
        cases.push_back (std::move (c));
    }

    const auto self = vexa::hostcheck::currentExecutable();
    const char* paths[] { "analyser", "engine" };
    bool allPassed = true;

    std::cout << "seed " << seed << seedOrigin << (classicLayout ? ", classic layout" : "") << ", replay with --seed " << seed << ", " << cases.size() << " cases per path, timeout " << timeout << " s, memory budget "
              << budgetKb / 1024 << " MB\n\n";
    std::cout << "| path | cases | crashes | hangs | noise accepted | wrong values | non-finite output | over ceiling "
                 "| excess memory | other | peak RSS |\n|---|---|---|---|---|---|---|---|---|---|---|\n";

    for (const auto* path : paths)
    {
        std::vector<vexa::hostcheck::ChildCommand> commands;

        for (const auto& c : cases)
        {
            const auto file = caseFolder.getChildFile ("case-" + juce::String (c.index) + c.extension);
            // The variant goes up by one after each full round of bases and kinds, so every pair
            // meets the same settings within a round. Commands are added in the order of the
            // cases, as outcomes[i] is matched with cases[i] below.
            commands.push_back ({ { self, "--case", file.getFullPathName().toStdString(), "--path", path, "--variant",
                                    std::to_string (c.index / (numBases * kindsInLayout())) },
                                  work.getChildFile ("home").getFullPathName().toStdString() });
        }

        const auto outcomes = vexa::hostcheck::runChildren (commands, parallel, std::chrono::seconds (timeout),
                                                            work.getChildFile (juce::String ("logs-") + path)
                                                                .getFullPathName()
                                                                .toStdString());
        Row row;
        row.cases = (int) cases.size();
        const bool engine = juce::String (path) == "engine";

        for (size_t i = 0; i < outcomes.size(); ++i)
        {
            const auto& o = outcomes[i];
            const auto& c = cases[i];
            const auto rssKb = o.ownPeakRssKb();
            row.peakRssKb = std::max (row.peakRssKb, rssKb);
            std::vector<std::string> faults;

            // A child that crashed, hung or gave no result is counted once here and its values are
            // not looked at, even if it printed some.
            if (o.kind == ChildOutcome::Kind::crashed)
                ++row.crashes, faults.push_back (o.describe());
            else if (o.kind == ChildOutcome::Kind::hung)
                ++row.hangs, faults.push_back (o.describe());
            else if (! o.passed() || o.log.find ("RESULT ") == std::string::npos)
                ++row.other, faults.push_back (o.describe() + " without a result");
            else
            {
                const auto accepted = vexa::hostcheck::valueAfter (o.log, "accepted") == 1.0;
                const auto length = vexa::hostcheck::valueAfter (o.log, "length");
                const auto peak = vexa::hostcheck::valueAfter (o.log, "peak");

                if (accepted && c.kind == noise)
                    ++row.noiseAccepted, faults.push_back ("noise accepted");

                // A cut file whose header says its length (not MP3, whose length
                // is an estimate; not Ogg, whose length is its last page's).
                const juce::String baseName (bases[c.base].name);

                if (! engine && accepted && ! classicLayout && c.kind == shortCompressedClass && baseName != "mp3"
                    && baseName != "ogg")
                    ++row.wrong, faults.push_back ("a file cut short accepted");

                // Only for the analyser, since the engine prints a fixed length of 0. An accepted
                // file must have a length and a peak above zero, so one measured as silent is a
                // fault as well.
                if (! engine && accepted
                    && ! (std::isfinite (length) && length > 0.0 && std::isfinite (peak) && peak > 0.0 && peak <= absurdPeak))
                    ++row.wrong, faults.push_back ("length " + std::to_string (length) + ", peak " + std::to_string (peak));

                if (vexa::hostcheck::valueAfter (o.log, "nonfinite") > 0.0)
                    ++row.nonFinite, faults.push_back ("non-finite output");

                if (vexa::hostcheck::valueAfter (o.log, "over") > 0.0)
                    ++row.overCeiling, faults.push_back ("output peak " + std::to_string (peak));
            }

            // Outside the chain above, so a child that crashed or hung is held to the memory
            // budget too.
            if (rssKb > budgetKb)
                ++row.excessMemory, faults.push_back ("peak RSS " + std::to_string (rssKb / 1024) + " MB");

            if (! faults.empty())
            {
                std::string line = "  " + std::string (path) + " case " + std::to_string (c.index) + " ("
                                   + c.description.toStdString() + "):";

                for (const auto& f : faults)
                    line += " " + f + ";";

                row.failures.push_back (line);
            }
        }

        std::cout << "| " << path << " | " << row.cases << " | " << row.crashes << " | " << row.hangs << " | "
                  << row.noiseAccepted << " | " << row.wrong << " | " << row.nonFinite << " | " << row.overCeiling
                  << " | " << row.excessMemory << " | " << row.other << " | " << row.peakRssKb / 1024 << " MB |"
                  << std::endl;

        for (const auto& f : row.failures)
            std::cerr << f << "\n";

        allPassed = allPassed && row.failures.empty();
    }

    // After a failure the case files and logs stay for a closer look, until the next run in the
    // same folder clears them.
    if (allPassed)
        work.deleteRecursively();

    return allPassed ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);
    const auto valueOf = [argc, argv] (const char* name)
    { return juce::String (vexa::hostcheck::optionValue (argc, argv, name)); };

    if (args.contains ("--run"))
        return run (argc, argv);

    if (args.contains ("--case"))
    {
        const juce::File file (valueOf ("--case"));
        // Any path other than "engine", a missing one included, goes to the analyser, which takes
        // no variant.
        return valueOf ("--path") == "engine" ? runEngine (file, valueOf ("--variant").getIntValue())
                                              : runAnalyser (file);
    }

    std::cerr << "usage: vexa_damaged_audio --run --seed S --cases N [--only i,j] [--only-file F] [--work DIR] [--parallel P]\n"
                 "       vexa_damaged_audio --case FILE --path analyser|engine --variant V\n";
    return 2;
}
