/*
 * Keeps one sample's settings and analysis values and derives key names, beat counts and a tempo
 * from them. The set methods here write a value and then send a change message, while the store
 * methods and setPreview only write, so a derived class can change many fields and announce them
 * once. The key table, the name lookup and the pitch class share one numbering, with three keys to
 * each pitch class.
 */
#include "state/SampleFile.h"

namespace vexa
{

// The index is the key number, so the order is part of the data: key 5 is "C# maj".
// getKeyPitchClass relies on the groups of three.
const std::array<const char*, SampleFile::lastKey + 1> SampleFile::keyNames {
    "No Key",
    "C",  "C maj",  "C min",
    "C#", "C# maj", "C# min",
    "D",  "D maj",  "D min",
    "D#", "D# maj", "D# min",
    "E",  "E maj",  "E min",
    "F",  "F maj",  "F min",
    "F#", "F# maj", "F# min",
    "G",  "G maj",  "G min",
    "G#", "G# maj", "G# min",
    "A",  "A maj",  "A min",
    "A#", "A# maj", "A# min",
    "B",  "B maj",  "B min"
};

// The broken mark and the preview data belong to the live item, not to a snapshot.
SampleFile::SampleFile (const SampleFile& other)
    : juce::ChangeBroadcaster(),
      file (other.file),
      startPoint (other.startPoint),
      endPoint (other.endPoint),
      endMarkerEnabled (other.endMarkerEnabled),
      loop (other.loop),
      length (other.length),
      fileSize (other.fileSize),
      dateAdded (other.dateAdded),
      tempo (other.tempo),
      sampleId (other.sampleId),
      sourceId (other.sourceId),
      key (other.key),
      useFilters (other.useFilters),
      lowPassCutoff (other.lowPassCutoff),
      lowPassResonance (other.lowPassResonance),
      lowPassSlope (other.lowPassSlope),
      highPassCutoff (other.highPassCutoff),
      highPassResonance (other.highPassResonance),
      highPassSlope (other.highPassSlope),
      gain (other.gain),
      fadeIn (other.fadeIn),
      fadeOut (other.fadeOut),
      peakLevel (other.peakLevel)
{
}

//==============================================================================
void SampleFile::setStartPoint (double value)
{
    // Held within 0 to 1, so 1.2 is stored as 1.0. Start and end are clamped separately and not
    // compared with each other.
    startPoint = juce::jlimit (0.0, 1.0, value);
    sendChangeMessage();
}

void SampleFile::setEndPoint (double value)
{
    endPoint = juce::jlimit (0.0, 1.0, value);
    sendChangeMessage();
}

void SampleFile::setEndMarkerEnabled (bool enabled)
{
    endMarkerEnabled = enabled;
    sendChangeMessage();
}

void SampleFile::setLoop (bool isLoop)
{
    loop = isLoop;
    sendChangeMessage();
}

void SampleFile::setLength (int milliseconds)
{
    length = milliseconds;
    sendChangeMessage();
}

void SampleFile::setFileSize (int64_t bytes)
{
    fileSize = bytes;
    sendChangeMessage();
}

void SampleFile::setDateAdded (int64_t millisecondsSince1970)
{
    dateAdded = millisecondsSince1970;
    sendChangeMessage();
}

void SampleFile::setTempo (double bpm)
{
    tempo = bpm;
    sendChangeMessage();
}

void SampleFile::setKey (int keyNumber)
{
    key = keyNumber;
    sendChangeMessage();
}

void SampleFile::setUseFilters (bool use)
{
    useFilters = use ? 1 : 0;
    sendChangeMessage();
}

void SampleFile::setLowPass (double cutoff, double resonance, int slope)
{
    lowPassCutoff = cutoff;
    lowPassResonance = resonance;
    // Any non-zero slope becomes true, so the getter returns a flag and not the number passed in.
    lowPassSlope = slope != 0;
    sendChangeMessage();
}

void SampleFile::setHighPass (double cutoff, double resonance, int slope)
{
    highPassCutoff = cutoff;
    highPassResonance = resonance;
    highPassSlope = slope != 0;
    sendChangeMessage();
}

void SampleFile::setGain (double newGain)
{
    gain = newGain;
    sendChangeMessage();
}

void SampleFile::setFades (double fadeInTime, double fadeOutTime)
{
    fadeIn = fadeInTime;
    fadeOut = fadeOutTime;
    sendChangeMessage();
}

//==============================================================================
juce::String SampleFile::getKeyName() const
{
    // Checked before the table is indexed. Key 0 also gives "-", so the table's "No Key" entry is
    // not returned here.
    if (key < firstKey || key > lastKey)
        return "-";

    return keyNames[(size_t) key];
}

int SampleFile::getKeyPitchClass() const noexcept
{
    if (key < firstKey)
        return 0;

    // Integer division groups the keys in threes: keys 1 to 3 give 1, key 5 gives (5 - 1) / 3 + 1
    // = 2, key 36 gives 12. The result stays within 12 only for keys up to lastKey.
    return (key - 1) / keysPerPitchClass + 1;
}

double SampleFile::getLengthInBeats() const noexcept
{
    // Milliseconds times beats per minute, over the milliseconds in a minute: 2000 ms at 120 bpm
    // is 4 beats.
    return (double) length * tempo / 60000.0;
}

int SampleFile::estimateTempoFromLength()
{
    // Without a positive length the division and the folding below would have no usable value.
    if (length <= 0)
        return length;

    // A sample of 1000 ms starts at 240 and is halved to 120; one of 4000 ms starts at 60 and is
    // doubled to 120.
    auto estimate = 60000.0 / ((double) length / estimatedBeatsPerSample);

    while (estimate > tempoFoldHigh)
        estimate *= 0.5;

    // The limits are a factor of two apart and only the upper one is included, so each length has
    // one result: 150 stays, while 75 becomes 150.
    while (estimate <= tempoFoldLow)
        estimate *= 2.0;

    tempo = estimate;
    return length;
}

bool SampleFile::existsOnDisk() const
{
    // A default File means no path was set. A directory passes this test, whereas hasPreviewFile
    // accepts regular files only.
    return file != juce::File() && file.exists();
}

bool SampleFile::hasPreviewFile() const
{
    return previewFile != juce::File() && previewFile.existsAsFile();
}

juce::String SampleFile::previewNameFor (const juce::String& previewLink)
{
    // The name depends on the link alone, so the same link leads to the same file again. The hash
    // is not padded: 255 would give "ff.ogg".
    return juce::String::toHexString (previewLink.hashCode()) + ".ogg";
}

//==============================================================================
void SampleFile::setPreview (const juce::String& name, const juce::File& previewFileToUse)
{
    previewName = name;
    previewFile = previewFileToUse;
}

void SampleFile::storeAnalysis (int newLength, bool newLoop, double newTempo, int newKey) noexcept
{
    length = newLength;
    loop = newLoop;
    tempo = newTempo;
    key = newKey;
}

void SampleFile::storeSettings (bool newUseFilters,
                                double lpCutoff, double lpResonance, int lpSlope,
                                double hpCutoff, double hpResonance, int hpSlope,
                                double newFadeIn, double newFadeOut, double newGain) noexcept
{
    useFilters = newUseFilters ? 1 : 0;
    lowPassCutoff = lpCutoff;
    lowPassResonance = lpResonance;
    lowPassSlope = lpSlope != 0;
    highPassCutoff = hpCutoff;
    highPassResonance = hpResonance;
    highPassSlope = hpSlope != 0;
    fadeIn = newFadeIn;
    fadeOut = newFadeOut;
    gain = newGain;
}

void SampleFile::storeIdentity (const juce::File& newFile, int newSourceId, int64_t newFileSize, int64_t newDateAdded)
{
    // sampleId is not part of this write and keeps its value.
    file = newFile;
    sourceId = newSourceId;
    fileSize = newFileSize;
    dateAdded = newDateAdded;
}

} // namespace vexa
