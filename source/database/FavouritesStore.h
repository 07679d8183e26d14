#pragma once

#include "database/WriterConnection.h"
#include "platform/MainLog.h"

#include <juce_core/juce_core.h>

#include <map>
#include <set>
#include <vector>

namespace vexa
{

class ModelUpdater;

// Small per-file stores: favourites, the time a sample was last selected (for
// recent files), the free file properties of the sample view, and the store
// products owned per account. Each operation catches and logs its own errors.
// Any thread.
class FavouritesStore
{
public:
    FavouritesStore (WriterConnection& connection, ModelUpdater& models, MainLog& log);

    // Refills the favourites model from the table (the ids read before an
    // error too). The writes below leave the model to the caller.
    void loadFavourites();
    void setFavourite (bool add, int fileId);
    // All or nothing.
    void setFavourites (const std::set<int>& fileIds, bool add);
    void clearFavourites();

    void setFileSelectedTime (int fileId);
    void setFileInfo (int fileId, const juce::String& property, const juce::String& value);
    std::map<juce::String, juce::String> getFileInfo (int fileId);

    // Account user id to the store products recorded for it, in row order.
    std::map<juce::String, std::vector<juce::int64>> getUserProductMap();

private:
    // The favourite ids, in table order (those read before an error too).
    std::vector<int> readFavourites();

    WriterConnection& connection;
    ModelUpdater& models;
    MainLog& log;
};

} // namespace vexa
