/*
 * Turns a file or stream into an audio reader whose header lies within fixed bounds, or into a
 * refusal with a reason for the log. Chunk layout is checked first, then Vorbis setup, then the
 * formats are asked in turn; the first reader made settles the matter, whether its header passes
 * or not. These stages share one stream and move it, so its position is put back before the next
 * one reads. Mapping is a separate shortcut that gives no reader when it doesn't apply.
 */
#include "indexing/AudioFileOpener.h"

#include "indexing/ChunkStructureCheck.h"
#include "indexing/VorbisSetupCheck.h"

#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace vexa
{

namespace
{
    bool isMp3 (const juce::AudioFormat& format)
    {
        return dynamic_cast<const juce::MP3AudioFormat*> (&format) != nullptr;
    }

    bool isUncompressed (const juce::AudioFormatReader& reader)
    {
        // Goes by the reader that accepted the bytes, not by the file's extension, so a WAV file
        // under another name still has its length capped by its size.
        const auto name = reader.getFormatName();
        return name.startsWithIgnoreCase ("WAV") || name.startsWithIgnoreCase ("AIFF");
    }

    juce::String extensionOf (const juce::File& file)
    {
        return file.getFileExtension().toLowerCase();
    }

    //==============================================================================
    // MPEG audio frame headers, enough to tell a real stream from noise.
    constexpr int framesToChain = 3;
    // Counted from the end of an ID3v2 tag, when there is one. The window holds four bytes more,
    // so a header at the last offset, 4096, is still complete.
    constexpr int maxBytesBeforeFirstFrame = 4096;

    // Kilobits per second by [version is 1][layer 1..3][index].
    constexpr int bitrates[2][3][15] {
        { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } },
        { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
          { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
          { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } }
    };

    constexpr int sampleRates[3] { 44100, 48000, 32000 };

    struct FrameHeader
    {
        int length = 0;        // bytes, header included; 0 when not a header
        juce::uint32 kind = 0; // version, layer and rate: the same all along a stream
    };

    // Reads three bytes at h. For example ff fb 90 is version 1, layer III, bitrate index 9 (128
    // kbps) at 44100 Hz without padding: 144000 * 128 / 44100 gives a length of 417 bytes.
    FrameHeader parseFrameHeader (const juce::uint8* h)
    {
        FrameHeader header;

        if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0)
            return header;

        const auto version = (h[1] >> 3) & 3;   // 0: 2.5, 1: reserved, 2: 2, 3: 1
        const auto layerBits = (h[1] >> 1) & 3; // 1: III, 2: II, 3: I
        const auto bitrateIndex = (h[2] >> 4) & 15;
        const auto rateIndex = (h[2] >> 2) & 3;
        const auto padding = (h[2] >> 1) & 1;

        // Index 0 states no bitrate, so no length could be worked out from it. The other tests
        // also keep the lookups below inside their tables, which have 15 bitrates and 3 rates.
        if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
            return header;

        const auto layer = 4 - layerBits;
        const auto mpeg1 = version == 3;
        // Version 2 halves the version 1 rates and version 2.5 quarters them: 44100 becomes 22050
        // or 11025.
        const auto rate = sampleRates[rateIndex] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
        const auto kbps = bitrates[mpeg1 ? 1 : 0][layer - 1][bitrateIndex];

        if (layer == 1)
            header.length = (12000 * kbps / rate + padding) * 4;
        else if (layer == 3 && ! mpeg1)
            header.length = 72000 * kbps / rate + padding;
        else
            header.length = 144000 * kbps / rate + padding;

        // Bitrate and padding are left out because they may change from frame to frame in a
        // variable bitrate stream. The low bit of h[1], which tells whether a checksum follows, is
        // part of the comparison too.
        header.kind = ((juce::uint32) h[1] << 8) | (juce::uint32) (h[2] & 0x0c);
        return header;
    }
    //==============================================================================
    // Ogg streams may chain several streams one after another. The framework's
    // reader takes the first one's channel count for all and reads past the
    // decoder's channels when a later one has fewer, so such a file is refused
    // before that reader ever decodes it.
    size_t oggRead (void* buffer, size_t size, size_t count, void* source)
    {
        const auto bytes = (int) std::min (size * count, (size_t) std::numeric_limits<int>::max());
        // Like fread, the result counts whole items, not bytes; an item size of zero gives 0
        // instead of a division by zero.
        return size > 0 ? (size_t) static_cast<juce::InputStream*> (source)->read (buffer, bytes) / size : 0;
    }

    int oggSeek (void* source, ogg_int64_t offset, int whence)
    {
        auto* in = static_cast<juce::InputStream*> (source);

        // With SEEK_SET the offset is already absolute and passes through unchanged.
        if (whence == SEEK_CUR)
            offset += in->getPosition();
        else if (whence == SEEK_END)
            offset += in->getTotalLength();

        return in->setPosition (offset) ? 0 : -1;
    }

    long oggTell (void* source)
    {
        return (long) static_cast<juce::InputStream*> (source)->getPosition();
    }

    bool oggStreamsAgree (const juce::File& file)
    {
        // Opens the file a second time by its path, because by now the caller's stream belongs to
        // the reader and must keep its position.
        juce::FileInputStream in (file);

        if (! in.openedOk())
            return false;

        OggVorbis_File vorbis;
        // The close callback is null since the stream lives on this function's stack and closes
        // itself.
        const ov_callbacks callbacks { oggRead, oggSeek, nullptr, oggTell };

        if (ov_open_callbacks (&in, &vorbis, nullptr, 0, callbacks) != 0)
            return false;

        const auto* first = ov_info (&vorbis, 0);
        // Link -1 asks for the total over the whole chain; an error comes back negative and so
        // fails the test as an empty stream does.
        auto agree = first != nullptr && ov_pcm_total (&vorbis, -1) > 0;

        // Link 0 is the reference, so the comparison starts at 1. A stereo stream followed by a
        // mono one ends the loop with false.
        for (long link = 1; agree && link < ov_streams (&vorbis); ++link)
        {
            const auto* info = ov_info (&vorbis, (int) link);
            agree = info != nullptr && info->channels == first->channels && info->rate == first->rate;
        }

        ov_clear (&vorbis);
        return agree;
    }

} // namespace

