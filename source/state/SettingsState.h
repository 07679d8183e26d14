/*
 * Declares the settings store: one ValueTree, the property names it uses, the defaults, and a
 * cached value for each property. Reading a cached value gives the stored property or its default,
 * and assigning one writes the tree, whose listener callback then sends a change message. Saving
 * is a separate step after any number of assignments. The identifiers double as the attribute
 * names in the saved file, so they are part of its format.
 */
#pragma once

#include "platform/MainLog.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace vexa
{

// The user's preferences for the whole process, persisted in "settings.xml"
// in the data folder. Held through juce::SharedResourcePointer<SettingsState>.
// Message thread only. A set never saves by itself: callers save after it.
class SettingsState : public juce::ChangeBroadcaster,
                      private juce::ValueTree::Listener
{
public:
    // Reads the settings file before it returns, so the cached values are ready for use at once.
    SettingsState();
    ~SettingsState() override;

    // Writes the tree to "settings.xml" through a temporary file.
    void save();

    // Change properties through this reference, but don't assign another tree to it: the cached
    // values would stay bound to the old one.
    juce::ValueTree& getState() noexcept { return state; }

    // Returns an empty File when there is no data folder.
    static juce::File getSettingsFile();

    // Also the root tag load insists on; with another name, existing files would be treated as
    // unreadable and set aside.
    static inline const juce::Identifier settingsType { "SETTINGS" };
    static constexpr const char* settingsFileName = "settings.xml";
    // A file that can't be read is kept under this name beside it.
    static constexpr const char* unreadableFileRoot = "settings.unreadable";

    // Renaming an identifier's text orphans the value stored under the old name, and the setting
    // falls back to its default.
    static inline const juce::Identifier autoPlayId { "autoPlay" };
    static inline const juce::Identifier loopPreviewId { "loopPreview" };
    static inline const juce::Identifier zeroLatencyId { "zeroLatency" };
    static inline const juce::Identifier autoCheckForUpdatesId { "autoCheckForUpdates" };
    static inline const juce::Identifier sendAnalyticsId { "sendAnalytics" };
    static inline const juce::Identifier showTooltipsId { "showTooltips" };
    static inline const juce::Identifier minimumLoopLengthMsecsId { "minimumLoopLengthMsecs" };
    static inline const juce::Identifier useSystemFontsId { "useSystemFonts" };
    static inline const juce::Identifier pathForRenderedFilesId { "pathForRenderedFiles" };
    static inline const juce::Identifier useCustomRenderedFilesPathId { "useCustomRenderedFilesPath" };
    static inline const juce::Identifier renderedPathMaxSizeInGBId { "renderedPathMaxSizeInGB" };
    static inline const juce::Identifier limitRenderedFilesStorageId { "limitRenderedFilesStorage" };
    static inline const juce::Identifier showAtoZSectionHeadersId { "showAtoZSectionHeaders" };
    static inline const juce::Identifier hideUnselectableTagsInAtoZId { "hideUnselectableTagsInAtoZ" };
    static inline const juce::Identifier tagDeleteAlwaysId { "tagDeleteAlways" };
    static inline const juce::Identifier contentDownloadPathId { "contentDownloadPath" };
    static inline const juce::Identifier syncBPMId { "syncBPM" };
    static inline const juce::Identifier useRMSMeteringId { "useRMSMetering" };
    static inline const juce::Identifier rememberMeId { "rememberMe" };
    static inline const juce::Identifier usernameId { "username" };
    static inline const juce::Identifier passwordId { "password" };

    static constexpr int defaultMinimumLoopLengthMsecs = 1200;
    static constexpr float defaultRenderedPathMaxSizeInGB = 1.0f;
    static constexpr double defaultSyncBPM = 120.0;
    // Values for tagDeleteAlways, which is an int choice and not a flag; they are stored in the
    // file, so their numbers must stay.
    static constexpr int tagDeleteWithoutAsking = 1;
    static constexpr int tagDeleteAskEveryTime = 3;

    static juce::String getDefaultRenderedFilesPath();
    static juce::String getDefaultContentDownloadPath();

private:
    juce::ValueTree state { settingsType };

public:
    // In table order; each reads its default while the tree lacks it.
    juce::CachedValue<bool> autoPlay;
    juce::CachedValue<bool> loopPreview;
    juce::CachedValue<bool> zeroLatency;
    juce::CachedValue<bool> autoCheckForUpdates;
    juce::CachedValue<bool> sendAnalytics;
    juce::CachedValue<bool> showTooltips;
    juce::CachedValue<int> minimumLoopLengthMsecs;
    juce::CachedValue<bool> useSystemFonts;
    juce::CachedValue<juce::String> pathForRenderedFiles;
    juce::CachedValue<bool> useCustomRenderedFilesPath;
    juce::CachedValue<float> renderedPathMaxSizeInGB;
    juce::CachedValue<bool> limitRenderedFilesStorage;
    juce::CachedValue<bool> showAtoZSectionHeaders;
    juce::CachedValue<bool> hideUnselectableTagsInAtoZ;
    juce::CachedValue<int> tagDeleteAlways;
    juce::CachedValue<juce::String> contentDownloadPath;
    juce::CachedValue<double> syncBPM;
    juce::CachedValue<bool> useRMSMetering;
    juce::CachedValue<bool> rememberMe;
    juce::CachedValue<juce::String> username;
    // Only ever the protected form the account service produces.
    juce::CachedValue<juce::String> password;

private:
    // Called once, at the end of the constructor, after the cached values are bound.
    void load();
    void keepUnreadableFileAside (const juce::File& file);
    // Works on the four numeric settings and removes a bad property instead of writing a default
    // over it.
    void dropValuesThatAreNotNumbers();
    // Longer texts are refused before the regular expression sees them: 64 characters still pass
    // this test, 65 don't.
    static constexpr int maxNumberTextLength = 64;
    static bool isFiniteNumber (const juce::String& text, bool mustFitAnInteger);

    // ChangeBroadcaster delivers asynchronously and merges pending messages, so several
    // assignments in a row may reach listeners as one callback.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { sendChangeMessage(); }

    juce::SharedResourcePointer<MainLog> log;

    JUCE_DECLARE_NON_COPYABLE (SettingsState)
};

} // namespace vexa
