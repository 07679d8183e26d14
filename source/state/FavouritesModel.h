#pragma once

#include "platform/AsyncBroadcaster.h"
#include "state/FavouritesListener.h"
#include "state/FileIdSet.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <mutex>
#include <set>

namespace vexa
{

// The set of favourite sample ids of the process and the id changed last.
// Held through juce::SharedResourcePointer<FavouritesModel>. Any thread (the
// database writer refills it from jobs); change messages arrive on the
// message thread. A change message may stand for several changes; the
// FavouritesListeners hear of every changed id, in order.
class FavouritesModel : public juce::ChangeBroadcaster,
                        public AsyncBroadcaster<FavouritesListener>
{
public:
    FavouritesModel() = default;
    ~FavouritesModel() override = default;

    void add (int fileId, bool notify);
    void remove (int fileId, bool notify);
    bool contains (int fileId) const;
    int size() const;
    bool isEmpty() const;
    void clear();
    int getLastChangedId() const;

    // -1 when every given id is a favourite, 0 when none is (or there are no
    // favourites at all), else how many of them are.
    int countFavouritesIn (const FileIdSet& fileIds) const;

    // A copy of the favourite ids.
    std::set<int> getIds() const;

    static constexpr int anyFileChanged = -1;
    static constexpr int allFavourites = -1;

private:
    void notifyChanged (int fileId);

    mutable std::mutex lock;
    int lastChangedId = 0;
    std::set<int> ids;

    JUCE_DECLARE_NON_COPYABLE (FavouritesModel)
};

} // namespace vexa
