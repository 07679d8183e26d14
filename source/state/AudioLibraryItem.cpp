#include "state/AudioLibraryItem.h"

#include "platform/runOnMessageThread.h"
#include "state/PreviewsFolder.h"
#include "platform/MainLog.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <mutex>
#include <optional>
#include <sstream>

namespace vexa
{

namespace
{
    constexpr const char* startPointProperty = "startPoint";
    constexpr const char* endPointProperty = "endPoint";
    constexpr const char* endMarkerEnabledProperty = "endMarkerEnabled";
    constexpr const char* endMarkerOnValue = "on";

    // The standard text-to-double reading (leading blanks skipped, the number
    // at the start taken), independent of the host's locale. Empty when the
    // text doesn't start with a finite number.
    std::optional<double> readStoredNumber (const juce::String& text)
    {
        std::istringstream stream (text.toStdString());
        stream.imbue (std::locale::classic());

        double value = 0.0;
        stream >> value;

        if (stream.fail() || ! std::isfinite (value))
            return std::nullopt;

        return value;
    }
}

//==============================================================================
// The favourites model's listener on behalf of an item. It outlives the item
// so that an item released on another thread can unregister later, on the
// message thread, instead of waiting for the message-manager lock there.
class AudioLibraryItem::FavouritesRelay : public juce::ChangeListener
{
public:
    explicit FavouritesRelay (AudioLibraryItem& ownerToUse) : owner (&ownerToUse) {}

    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (owner != nullptr)
            owner->changeListenerCallback (source);
    }

    // Returns once no callback into the owner is running or can start.
    void detach()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        owner = nullptr;
        detached = true;
    }

    bool isDetached()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return detached;
    }

    // Relays whose removal could no longer be posted (the message loop has
    // stopped) stay alive to the end of the process, so the model never
    // holds a dangling listener.
    static void keepForever (std::shared_ptr<FavouritesRelay> relay)
    {
        static std::mutex graveyardMutex;
        static std::vector<std::shared_ptr<FavouritesRelay>> graveyard;

        const std::lock_guard<std::mutex> lock (graveyardMutex);
        graveyard.push_back (std::move (relay));
    }

private:
    std::mutex mutex;
    AudioLibraryItem* owner;
    bool detached = false;
};

//==============================================================================
AudioLibraryItem::AudioLibraryItem (int listIdToUse, const juce::String& nameToUse)
    : listId (listIdToUse),
      name (nameToUse)
{
    attachToFavourites();
}

AudioLibraryItem::AudioLibraryItem (int listIdToUse,
                                    const juce::String& nameToUse,
                                    const juce::File& fileToUse,
                                    int sourceIdToUse,
                                    int64_t fileSizeToUse,
                                    int64_t dateAddedToUse,
                                    const juce::String& downloadUrlToUse,
                                    const juce::String& previewUrlToUse)
    : listId (listIdToUse),
      name (nameToUse),
      downloadUrl (downloadUrlToUse),
      previewUrl (previewUrlToUse)
{
    storeIdentity (fileToUse, sourceIdToUse, fileSizeToUse, dateAddedToUse);

    const auto previewName = previewNameFor (previewUrl);
    setPreview (previewName, getPreviewsFolderLocation().getChildFile (previewName));

    attachToFavourites();
}

AudioLibraryItem::~AudioLibraryItem()
{
    detachFromFavourites();
}

void AudioLibraryItem::attachToFavourites()
{
    relay = std::make_shared<FavouritesRelay> (*this);

    runOnMessageThread ([model = favourites, r = relay]() mutable
    {
        if (! r->isDetached())
            model->addChangeListener (r.get());
    });
}

void AudioLibraryItem::detachFromFavourites()
{
    relay->detach();

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        favourites->removeChangeListener (relay.get());
        return;
    }

    auto model = favourites;
    auto r = relay;

    if (! juce::MessageManager::callAsync ([model, r]() mutable { model->removeChangeListener (r.get()); }))
        FavouritesRelay::keepForever (std::move (relay));
}

//==============================================================================
void AudioLibraryItem::setAnalysis (int newLength, bool newLoop, double newTempo, int newKey, uint64_t newHash)
{
    storeAnalysis (newLength, newLoop, newTempo, newKey);
    hash = newHash;
    sendChangeMessage();
}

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
                                   const juce::String& newPreviewUrl)
{
    listId = newListId;
    name = newName;
    storeIdentity (newFile, newSourceId, newFileSize, newDateAdded);
    downloadUrl = newDownloadUrl;
    previewUrl = newPreviewUrl;
    setPreviewName (previewNameFor (previewUrl));
    sendChangeMessage();
}

//==============================================================================
bool AudioLibraryItem::isAnalysed() const noexcept
{
    return hash != 0 && getPeakLevel() != peakLevelNotMeasured;
}

bool AudioLibraryItem::isFavourite() const
{
    return favourites->contains (listId);
}

juce::String AudioLibraryItem::getDownloadName() const
{
    return juce::String::toHexString (getFile().getFullPathName().hashCode()) + "-" + name;
}

void AudioLibraryItem::setFavourite (bool favourite)
{
    if (favourite)
        favourites->add (listId, true);
    else
        favourites->remove (listId, true);

    sendChangeMessage();
}

void AudioLibraryItem::toggleFavourite()
{
    setFavourite (! isFavourite());
}

void AudioLibraryItem::addTag (const TagNode::Ptr& tag, bool notify)
{
    if (std::find (tags.begin(), tags.end(), tag) == tags.end())
        tags.push_back (tag);

    if (notify)
        sendChangeMessage();
}

void AudioLibraryItem::removeTag (const TagNode::Ptr& tag)
{
    const auto found = std::find (tags.begin(), tags.end(), tag);

    if (found != tags.end())
        tags.erase (found);

    sendChangeMessage();
}

void AudioLibraryItem::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &favourites.getObject())
        return;

    const auto changed = favourites->getLastChangedId();

    if (changed == listId || changed == -1)
        sendChangeMessage();
}

void AudioLibraryItem::applyProperties (const std::map<juce::String, juce::String>& properties)
{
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

    auto start = getStartPoint();
    auto end = getEndPoint();
    auto endMarker = isEndMarkerEnabled();

    for (const auto& [property, value] : properties)
    {
        if (property.equalsIgnoreCase (startPointProperty))
            applyMarker (property, value, start);
        else if (property.equalsIgnoreCase (endPointProperty))
            applyMarker (property, value, end);
        else if (property.equalsIgnoreCase (endMarkerEnabledProperty))
            endMarker = value == endMarkerOnValue;
    }

    storeMarkers (start, end);
    storeEndMarkerEnabled (endMarker);
    propertiesApplied = true;
    sendChangeMessage();
}

} // namespace vexa