// Only a reference is kept, so the format manager must outlive the opener.
AudioFileOpener::AudioFileOpener (juce::AudioFormatManager& formatsToUse)
    : formats (formatsToUse)
{
}

// Tries each offset in the window as a first frame and follows the frame lengths from there. The
// stream is put back where it was on both ways out.
bool AudioFileOpener::looksLikeMpegAudio (juce::InputStream& stream)
{
    const auto start = stream.getPosition();
    juce::int64 position = start;
    juce::uint8 bytes[10] {};

    // An ID3v2 tag: "ID3", version, flags, then a size of 4 x 7 bits.
    if (stream.read (bytes, 10) == 10 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3')
    {
        // Seven bits count in each size byte: 00 00 02 01 means 2 * 128 + 1 = 257, so the search
        // begins 267 bytes after the start. Flag 0x10 announces a footer of ten more bytes.
        const auto size = ((juce::int64) (bytes[6] & 0x7f) << 21) | ((bytes[7] & 0x7f) << 14) | ((bytes[8] & 0x7f) << 7)
                          | (bytes[9] & 0x7f);
        position += 10 + size + ((bytes[5] & 0x10) != 0 ? 10 : 0);
    }

    // Encoders may pad before the first frame; noise finds a false sync now
    // and then, but not a chain of them.
    juce::HeapBlock<juce::uint8> window (maxBytesBeforeFirstFrame + 4, true);
    stream.setPosition (position);
    const auto got = stream.read (window.get(), maxBytesBeforeFirstFrame + 4);
    const auto total = stream.getTotalLength();

    for (int offset = 0; offset + 4 <= got; ++offset)
    {
        auto header = parseFrameHeader (window.get() + offset);

        // Zero means no header here. A length that doesn't reach past the four header bytes is no
        // real frame either.
        if (header.length <= 4)
            continue;

        const auto kind = header.kind;
        auto at = position + offset;
        int chained = 1;

        for (; chained < framesToChain; ++chained)
        {
            at += header.length;

            // Two frames of 417 bytes in a stream of 834 pass this way: the second header matches,
            // then the position equals the total and chained is still above zero.
            if (at == total)
                break; // a stream of fewer frames ends exactly here

            juce::uint8 next[4] {};
            stream.setPosition (at);

            if (stream.read (next, 4) != 4)
            {
                chained = 0;
                break;
            }

            // The header is replaced, so the next step uses this frame's own length, while kind
            // stays that of the first frame.
            header = parseFrameHeader (next);

            if (header.length <= 4 || header.kind != kind)
            {
                // Zero marks this offset as a false sync; the outer loop goes on with the next
                // byte.
                chained = 0;
                break;
            }
        }

        if (chained > 0)
        {
            stream.setPosition (start);
            return true;
        }
    }

    stream.setPosition (start);
    return false;
}

bool AudioFileOpener::sanitise (float* samples, int count) noexcept
{
    bool clean = true;

    for (int i = 0; i < count; ++i)
    {
        const auto x = samples[i];

        // Tested first because a NaN compares false with the limit and would slip through the
        // clamp below.
        if (! std::isfinite (x))
        {
            samples[i] = 0.0f;
            clean = false;
        }
        else if (std::abs (x) > maxSampleMagnitude)
        {
            samples[i] = x > 0.0f ? maxSampleMagnitude : -maxSampleMagnitude;
            clean = false;
        }
    }

    return clean;
}

// Fills in trustedFrames and uncompressed on the way and stops at the first bound that is broken.
// The refusal is left untouched when the header passes, so the caller must hand in a fresh record.
void AudioFileOpener::checkHeader (const juce::AudioFormatReader& reader, juce::int64 fileSize, Opened& opened)
{
    const auto refuse = [&opened] (Refusal refusal, const juce::String& problem)
    {
        opened.refusal = refusal;
        opened.problem = problem;
    };

    const auto channels = (juce::int64) reader.numChannels;
    const auto rate = reader.sampleRate;
    const auto bits = (int) reader.bitsPerSample;
    const auto frames = reader.lengthInSamples;

    if (channels < 1 || channels > maxChannels)
        return refuse (channels < 1 ? Refusal::noFrames : Refusal::outOfBounds, "channels " + juce::String (channels));

    // Written as a negated range so that a NaN rate is refused too. A rate of 0 gives sampleRate,
    // while 500 gives outOfBounds.
    if (! (rate >= minSampleRate && rate <= maxSampleRate))
        return refuse (rate <= 0.0 ? Refusal::sampleRate : Refusal::outOfBounds, "sample rate " + juce::String (rate));

    opened.uncompressed = isUncompressed (reader);

    const auto plainBits = bits == 8 || bits == 16 || bits == 24 || bits == 32 || (bits == 64 && reader.usesFloatingPointData);

    // For plain samples this also keeps the divisor below above zero. Stereo at 16 bits takes 4
    // bytes a frame, so a file of 1,000,000 bytes is trusted for at most 250,000 frames, whatever
    // its header claims.
    if (opened.uncompressed ? ! plainBits : (bits < 1 || bits > maxBitsPerSample))
        return refuse (Refusal::outOfBounds, "bit depth " + juce::String (bits));

    // A file of plain samples holds no more frames than its bytes; what else
    // its header says is not looked at.
    opened.trustedFrames = opened.uncompressed ? std::min (frames, fileSize / (channels * bits / 8)) : frames;

    if (opened.trustedFrames < 1)
        return refuse (Refusal::noFrames, "no frames");

    // At 44100 Hz the limit is 7200 * 44100 = 317,520,000 frames.
    if ((double) opened.trustedFrames > maxSeconds * rate)
        return refuse (Refusal::outOfBounds, "length " + juce::String (frames) + " frames");
}

AudioFileOpener::Opened AudioFileOpener::open (const juce::File& file)
{
    // A file that can't be opened arrives as a null stream, which the other overload turns into a
    // refusal.
    return open (file, file.createInputStream());
}

AudioFileOpener::Opened AudioFileOpener::open (const juce::File& file, std::unique_ptr<juce::InputStream> stream)
{
    Opened opened;

    if (stream == nullptr)
    {
        opened.refusal = Refusal::unreadable;
        opened.problem = "can't be opened";
        return opened;
    }

    // Not const: a filtered view replaces the stream further down and begins at 0.
    auto start = stream->getPosition();

    // No framework reader parses a chunk before its size and counts are
    // checked; chunks that fail are hidden from it.
    const auto chunks = ChunkStructureCheck::check (*stream);

    if (chunks.kind == ChunkStructureCheck::Kind::refused)
    {
        opened.refusal = Refusal::unreadable;
        opened.problem = "damaged chunks: " + chunks.problem;
        return opened;
    }

    // Nor is a Vorbis stream decoded before its setup is known to be one the
    // decoder can't divide by zero with.
    {
        stream->setPosition (start);
        char capture[4] {};

        // Decided by the first four bytes and not by the extension, as a misnamed Ogg file can
        // still reach the Vorbis reader through the other formats.
        if (stream->read (capture, 4) == 4 && std::memcmp (capture, "OggS", 4) == 0)
        {
            stream->setPosition (start);

            if (const auto problem = VorbisSetupCheck::check (*stream); problem.isNotEmpty())
            {
                opened.refusal = Refusal::unreadable;
                opened.problem = "damaged Vorbis headers: " + problem;
                return opened;
            }
        }
    }

    stream->setPosition (start);

    if (chunks.kind == ChunkStructureCheck::Kind::filtered)
    {
        stream = ChunkStructureCheck::makeView (std::move (stream), chunks);
        start = 0;
    }

    // Taken after the view is in place, so the frame limit counts the bytes the reader will see,
    // without the hidden chunks.
    const auto fileSize = stream->getTotalLength();
    auto* own = formats.findFormatForFileExtension (extensionOf (file));
    const bool namedMp3 = own != nullptr && isMp3 (*own);

    juce::Array<juce::AudioFormat*> candidates;

    if (own != nullptr)
        candidates.add (own);

    // MP3 is left out here, so it can be a candidate only as the format of the file's own
    // extension.
    for (auto* format : formats)
        if (format != own && ! isMp3 (*format))
            candidates.add (format);

    for (auto* format : candidates)
    {
        stream->setPosition (start);

        if (isMp3 (*format) && ! (namedMp3 && looksLikeMpegAudio (*stream)))
            continue;

        stream->setPosition (start);
        // With false, a format that refuses leaves the stream alive for the next candidate. A
        // reader that is made owns it, hence the release below; without that the stream would be
        // deleted twice.
        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.get(), false));

        if (reader == nullptr)
            continue;

        // The reader owns the stream from here on.
        stream.release();
        checkHeader (*reader, fileSize, opened);

        if (opened.refusal == Refusal::none && reader->getFormatName().startsWithIgnoreCase ("Ogg")
            && ! oggStreamsAgree (file))
        {
            opened.refusal = Refusal::outOfBounds;
            opened.problem = "Ogg streams that differ in channels or rate";
        }

        // A refused reader is destroyed on return and takes the stream with it; no further format
        // is tried.
        if (opened.refusal == Refusal::none)
            opened.reader = std::move (reader);

        return opened;
    }

    opened.refusal = Refusal::unreadable;
    opened.problem = "no format reads it";
    return opened;
}

AudioFileOpener::Opened AudioFileOpener::openMapped (const juce::File& file)
{
    Opened opened;
    auto* format = formats.findFormatForFileExtension (extensionOf (file));

    if (format == nullptr || isMp3 (*format))
        return opened;

    // The mapped reader parses the file itself: only one whose chunks all
    // check out is mapped.
    {
        // The scope closes this stream before the file is mapped. A filtered result won't do,
        // since hiding chunks needs a view and the mapped reader works on the file itself.
        juce::FileInputStream in (file);

        if (! in.openedOk() || ChunkStructureCheck::check (in).kind != ChunkStructureCheck::Kind::clean)
            return opened;
    }

    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format->createMemoryMappedReader (file));

    if (mapped == nullptr)
        return opened;

    checkHeader (*mapped, file.getSize(), opened);

    if (opened.refusal != Refusal::none || ! opened.uncompressed)
        return opened;

    // Only the trusted frames are mapped, not the header's count. On failure a fresh record goes
    // back, so the values just filled in don't reach the caller.
    if (! mapped->mapSectionOfFile ({ 0, opened.trustedFrames }))
        return {};

    opened.memoryMapped = true;
    opened.reader = std::move (mapped);
    return opened;
}

} // namespace vexa
