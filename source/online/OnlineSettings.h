#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// Where the online services reach the maker's hosts, and the few values that
// go with them. Each has a built-in default; a deployment or a test overrides
// it with an environment variable or with a one-line file of the same name in
// the data folder's "config" folder (the variable wins). Any thread; read anew
// on every call.
class OnlineSettings
{
public:
    enum class Key
    {
        storeHost,       // the shop's web pages and the account API
        storeApiHost,    // pack contents
        objectStoreHost, // pack archives and samples
        softwareSite,    // release notes and downloads
        analyticsHost,   // usage events
        geoHost,         // the geo-IP look-up
        geoAccessKey,    // no built-in value: without one, no look-up is made
        scramblerKey,    // reads passwords that older versions kept in settings.xml
        requestTimeoutMs // connection and stall time-out of every request
    };

    static juce::String get (Key key);
    static int getRequestTimeoutMs();

    // The environment variable and the config file name of a key.
    static juce::String environmentName (Key key);
    static juce::String fileName (Key key);

    static constexpr const char* configFolderName = "config";
    static constexpr int defaultRequestTimeoutMs = 30000;
};

} // namespace vexa
