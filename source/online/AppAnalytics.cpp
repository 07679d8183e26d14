/*
 * Turns usage events into form parameters and hands them to an AnalyticsDestination that exists
 * only while analytics is on. Before the first setEnabled, logEvent stores events in a queue;
 * switching on makes the destination, starts finding the country and city, and replays the queue.
 * A start-up event that comes before the place is known goes back into the queue, and a timer
 * replays it later. The main lock may be held while the place's own lock is taken, so never take
 * them the other way round.
 */
#include "online/AppAnalytics.h"

#include "online/OnlineSettings.h"
#include "online/WebRequest.h"
#include "platform/DeviceIdentity.h"
#include "platform/OwnFile.h"
#include "platform/ThreadHeapTopRelease.h"
#include "state/DataFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <ctime>

namespace vexa
{

namespace
{
    constexpr const char* unknownPlace = "Unknown";
    constexpr size_t geoReplyBufferSize = 32768;

    juce::File geoCacheFile()
    {
        // No data folder gives an empty File, which lookupGeoLocation takes to mean there is
        // nowhere to write the cache.
        const auto folder = getDataFolder();
        return folder == juce::File() ? juce::File() : folder.getChildFile (AppAnalytics::geoCacheFileName);
    }

    // The name or e-mail of the user stays on the machine.
    juce::var withoutPersonalFields (const juce::var& data)
    {
        // The var shares its object with the caller, so the property is removed from a clone and
        // the caller's data stays whole.
        if (auto* object = data.getDynamicObject(); object != nullptr && object->hasProperty ("user"))
        {
            auto copy = object->clone();
            copy->removeProperty ("user");
            return juce::var (copy.get());
        }

        return data;
    }
}

AppAnalytics::AppAnalytics()
    : AppAnalytics (AnalyticsDestination::defaultInitialPeriodMs)
{
}

// The task captures nothing of this object. A future from std::async waits for its task when
// destroyed, so destruction may wait for the id even if analytics was never switched on.
AppAnalytics::AppAnalytics (int destinationPeriodMs_)
    : destinationPeriodMs (destinationPeriodMs_),
      deviceUserId (std::async (std::launch::async, []
                                {
                                    const ThreadHeapTopRelease releaseAtTheEnd;
                                    return makeUserId();
                                }))
{
}

AppAnalytics::~AppAnalytics()
{
    stopTimer();
    // Declared outside the locked block so that the destination is destroyed after the lock is
    // released: its destructor may wait for queued sends, and other threads calling in here should
    // not wait with it.
    std::unique_ptr<AnalyticsDestination> leaving;
    {
        const juce::ScopedLock sl (lock);
        leaving = std::move (destination);
    }
}

void AppAnalytics::setPluginFormat (const juce::String& format)
{
    const juce::ScopedLock sl (lock);
    pluginFormat = format;
}

void AppAnalytics::setTotalSampleLibraryCount (int count)
{
    const juce::ScopedLock sl (lock);
    totalSampleLibraryCount = count;
}

void AppAnalytics::setSourceCounts (int sources, int purchases)
{
    const juce::ScopedLock sl (lock);
    sourcesCount = sources;
    purchasesCount = purchases;
}

void AppAnalytics::setCurrentTrackBPM (double bpm)
{
    const juce::ScopedLock sl (lock);
    currentTrackBPM = bpm;
}

bool AppAnalytics::isGeoKnown() const
{
    const juce::ScopedLock sl (geo->lock);
    return geo->known;
}

juce::String AppAnalytics::getCountry() const
{
    const juce::ScopedLock sl (geo->lock);
    return geo->country;
}

juce::String AppAnalytics::getCity() const
{
    const juce::ScopedLock sl (geo->lock);
    return geo->city;
}

size_t AppAnalytics::getQueuedCount() const
{
    const juce::ScopedLock sl (lock);
    return queued.size();
}

// The pointer is borrowed: it dangles once setEnabled (false) or the destructor has run.
AnalyticsDestination* AppAnalytics::getDestination() const
{
    const juce::ScopedLock sl (lock);
    return destination.get();
}

void AppAnalytics::setEnabled (bool shouldBeEnabled)
{
    // The queue is swapped out and replayed from a local copy because logEvent may put an event
    // back into it. With a start-up and a login event waiting, the login goes to the destination
    // while the start-up event returns to the queue until the place is known.
    std::deque<Queued> replay;
    std::unique_ptr<AnalyticsDestination> leaving;
    {
        const juce::ScopedLock sl (lock);
        enabled = shouldBeEnabled;
        optInKnown = true;

        if (shouldBeEnabled)
        {
            // An existing destination is kept, so enabling twice neither starts a new session nor
            // loses its queued events.
            if (destination == nullptr)
                createDestination();

            destination->resumeLogging();
            destination->setActive (true);
            std::swap (replay, queued);
        }
        else if (destination != nullptr)
        {
            // Ends a request in flight and makes later sends return false, so the destructor's
            // wait for the queue can end at the first of them.
            destination->stopLoggingEvents();
            leaving = std::move (destination);
        }
    }

    // Outside the lock: the leaving destination gives its last event a period.
    leaving.reset();

    for (const auto& event : replay)
        logEvent (event.type, event.data);
}

// The caller must hold the lock. At 256 entries the new event is dropped and the older ones stay;
// the log tells of it once in this object's life.
void AppAnalytics::queue (int type, const juce::var& data)
{
    if (queued.size() >= maxQueuedEvents)
    {
        if (! droppedLogged)
            log->log ("AppAnalytics:: queue full, dropping events");

        droppedLogged = true;
        return;
    }

    queued.push_back ({ type, data });
}

// Builds and hands over the event in one locked stretch. The lock is re-entrant, so queue and the
// destination's logEvent can be called with it held.
void AppAnalytics::logEvent (int type, const juce::var& data)
{
    AnalyticsDestination::Event event;
    {
        const juce::ScopedLock sl (lock);

        if (! optInKnown)
        {
            queue (type, data);
            return;
        }

        if (! enabled || destination == nullptr)
            return;

        event.userId = userId;
        auto& parameters = event.parameters;
        parameters.set ("timeStamp", makeTimeStamp (juce::Time::getCurrentTime()));
        parameters.set ("version", version);
        // Stays as it is for the remove-library and the two upgrade events, whose data is not
        // sent; the other named events overwrite it.
        parameters.set ("eventData", "{}");

        const auto details = withoutPersonalFields (data);

        if (type == startupEvent)
        {
            if (! isGeoKnown())
            {
                // The data is stored as it came, since the replay runs through logEvent from the
                // start and takes the personal fields out then.
                queue (type, data);
                startTimer (geoWaitMs);
                return;
            }

            // Cloned because the app info is added to it, and without a "user" property details is
            // still the caller's own object. Data that is no object starts as an empty one.
            auto object = details.getDynamicObject() != nullptr ? details.getDynamicObject()->clone()
                                                                : juce::DynamicObject::Ptr (new juce::DynamicObject());
            addAppInfo (*object);
            parameters.set ("eventType", getEventTypeName (type));
            parameters.set ("eventData", juce::JSON::toString (juce::var (object.get()), true));
        }
        else if (type == removeLibraryEvent || type == upgradeDownloadedEvent || type == upgradeInstalledEvent)
        {
            parameters.set ("eventType", getEventTypeName (type));
        }
        else if (getEventTypeName (type).isNotEmpty())
        {
            parameters.set ("eventType", getEventTypeName (type));
            parameters.set ("eventData", juce::JSON::toString (details, true));
        }

        // Under the lock: a switch-off on the message thread can't take the
        // destination away from a job thread's event half-way.
        destination->logEvent (event);
    }
}

void AppAnalytics::timerCallback()
{
    std::deque<Queued> replay;
    {
        const juce::ScopedLock sl (lock);

        // The timer keeps running, so this is asked again every 500 ms until the look-up thread
        // has set known.
        if (! isGeoKnown())
            return;

        stopTimer();
        // known never goes back to false, so a replayed start-up event can't land in the queue
        // again for want of a place. If analytics was switched off meanwhile, logEvent drops the
        // events.
        std::swap (replay, queued);
    }

    for (const auto& event : replay)
        logEvent (event.type, event.data);
}

// Called with the lock held. The future can be read only once and get waits for its thread; after
// that it is no longer valid, and a later destination uses the userId already stored.
void AppAnalytics::createDestination()
{
    if (deviceUserId.valid())
        userId = deviceUserId.get();
    if (userId.isEmpty())
        userId = makeUserId();
    // Each destination gets a new session id, so switching analytics off and on begins a new
    // session.
    destination = std::make_unique<AnalyticsDestination> (juce::Uuid().toString(), destinationPeriodMs);
    loadGeoLocation();
}

void AppAnalytics::loadGeoLocation()
{
    // A missing file reports a modification time of zero, which makes it far older than the 14
    // days allowed and leads to the look-up.
    const auto cache = geoCacheFile();

    // The cache's age runs from its creation: a rewrite keeps its time.
    juce::String text;

    // Anything but a sane regular file is no cache: a new lookup replaces it.
    if (juce::Time::currentTimeMillis() - cache.getLastModificationTime().toMilliseconds() < geoCacheLifetimeMs
        && OwnFile::readText (cache, text, OwnFile::Format::json) == OwnFile::Result::ok)
    {
        juce::String country, city;

        if (readGeoReply (text, country, city))
        {
            // Country, city and known change under one lock, so whoever sees known set also finds
            // both names.
            const juce::ScopedLock sl (geo->lock);
            geo->country = country;
            geo->city = city;
            geo->known = true;
            return;
        }
    }

    juce::Thread::launch ([shared = geo]
                          {
                              const ThreadHeapTopRelease releaseAtTheEnd;
                              lookupGeoLocation (shared);
                          });
}

// Serves the cached text and the live reply alike. Both names must be strings, or the outputs are
// left untouched and the text counts as no answer.
bool AppAnalytics::readGeoReply (const juce::String& text, juce::String& country, juce::String& city)
{
    const auto json = juce::JSON::parse (text);

    if (json.getDynamicObject() == nullptr || ! json["country_name"].isString() || ! json["city"].isString())
        return false;

    country = json["country_name"].toString();
    city = json["city"].toString();
    return true;
}

void AppAnalytics::lookupGeoLocation (std::shared_ptr<Geo> shared)
{
    // These stand when there is no key or no usable reply. known is set either way, so a failed
    // look-up does not hold the start-up event back for good.
    juce::String country (unknownPlace), city (unknownPlace);
    const auto key = OnlineSettings::get (OnlineSettings::Key::geoAccessKey);

    // Without an access key there is no look-up to make.
    if (key.isNotEmpty())
    {
        const auto address = OnlineSettings::get (OnlineSettings::Key::geoHost) + "/check?access_key="
                             + juce::URL::addEscapeChars (key, true) + "&fields=country_name,city";
        WebRequest request;
        const auto reply = request.get (address, geoReplyBufferSize);
        juce::String foundCountry, foundCity;

        // Only a reply that parsed is written to the cache, so an error reply never replaces it.
        if (readGeoReply (reply, foundCountry, foundCity))
        {
            country = foundCountry;
            city = foundCity;
            const auto cache = geoCacheFile();
            const auto created = cache.existsAsFile() ? cache.getLastModificationTime() : juce::Time();

            if (cache != juce::File() && cache.replaceWithText (reply, false, false, "\r\n") && created != juce::Time())
                cache.setLastModificationTime (created);
        }
    }

    // Taken only after the network and file work, so isGeoKnown and the getters don't wait for the
    // request.
    const juce::ScopedLock sl (shared->lock);
    shared->country = country;
    shared->city = city;
    shared->known = true;
}

// The caller must hold the main lock, which guards the counts, the format and the tempo read here.
// Numbers are sent as text, the tempo with two decimals: 120 becomes "120.00".
void AppAnalytics::addAppInfo (juce::DynamicObject& data) const
{
    data.setProperty ("OS", juce::SystemStats::getOperatingSystemName());
    data.setProperty ("DAW", juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone
                                 ? juce::String ("Standalone")
                                 : juce::String (juce::PluginHostType().getHostDescription()));
    data.setProperty ("TLVersion", version);
    data.setProperty ("pluginFormat", pluginFormat);
    data.setProperty ("totalSampleLibraryCount", juce::String (totalSampleLibraryCount));
    data.setProperty ("sourcesCount", juce::String (sourcesCount));
    data.setProperty ("purchasesCount", juce::String (purchasesCount));
    data.setProperty ("currentTrackBPM", juce::String (currentTrackBPM, 2));
    data.setProperty ("country", getCountry());
    data.setProperty ("city", getCity());
}

// The same identity text gives the same id, at most 16 hex digits, in every process on the
// machine.
juce::String AppAnalytics::makeUserId()
{
    // The machine's stable identifier, as the framework would give it.
    return juce::String::toHexString (getDeviceIdentity().hashCode64());
}

juce::String AppAnalytics::makeTimeStamp (const juce::Time& time)
{
    // Whole seconds only: 1999 ms becomes 1.
    const auto seconds = (std::time_t) (time.toMilliseconds() / 1000);
    std::tm local {};

#if JUCE_WINDOWS
    const auto failed = localtime_s (&local, &seconds) != 0; // Windows' own, arguments the other way round
#else
    const auto failed = localtime_r (&seconds, &local) == nullptr;
#endif

    if (failed)
        local = std::tm {};

    char text[64] = {};
    std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%SZ", &local);
    return text;
}

// The names stand in the order of EventType and are picked by index, so a new type needs its name
// at the same place. 3 gives "RemoveLibrary"; -1 and 12 are outside the table and give an empty
// string.
juce::String AppAnalytics::getEventTypeName (int type)
{
    static const char* const names[] = { "Startup", "Shutdown", "AddLibrary", "RemoveLibrary",
                                         "UpgradeDownloaded", "UpgradeInstalled", "Login", "Logout",
                                         "DownloadSingle", "DownloadAll", "DownloadZip", "AddCustomTag" };
    return type >= 0 && type < (int) std::size (names) ? juce::String (names[type]) : juce::String();
}

} // namespace vexa
