#pragma once

#include "platform/MainLog.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace vexa
{

class AudioLibraryItem;
class FavouritesModel;
class LocalDataService;
class LocalSearchService;
class SampleListModel;
class SettingsState;
class TimeStretchSampler;
class VexaModel;

// The edits of one sample that the system keeps: markers and the end-marker
// switch, gain, fades, filters, loop flag, tempo, key and favourite, plus the
// snapping of marker positions and the remembered host tempo. Every edit is
// written to the database at once and mirrored into the in-memory item (its
// change message) and, for the selected sample, into its state. Owned by the
// instance's controller. Message thread.
class SampleEditActions
{
public:
    using ItemPtr = std::shared_ptr<AudioLibraryItem>;

    struct Services
    {
        VexaModel& model;
        SampleListModel& sampleList;
        LocalSearchService& search;
        LocalDataService& data;
        FavouritesModel& favourites;
        SettingsState& settings;
        MainLog& log;
    };

    explicit SampleEditActions (const Services& services);

    // Null while unbound.
    void setSampler (TimeStretchSampler* sampler);

    // Level, fades, filters. A slope given as any non-zero value is on.
    void updateItemGain (const ItemPtr& item, double gain);
    void updateItemFades (const ItemPtr& item, double fadeIn, double fadeOut);
    void updateItemFilters (const ItemPtr& item, bool filtersOn, double lowPassCutoff, double lowPassResonance, int lowPassSlope,
                            double highPassCutoff, double highPassResonance, int highPassSlope);

    // Tempo. The caller has set the item's own tempo before updateBpm.
    void updateBpm (const ItemPtr& item, double bpm);
    void resetItemBpm (const ItemPtr& item);
    void doubleItemBpm (const ItemPtr& item);
    void halveItemBpm (const ItemPtr& item);
    // The tempo a sample of this length has when it holds four beats, in
    // (75, 150]; 0 for no length.
    static double tempoFromLength (double lengthMs);

    // Loop flag.
    void saveLoop (const ItemPtr& item);
    void toggleItemLoop (const ItemPtr& item);

    // Marker positions (fractions of the sample) as the database keeps them.
    void saveSampleStart (int fileId, double position);
    void saveSampleEnd (int fileId, double position);
    void saveSampleEndMarkerEnabled (int fileId, bool on);
    static juce::String markerText (double position);

    // Snapping of marker positions.
    double snapPosition (double position, double origin, bool bypass) const;
    void setSnapSetting (int menuItemId);
    void storeSnapSetting (int setting);

    // Keys.
    void setItemKey (const ItemPtr& item, int key);
    void setKeyForRow (int row, int key);
    void rescanItemKey (const ItemPtr& item);
    void rescanKeyForRow (int row);

    // Favourites.
    void toggleFavourite (const ItemPtr& item);
    void toggleFavouriteById (int fileId);
    void toggleSelectedFavourite();

    void saveSyncBpm();
    void refreshSelectedSample();

    static constexpr const char* startPointProperty = "startPoint";
    static constexpr const char* endPointProperty = "endPoint";
    static constexpr const char* endMarkerEnabledProperty = "endMarkerEnabled";

private:
    bool isSelected (const AudioLibraryItem& item) const;
    double storedMarker (int fileId, bool end);
    void reloadIfOnDisk (const ItemPtr& item);
    void searchAgain (bool keepCurrentRow);

    VexaModel& model;
    SampleListModel& sampleList;
    LocalSearchService& search;
    LocalDataService& data;
    FavouritesModel& favourites;
    SettingsState& settings;
    MainLog& log;
    TimeStretchSampler* sampler = nullptr;

    JUCE_DECLARE_NON_COPYABLE (SampleEditActions)
};

} // namespace vexa
