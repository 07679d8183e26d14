#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vexa
{

// The stream a reader decodes from, watched for where the data really ends,
// since a damaged header may promise more than the file holds.
//
// ranDry: the decoder asked for more and found nothing left (or asked whether
// anything is left and heard no). Reset it once the reader is open: readers
// look at the end of a file while they parse its header.
//
// cutShort, set only while watching, once the header is parsed: an
// uncompressed file is cut short when any read comes back short. The FLAC and
// Ogg decoders read ahead in chunks, so a short read is normal for them; but
// finding nothing left while a block other than the last is decoded means the
// data ends before the header says (and decoding on would only make silence up
// to a length the header may have made up). A FLAC header gives the exact
// count of frames and its decoder reads no further than the last one, so for
// it (exactLength) finding nothing left is cut short in the last block too,
// whatever the file's length. An Ogg stream's length is its last page's, read
// at its end; an MP3's length is an estimate, so its end proves nothing.
//
// One thread: the one reading.
class WatchedInputStream : public juce::InputStream
{
public:
    explicit WatchedInputStream (std::unique_ptr<juce::InputStream> source);

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;

    bool ranDry = false;

    bool watching = false;
    bool uncompressed = false;
    bool inLastBlock = false;
    bool exactLength = false;
    bool cutShort = false;

private:
    std::unique_ptr<juce::InputStream> source;
};

} // namespace vexa
