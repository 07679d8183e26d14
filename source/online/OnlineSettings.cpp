#include "online/OnlineSettings.h"

#include "online/LinkPolicy.h"
#include "platform/OwnFile.h"
#include "state/DataFolder.h"

namespace vexa
{

namespace
{
    struct Entry
    {
        OnlineSettings::Key key;
        const char* name;
        const char* environment;
        const char* defaultValue;
        bool isAddress;
    };

    constexpr Entry entries[] = {
        { OnlineSettings::Key::storeHost, "storeHost", "VEXA_STORE_HOST", "https://www.vexa.example", true },
        { OnlineSettings::Key::storeApiHost, "storeApiHost", "VEXA_STORE_API_HOST", "https://www.vexa.example", true },
        { OnlineSettings::Key::objectStoreHost, "objectStoreHost", "VEXA_OBJECT_STORE_HOST", "https://packs.vexa.example", true },
        { OnlineSettings::Key::softwareSite, "softwareSite", "VEXA_SOFTWARE_SITE", "https://software.vexa.example", true },
        { OnlineSettings::Key::analyticsHost, "analyticsHost", "VEXA_ANALYTICS_HOST", "https://analytics.vexa.example", true },
        { OnlineSettings::Key::geoHost, "geoHost", "VEXA_GEO_HOST", "https://api.ipstack.com", true },
        { OnlineSettings::Key::geoAccessKey, "geoAccessKey", "VEXA_GEO_ACCESS_KEY", "", false },
        { OnlineSettings::Key::scramblerKey, "scramblerKey", "VEXA_SCRAMBLER_KEY", "vexatonal", false },
        { OnlineSettings::Key::requestTimeoutMs, "requestTimeoutMs", "VEXA_REQUEST_TIMEOUT_MS", "30000", false },
    };

    const Entry& entryFor (OnlineSettings::Key key)
    {
        for (const auto& entry : entries)
            if (entry.key == key)
                return entry;

        jassertfalse;
        return entries[0];
    }
}

juce::String OnlineSettings::environmentName (Key key)
{
    return entryFor (key).environment;
}

juce::String OnlineSettings::fileName (Key key)
{
    return entryFor (key).name;
}

juce::String OnlineSettings::get (Key key)
{
    const auto& entry = entryFor (key);
    juce::String value = juce::SystemStats::getEnvironmentVariable (entry.environment, {}).trim();

    if (value.isEmpty())
    {
        const auto file = getDataFolder().getChildFile (configFolderName).getChildFile (entry.name);

        // Only a sane regular file: a pipe there must not hold the caller up.
        if (juce::String text; OwnFile::readText (file, text) == OwnFile::Result::ok)
            value = text.trim();
    }

    // A host in clear (or of another scheme) would carry the password and
    // the token where anyone on the way reads them: only https, and http to
    // this computer for tests, are taken.
    if (entry.isAddress && value.isNotEmpty() && ! LinkPolicy::isAllowed (value))
        value = {};

    if (value.isEmpty())
        value = entry.defaultValue;

    // Callers append paths that begin with a slash.
    return entry.isAddress ? value.trimCharactersAtEnd ("/") : value;
}

int OnlineSettings::getRequestTimeoutMs()
{
    const auto value = get (Key::requestTimeoutMs).getIntValue();
    return value > 0 ? value : defaultRequestTimeoutMs;
}

} // namespace vexa
