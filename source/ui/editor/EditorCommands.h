#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

class AppActions;
class TonalithPluginProcessor;

// The editor's forty keyboard commands: their names, categories, default keys,
// when each is enabled and what it does through the instance's controller.
// The editor is the first command target and hands its calls on to this.
// Message thread.
class EditorCommands
{
public:
    enum Ids : juce::CommandID
    {
        toggleFavourite = 1,
        playSample = 2,
        previousSample = 3,
        nextSample = 4,
        randomSample = 5,
        previousRandomSample = 6,
        toggleFavouriteSearch = 7,
        showTags = 8,
        showLibraries = 9,
        showAccount = 10,
        showSettings = 11,
        showAbout = 12,
        clearSearch = 14,
        addTagToSample = 15,
        createTag = 16,
        halveBpm = 17,
        doubleBpm = 18,
        resetBpm = 19,
        toggleLoopMode = 20,
        nextMidiMode = 21,
        previousMidiMode = 22,
        dawSync = 23,
        nextSyncMode = 24,
        previousSyncMode = 25,
        toggleAutoplay = 40,
        showDebugPanel = 41,
        loadTuningFile = 42,
        resetTuning = 43,
        clearFavourites = 44,
        addTagToSelection = 45,
        stopSample = 46,
        addLibrary = 47,
        addMultipleLibraries = 48,
        showLoopsAndOneShots = 49,
        showLoopsOnly = 50,
        showOneShotsOnly = 51,
        showSelectedOnly = 52,
        startStopPreview = 53,
        toggleInSelection = 54,
        toggleFilters = 55,
        loopPreview = 56,
        recentFiles = 57,
        hideDuplicates = 58
    };

    EditorCommands (AppActions& actions, TonalithPluginProcessor& processor);

    // The forty ids in their order of registration, which decides which of two
    // commands sharing a key runs.
    static void getAllCommands (juce::Array<juce::CommandID>& commands);
    // Names, category and default keys; "disabled" computed now.
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) const;
    // False for an id that is not one of the forty.
    bool perform (juce::CommandID id);

    static constexpr const char* debugCategory = "Debug";
    static constexpr const char* tuningCategory = "Tuning";

private:
    bool isEnabled (juce::CommandID id) const;

    AppActions& actions;
    TonalithPluginProcessor& processor;
};

} // namespace vexa
