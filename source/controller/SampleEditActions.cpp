/*
 * Carries a sample edit to the places that hold the value: the database, the item in memory, the
 * selected sample's state and the preview sampler. The item methods compare list ids before they
 * touch the selected state or load the item into the sampler. Key and favourite changes can also
 * run the search again, as they may alter which rows the list shows. Two calculations stand beside
 * the edits: a tempo guessed from the sample's length, and a marker position snapped to a zero
 * crossing or a beat grid. The sampler is lent and may be null, so it is tested before use.
 */
#include "controller/SampleEditActions.h"

#include "controller/Menus.h"
#include "database/LocalDataService.h"
#include "database/LocalSearchService.h"
#include "engine/TimeStretchSampler.h"
#include "indexing/AudioFileAnalyser.h"
#include "state/AudioLibraryItem.h"
#include "state/DownloadStatus.h"
#include "state/FavouritesModel.h"
#include "state/HostState.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/SelectedSampleState.h"
#include "state/SettingsState.h"
#include "state/VexaModel.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace vexa
{

namespace
{
    constexpr double beatsAssumed = 4.0;
    // The two limits are a factor of two apart, so halving or doubling brings a tempo to exactly
    // one value above 75 and up to 150.
    constexpr double fastestTempo = 150.0;
    constexpr double slowestTempo = 75.0;
    constexpr double barMilliseconds = 240000.0; // one 4/4 bar at 1 BPM
    constexpr int markerDigits = 6;

    // A pair counts when it starts on zero or changes sign: 0.2 to -0.1 does, 0.2 to 0.0 does not.
    // The zero frame is found when it is itself the first of a pair. Both indices must lie inside
    // the buffer.
    bool crossesZero (const float* samples, int from, int to)
    {
        const auto a = samples[from];
        const auto b = samples[to];
        return a == 0.0f || (a >= 0.0f && b < 0.0f) || (a <= 0.0f && b > 0.0f);
    }
}

SampleEditActions::SampleEditActions (const Services& services)
    : model (services.model), sampleList (services.sampleList), search (services.search), data (services.data),
      favourites (services.favourites), settings (services.settings), log (services.log)
{
}

// The pointer is borrowed, not owned: set null before the sampler is destroyed, since later edits
// use whatever is stored here.
void SampleEditActions::setSampler (TimeStretchSampler* samplerToUse)
{
    sampler = samplerToUse;
}

// Compares list ids, not objects, so a second item object for the same file also counts as
// selected.
bool SampleEditActions::isSelected (const AudioLibraryItem& item) const
{
    const auto* selected = model.getSelectedSampleState();
    return selected != nullptr && selected->sampleId.get() == item.getListId();
}

// Only the selected sample is in the sampler: loading another row's item
// there would play the wrong sample.
void SampleEditActions::reloadIfOnDisk (const ItemPtr& item)
{
    // The item is dereferenced without a test, so callers must have ruled out null.
    if (sampler != nullptr && isSelected (*item) && DownloadStatus::isOnDisk (item->getDownloadStatus()))
        sampler->setSampleFile (*item);
}

void SampleEditActions::searchAgain (bool keepCurrentRow)
{
    if (keepCurrentRow)
        sampleList.setCursorToCurrentRow();
    else
        sampleList.resetCursor();

    // A failed search is logged and goes no further, so the caller still finishes its edit:
    // setItemKey, for one, goes on to the sampler and the selected state.
    try
    {
        search.getMatchingSamples (0, true, false);
    }
    catch (const std::exception& e)
    {
        log.log ("AppActions:: Search failed : " + juce::String (e.what()));
    }
}

//==============================================================================
void SampleEditActions::updateItemGain (const ItemPtr& item, double gain)
{
    if (item == nullptr)
        return;

    log.log ("AppActions:: updateItemGain");
    // The database comes first: should the write throw, the item keeps its old gain.
    data.sampleSettings().setGain (item->getListId(), gain);
    item->setGain (gain);
}

void SampleEditActions::updateItemFades (const ItemPtr& item, double fadeIn, double fadeOut)
{
    if (item == nullptr)
        return;

    log.log ("AppActions:: updateItemFades");
    data.sampleSettings().setFades (item->getListId(), fadeIn, fadeOut);
    item->setFades (fadeIn, fadeOut);
}

void SampleEditActions::updateItemFilters (const ItemPtr& item, bool filtersOn, double lowPassCutoff, double lowPassResonance,
                                           int lowPassSlope, double highPassCutoff, double highPassResonance, int highPassSlope)
{
    if (item == nullptr)
        return;

    log.log ("AppActions:: updateItemFilters");

    SampleSettings::Filters filters;
    filters.useFilters = filtersOn;
    filters.lowPassCutoff = lowPassCutoff;
    filters.lowPassResonance = lowPassResonance;
    // The slope is only a switch here: 0 means off, and any other value, say 2, is stored as true
    // and set on the item as 1, so that both agree.
    filters.lowPassSlope = lowPassSlope != 0;
    filters.highPassCutoff = highPassCutoff;
    filters.highPassResonance = highPassResonance;
    filters.highPassSlope = highPassSlope != 0;
    data.sampleSettings().setFilters (item->getListId(), filters);

    // Each setter sends the item's change message: low-pass, high-pass, switch.
    item->setLowPass (lowPassCutoff, lowPassResonance, lowPassSlope != 0 ? 1 : 0);
    item->setHighPass (highPassCutoff, highPassResonance, highPassSlope != 0 ? 1 : 0);
    item->setUseFilters (filtersOn);
}

//==============================================================================
void SampleEditActions::updateBpm (const ItemPtr& item, double bpm)
{
    // The item's own tempo is not set here. The reset, double and halve methods set it before they
    // call, and the sampler is then given that same item.
    if (item == nullptr)
        return;

    log.log ("AppActions:: update BPM");
    data.sampleSettings().setTempo (item->getListId(), bpm);

    if (isSelected (*item))
        if (auto* selected = model.getSelectedSampleState())
            selected->sampleBPM = bpm;

    // The sampler loads the sample again with its new tempo.
    reloadIfOnDisk (item);
}

// Takes the whole sample as four beats, then folds the tempo into range. 500 ms gives beats of 125
// ms and 480 BPM, halved to 240 and 120. 8000 ms gives 30 BPM, doubled to 60 and 120. 3200 ms
// gives exactly 75, which still doubles to 150.
double SampleEditActions::tempoFromLength (double lengthMs)
{
    const auto beatMs = lengthMs / beatsAssumed;

    // Written as a negation so that NaN is caught along with zero and negative lengths. A tempo of
    // 0 would never leave the doubling loop below.
    if (! (beatMs > 0.0))
        return 0.0;

    auto bpm = 60000.0 / beatMs;

    while (bpm > fastestTempo)
        bpm *= 0.5;

    while (bpm <= slowestTempo)
        bpm *= 2.0;

    return bpm;
}

void SampleEditActions::resetItemBpm (const ItemPtr& item)
{
    if (item == nullptr)
        return;

    const auto bpm = tempoFromLength ((double) item->getLength());

    // Zero is the answer for a length that gives no tempo; the item and the database then keep the
    // tempo they have.
    if (bpm <= 0.0)
        return;

    item->setTempo (bpm);
    updateBpm (item, bpm);
}

void SampleEditActions::doubleItemBpm (const ItemPtr& item)
{
    if (item == nullptr)
        return;

    item->setTempo (item->getTempo() * 2.0);
    // Reads the tempo back from the item, so the database gets the value the item actually holds.
    updateBpm (item, item->getTempo());
}

void SampleEditActions::halveItemBpm (const ItemPtr& item)
{
    if (item == nullptr)
        return;

    item->setTempo (item->getTempo() * 0.5);
    updateBpm (item, item->getTempo());
}

//==============================================================================
void SampleEditActions::saveLoop (const ItemPtr& item)
{
    if (item == nullptr)
        return;

    // Stores the flag the item already has; whoever changes the loop sets it on the item first, as
    // toggleItemLoop does.
    item->sendChangeMessage();
    data.sampleSettings().setLoop (item->getListId(), item->isLoop());

    if (isSelected (*item))
        if (auto* selected = model.getSelectedSampleState())
            selected->loop = item->isLoop();
}

void SampleEditActions::toggleItemLoop (const ItemPtr& item)
{
    if (item == nullptr)
        return;

    item->setLoop (! item->isLoop());
    saveLoop (item);
}

//==============================================================================
// The shortest general form with six significant digits, whatever the
// process's locale: stored text is read back on every machine.
juce::String SampleEditActions::markerText (double position)
{
    // With six digits 0.123456789 is written as 0.123457, while 0.5 stays 0.5 without trailing
    // zeros.
    std::ostringstream text;
    text.imbue (std::locale::classic());
    text.precision (markerDigits);
    text << position;
    return text.str();
}

// The other marker of the file, as the selected sample's state or else the
// database holds it.
double SampleEditActions::storedMarker (int fileId, bool end)
{
    const auto* selected = model.getSelectedSampleState();

    // For the selected sample the state in memory answers, and the database is not read.
    if (selected != nullptr && selected->sampleId.get() == fileId)
        return end ? (double) selected->endPoint.get() : (double) selected->startPoint.get();

    const auto properties = data.favourites().getFileInfo (fileId);
    const auto found = properties.find (end ? endPointProperty : startPointProperty);

    // A missing entry, or a text without a single digit, stands for a marker never set: the start
    // is then 0.0 and the end 1.0, which is the whole file.
    if (found == properties.end() || ! found->second.containsAnyOf ("0123456789"))
        return end ? 1.0 : 0.0;

    return found->second.getDoubleValue();
}

// The comparison is made in float because the selected state is given its markers as floats. A
// start of 0.1 against an end held as float 0.1 would pass as doubles, the float being slightly
// larger; as floats they are equal and the start is refused.
void SampleEditActions::saveSampleStart (int fileId, double position)
{
    // A start at or after the end is never stored.
    if ((float) position >= (float) storedMarker (fileId, true))
    {
        log.log ("AppActions:: Sample start " + markerText (position) + " refused: not before the end");
        return;
    }

    const auto text = markerText (position);
    log.log ("AppActions:: Save sample start " + juce::String (fileId) + " -> " + text);
    data.favourites().setFileInfo (fileId, startPointProperty, text);

    if (auto* selected = model.getSelectedSampleState())
        selected->startPoint = (float) position;
}

void SampleEditActions::saveSampleEnd (int fileId, double position)
{
    // The mirror of the start's rule: with the start at 0.25, an end of 0.25 is refused too, so
    // the stored range is never empty.
    if ((float) position <= (float) storedMarker (fileId, false))
    {
        log.log ("AppActions:: Sample end " + markerText (position) + " refused: not after the start");
        return;
    }

    const auto text = markerText (position);
    log.log ("AppActions:: Save sample end " + juce::String (fileId) + " -> " + text);
    data.favourites().setFileInfo (fileId, endPointProperty, text);

    if (auto* selected = model.getSelectedSampleState())
        selected->endPoint = (float) position;
}

void SampleEditActions::saveSampleEndMarkerEnabled (int fileId, bool on)
{
    const juce::String text (on ? "on" : "off");
    log.log ("AppActions:: Save sample end marker enabled " + juce::String (fileId) + " -> " + text);
    data.favourites().setFileInfo (fileId, endMarkerEnabledProperty, text);

    if (auto* selected = model.getSelectedSampleState())
        selected->endMarkerEnabled = on;

    // Looked up after the flag was stored, so a missing item skips only the item and the sampler.
    const auto item = model.getSelectedItem();

    if (item == nullptr)
    {
        log.log ("AppActions:: Model has no selected item. This needs fixing.");
        return;
    }

    item->setEndMarkerEnabled (on);

    // Off: the preview plays to the end of the file; the stored marker stays.
    if (sampler != nullptr)
    {
        // Positions are fractions of the file. Switching off also moves the loop start to 0.0, so
        // a loop then covers the whole file.
        sampler->setLoopStart (on ? item->getStartPoint() : 0.0);
        sampler->setEndPosition (on ? item->getEndPoint() : 1.0);
    }
}

//==============================================================================
double SampleEditActions::snapPosition (double position, double origin, bool bypass) const
{
    // Position and origin are fractions of the sample's length. The position comes back unchanged
    // whenever there is nothing to snap to: bypass, no selected state, snapping off, too little
    // audio, no crossing found, or no usable length or tempo.
    const auto* selected = model.getSelectedSampleState();

    if (bypass || selected == nullptr || selected->snapSetting.get() == SelectedSampleState::snapOff)
        return position;

    if (selected->snapSetting.get() == SelectedSampleState::snapZero)
    {
        const auto audio = sampler != nullptr ? sampler->getLoadedAudio() : nullptr;

        if (audio == nullptr || audio->getNumSamples() < 2)
            return position;

        const auto frames = audio->getNumSamples();
        // At most the first two channels are searched, and a crossing in either one is enough.
        const auto channels = juce::jmin (2, audio->getNumChannels());
        const auto start = (int) ((double) frames * position);

        const auto crossing = [&] (int from, int to)
        {
            for (int channel = 0; channel < channels; ++channel)
                if (crossesZero (audio->getReadPointer (channel), from, to))
                    return true;

            return false;
        };

        // Outwards from the start, one frame forward then one back; a tie goes forward.
        for (int forward = start, backward = start;; ++forward, --backward)
        {
            // Tested before any sample is read: the pairs below reach one frame past each index.
            // The search ends once either side has run out of frames, so a position of 0.0 or 1.0
            // comes back at once.
            if (forward + 1 >= frames || backward <= 0)
                return position;

            // With 1000 frames and a position of 0.5 the pairs tried are 500/501, 500/499,
            // 501/502, 499/498 and so on; a hit at 501 returns 0.501.
            if (crossing (forward, forward + 1))
                return (double) forward / frames;

            if (crossing (backward, backward - 1))
                return (double) backward / frames;
        }
    }

    const auto length = (double) selected->sampleLength.get();
    const auto* host = model.getHostState();
    // A looped sample snaps to its own tempo, any other to the host's. Without a host state the
    // tempo is 0, which the next test turns away before it is divided by.
    const auto tempo = selected->loop.get() ? selected->sampleBPM.get() : (host != nullptr ? host->tempo.get() : 0.0);

    if (length <= 0.0 || ! (tempo > 0.0))
        return position;

    // At 120 BPM a bar lasts 2000 ms; a multiplier of 4 makes the step 500 ms.
    const auto step = barMilliseconds / tempo / selected->getSnapBeatMultiplier();
    const auto offset = length * position - length * origin;
    // Truncation goes towards the origin, so the other candidate lies one step further out on
    // either side. With a step of 500 ms, an offset of 1200 ms has k = 2 and neighbour 3; 1000 is
    // nearer than 1500 and wins. At 1250 the two tie, and the point nearer the origin is kept.
    const auto k = std::trunc (offset / step);
    const auto neighbour = offset > 0.0 ? k + 1.0 : k - 1.0;
    const auto chosen = std::abs (neighbour * step - offset) < std::abs (k * step - offset) ? neighbour * step : k * step;
    // The nearest grid point can lie outside the file: with a 500 ms step, the end of a 4300 ms
    // sample snaps to 4500 ms and is brought back to 1.0.
    return juce::jlimit (0.0, 1.0, (chosen + length * origin) / length);
}

void SampleEditActions::setSnapSetting (int menuItemId)
{
    // The distance from the first menu id is used directly as the setting's value, so the menu
    // entries must follow the order of SnapSettings. Other ids are ignored.
    if (menuItemId >= Menus::snapBaseId && menuItemId <= Menus::lastSnapId)
        storeSnapSetting (menuItemId - Menus::snapBaseId);
}

// The sampler hears of beat-grid settings as snapOff, because snapPosition works those out from
// length and tempo without the audio.
void SampleEditActions::storeSnapSetting (int setting)
{
    auto* selected = model.getSelectedSampleState();

    if (selected == nullptr)
        return;

    if ((int) selected->snapSetting.get() != setting)
        selected->snapSetting = (SelectedSampleState::SnapSettings) setting;

    selected->sendChangeMessage();

    // Zero crossings need the whole file in memory.
    if (sampler != nullptr)
        sampler->setSnapSetting (setting == SelectedSampleState::snapZero ? SelectedSampleState::snapZero : SelectedSampleState::snapOff);
}

//==============================================================================
void SampleEditActions::setItemKey (const ItemPtr& item, int key)
{
    if (item == nullptr)
        return;

    // The key is in the item and the database before the search and the sampler reload, which come
    // after it so as to work with the new value.
    item->setKey (key);
    data.sampleSettings().setKey (item->getListId(), key);
    searchAgain (true);
    reloadIfOnDisk (item);

    if (isSelected (*item))
        if (auto* selected = model.getSelectedSampleState())
            selected->setFromItem (item);

    sampleList.sendChangeMessage();
}

void SampleEditActions::setKeyForRow (int row, int key)
{
    if (const auto item = sampleList.getItem (row))
        setItemKey (item, key);
}

void SampleEditActions::rescanItemKey (const ItemPtr& item)
{
    if (item == nullptr)
        return;

    AnalysisResult result;
    // The key is taken from the file's name alone, not from its audio, and whatever ends up in the
    // result replaces a key set by hand.
    AudioFileAnalyser::keyFromFileName (item->getFile().getFileName(), result);

    item->setKey (result.key);
    data.sampleSettings().setKey (item->getListId(), result.key);

    if (isSelected (*item))
        if (auto* selected = model.getSelectedSampleState())
            selected->setFromItem (item);

    sampleList.sendChangeMessage();
}

void SampleEditActions::rescanKeyForRow (int row)
{
    if (const auto item = sampleList.getItem (row))
        rescanItemKey (item);
}

//==============================================================================
void SampleEditActions::toggleFavourite (const ItemPtr& item)
{
    if (item == nullptr)
        return;

    log.log ("AppActions:: Toggle favourite for item " + juce::String (item->getListId()));
    // The new value is the opposite of what the favourites model says, not of the item's own flag.
    const bool favourite = ! favourites.contains (item->getListId());
    item->setFavourite (favourite);

    if (isSelected (*item))
        if (auto* selected = model.getSelectedSampleState())
            selected->favourite = favourite;

    data.favourites().setFavourite (favourite, item->getListId());

    auto* filter = model.getSearchFilterState();

    if (filter == nullptr)
        return;

    // With no favourites left, the filter would show an empty list, so it is switched off and the
    // search starts again from the top.
    if (favourites.isEmpty() && filter->onlyShowFavouriteSounds.get())
    {
        log.log ("AppActions:: Last favourite removed, turning off favourites filter");
        filter->onlyShowFavouriteSounds = false;
        searchAgain (false);
    }

    // The flag is read again: after the switch-off above it is false, so the search does not run
    // twice. If the filter is still on, the changed item may have to enter or leave the list.
    if (filter->onlyShowFavouriteSounds.get())
        searchAgain (false);
}

void SampleEditActions::toggleFavouriteById (int fileId)
{
    log.log ("AppActions:: Toggle favourite for item by id " + juce::String (fileId));

    // Only an item in the list's cache can be toggled this way; for any other id nothing happens
    // beyond the log line.
    if (const auto item = sampleList.getCachedItem (fileId))
        toggleFavourite (item);
}

void SampleEditActions::toggleSelectedFavourite()
{
    if (const auto item = model.getSelectedItem())
        toggleFavourite (item);
    else
        log.log ("AppActions:: Nothing selected to favourite");
}

//==============================================================================
void SampleEditActions::saveSyncBpm()
{
    // Without a host state the tempo saved earlier is kept and the settings are not written.
    if (const auto* host = model.getHostState())
    {
        settings.syncBPM = host->tempo.get();
        settings.save();
    }
}

void SampleEditActions::refreshSelectedSample()
{
    if (auto* selected = model.getSelectedSampleState())
        selected->refresh();
}

} // namespace vexa
