/*
 * Keeps one sample's row data, analysis, tags and markers, and announces edits to them. The longer
 * constructor and setRowData() take the same path: identity and URLs first, then a preview named
 * from the preview URL. Stored markers come in as text through applyProperties(), which parses
 * them before handing them on. Where a method sends a change message, it does so last, so that a
 * listener finds the new values in place. The favourite flag has no field here: it is looked up in
 * the shared model by list id.
 */
#include "state/AudioLibraryItem.h"

#include "state/PreviewsFolder.h"
#include "platform/childFile.h"
#include "platform/MainLog.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <optional>
#include <sstream>

namespace vexa
{

namespace
{
    constexpr const char* startPointProperty = "startPoint";
    constexpr const char* endPointProperty = "endPoint";
    constexpr const char* endMarkerEnabledProperty = "endMarkerEnabled";
    // Compared exactly, case included: any other text, "On" and "1" among them, turns the end
    // marker off.
    constexpr const char* endMarkerOnValue = "on";

    // The standard text-to-double reading (leading blanks skipped, the number
    // at the start taken), independent of the host's locale. Empty when the
    // text doesn't start with a finite number.
    std::optional<double> readStoredNumber (const juce::String& text)
    {
        // Text after the number is left unread: "0.25 s" gives 0.25, also on a host whose own
        // locale writes 0,25.
        std::istringstream stream (text.toStdString());
        stream.imbue (std::locale::classic());

        double value = 0.0;
        stream >> value;

        // Without this check, empty or unreadable text would pass for a real 0. A number too large
        // for a double, such as "1e999", fails here too.
        if (stream.fail() || ! std::isfinite (value))
            return std::nullopt;

        return value;
    }
}

//==============================================================================
AudioLibraryItem::AudioLibraryItem (FavouritesModel& favouritesToUse, int listIdToUse, const juce::String& nameToUse)
    : favourites (favouritesToUse),
      listId (listIdToUse),
      name (nameToUse)
{
}

// Sends no change message and leaves the download status at notSet, so the caller has to set the
// status itself.
AudioLibraryItem::AudioLibraryItem (FavouritesModel& favouritesToUse,
                                    int listIdToUse,
                                    const juce::String& nameToUse,
                                    const juce::File& fileToUse,
                                    int sourceIdToUse,
                                    int64_t fileSizeToUse,
                                    int64_t dateAddedToUse,
                                    const juce::String& downloadUrlToUse,
                                    const juce::String& previewUrlToUse,
                                    const juce::File& previewsFolder)
    : favourites (favouritesToUse),
      listId (listIdToUse),
      name (nameToUse),
      downloadUrl (downloadUrlToUse),
      previewUrl (previewUrlToUse)
{
    storeIdentity (fileToUse, sourceIdToUse, fileSizeToUse, dateAddedToUse);

    // The initialiser list has already filled previewUrl, which the name is derived from.
    const auto previewName = previewNameFor (previewUrl);
    setPreview (previewName, childFile (previewsFolder, previewName));
}

AudioLibraryItem::~AudioLibraryItem() = default;

//==============================================================================
void AudioLibraryItem::setAnalysis (int newLength, bool newLoop, double newTempo, int newKey, uint64_t newHash)
{
    storeAnalysis (newLength, newLoop, newTempo, newKey);
    // No peak level comes with this call, so isAnalysed() stays false as long as getPeakLevel()
    // still gives peakLevelNotMeasured.
    hash = newHash;
    sendChangeMessage();
}

// Takes the analysis, the playback settings, the hash and the peak level together, so listeners
// get one message for the whole set.
void AudioLibraryItem::setSampleMeta (int newLength, bool newLoop, double newTempo, int newKey,
                                      bool newUseFilters,
                                      double lowPassCutoff, double lowPassResonance, int lowPassSlope,
                                      double highPassCutoff, double highPassResonance, int highPassSlope,
                                      double newFadeIn, double newFadeOut, double newGain,
                                      uint64_t newHash, double newPeakLevel)
{
    storeAnalysis (newLength, newLoop, newTempo, newKey);
    storeSettings (newUseFilters,
                   lowPassCutoff, lowPassResonance, lowPassSlope,
                   highPassCutoff, highPassResonance, highPassSlope,
                   newFadeIn, newFadeOut, newGain);
    hash = newHash;
    setPeakLevel (newPeakLevel);
    sendChangeMessage();
}

// setDownloadStatus() changes the same field silently; this one also notifies.
void AudioLibraryItem::setDownloaded()
{
    downloadStatus = DownloadStatus::downloaded;
    sendChangeMessage();
}

void AudioLibraryItem::setRowData (int newListId,
                                   const juce::String& newName,
                                   const juce::File& newFile,
                                   int newSourceId,
                                   int64_t newFileSize,
                                   int64_t newDateAdded,
                                   const juce::String& newDownloadUrl,
                                   const juce::String& newPreviewUrl,
                                   const juce::File& previewsFolder)
{
    // From here on the favourite methods work on the new id. The content hash, tags and download
    // status keep their values.
    listId = newListId;
    name = newName;
    storeIdentity (newFile, newSourceId, newFileSize, newDateAdded);
    downloadUrl = newDownloadUrl;
    previewUrl = newPreviewUrl;
    const auto previewName = previewNameFor (previewUrl);
    setPreview (previewName, childFile (previewsFolder, previewName));
    sendChangeMessage();
}

//==============================================================================
bool AudioLibraryItem::isAnalysed() const noexcept
{
    // Both parts are needed: an item with hash 5 but no measured peak level doesn't count as
    // analysed, nor does one with a peak level and hash 0.
    return hash != 0 && getPeakLevel() != peakLevelNotMeasured;
}

bool AudioLibraryItem::isFavourite() const
{
    return favourites.contains (listId);
}

juce::String AudioLibraryItem::getDownloadName() const
{
    // The path hash keeps two samples both named "kick.wav" in different folders apart, barring a
    // hash collision, and the same path and name give the same result each time.
    return juce::String::toHexString (getFile().getFullPathName().hashCode()) + "-" + name;
}

void AudioLibraryItem::setFavourite (bool favourite)
{
    if (favourite)
        favourites.add (listId, true);
    else
        favourites.remove (listId, true);

    // Sent even when the flag already had the requested value.
    sendChangeMessage();
}

void AudioLibraryItem::toggleFavourite()
{
    setFavourite (! isFavourite());
}

void AudioLibraryItem::addTag (const TagNode::Ptr& tag, bool notify)
{
    // A tag already held isn't added again, yet with notify set the message still goes out.
    // Passing false lets a caller add several tags and announce them once.
    if (std::find (tags.begin(), tags.end(), tag) == tags.end())
        tags.push_back (tag);

    if (notify)
        sendChangeMessage();
}

bool AudioLibraryItem::setTags (std::vector<TagNode::Ptr> newTags)
{
    // Order counts: the same tags in another order are a change, and are stored and announced.
    if (newTags == tags)
        return false;

    tags = std::move (newTags);
    sendChangeMessage();
    return true;
}

void AudioLibraryItem::removeTag (const TagNode::Ptr& tag)
{
    const auto found = std::find (tags.begin(), tags.end(), tag);

    // Only the first match goes. addTag() doesn't add a tag twice, but setTags() takes its list as
    // given, so a duplicate from there needs a second call.
    if (found != tags.end())
        tags.erase (found);

    sendChangeMessage();
}

void AudioLibraryItem::applyProperties (const std::map<juce::String, juce::String>& properties)
{
    // Writes to the marker only after a successful read: with a marker at 0.25 and the text "abc",
    // it stays at 0.25.
    auto applyMarker = [this] (const juce::String& property, const juce::String& text, double& marker)
    {
        if (const auto value = readStoredNumber (text))
        {
            marker = *value;
            return;
        }

        juce::SharedResourcePointer<MainLog>()->log ("AudioLibraryItem:: Ignoring stored " + property
                                                     + " that is not a number for file " + juce::String (listId)
                                                     + ": \"" + text + "\"");
    };

    // Working copies start from the present values, so a property absent from the map changes
    // nothing. With only "endPoint" = "0.8" in the map, storeMarkers() gets the present start and
    // 0.8.
    auto start = getStartPoint();
    auto end = getEndPoint();
    auto endMarker = isEndMarkerEnabled();

    for (const auto& [property, value] : properties)
    {
        // The map's keys differ by case, so "startPoint" and "startpoint" may both be there. Both
        // match, and the later one in map order wins if its text is readable. Unknown names are
        // skipped.
        if (property.equalsIgnoreCase (startPointProperty))
            applyMarker (property, value, start);
        else if (property.equalsIgnoreCase (endPointProperty))
            applyMarker (property, value, end);
        else if (property.equalsIgnoreCase (endMarkerEnabledProperty))
            endMarker = value == endMarkerOnValue;
    }

    // Stored after the loop because both markers go in as a pair, whatever order the properties
    // came in.
    storeMarkers (start, end);
    storeEndMarkerEnabled (endMarker);
    // Set for an empty map and after ignored entries too: it says the properties were gone
    // through, not that one took effect.
    propertiesApplied = true;
    sendChangeMessage();
}

} // namespace vexa
