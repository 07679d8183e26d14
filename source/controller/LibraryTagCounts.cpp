#include "controller/LibraryTagCounts.h"

#include "database/FileTagStore.h"
#include "database/LocalDataService.h"
#include "state/LibraryState.h"

#include <juce_events/juce_events.h>

namespace vexa
{

LibraryTagCounts::LibraryTagCounts (VexaModel& modelToUse, LibraryJobServices& servicesToUse,
                                    SharedUserAccountState& accountToUse)
    : model (modelToUse), services (servicesToUse), account (accountToUse)
{
}

LibraryTagCounts::~LibraryTagCounts()
{
    *alive = false;
}

std::vector<int> LibraryTagCounts::sourceIds() const
{
    auto ids = model.getSearchSourceIds();

    if (ids.empty())
    {
        if (! services.library.hasUndownloadedPacks() || services.library.hasLocalSources())
        {
            ids = services.library.getActiveSourceIds();
        }
        else
        {
            for (const auto& source : services.library.getSources())
                ids.push_back (source->getId());
        }
    }

    return ids;
}

void LibraryTagCounts::refresh()
{
    ++generation;
    counting = false;
    counter.stop();
    services.data.fileTags().refreshTagCounts (sourceIds(), account.isLoggedIn());
}

void LibraryTagCounts::refreshInBackground()
{
    const int thisGeneration = ++generation;
    counting = true;

    // A count still running is stale already: it stops, and the libraries
    // are counted again when it ends, rather than waited for here.
    if (counter.isBusy())
    {
        counter.stop();
        return;
    }

    auto ids = sourceIds();
    const bool loggedIn = account.isLoggedIn();
    auto& fileTags = services.data.fileTags();

    auto& index = services.data.getSearchIndex();
    counter.run ([this, &fileTags, &index, ids = std::move (ids), loggedIn, thisGeneration, token = std::weak_ptr<bool> (alive)] (const StopToken& stop)
    {
        // A first start's search index reads the whole library on every core
        // it takes; this count, shown later, waits for its first stage (never long).
        index.waitForFirstStageUnless ([&stop] { return stop.isStopped(); });

        auto counts = std::make_shared<std::optional<std::vector<std::pair<int, int>>>> (fileTags.countTagsInBackground (ids, loggedIn, stop));

        juce::MessageManager::callAsync ([this, &fileTags, counts, thisGeneration, token]
        {
            if (auto living = token.lock(); living == nullptr || ! *living)
                return;

            counter.finish();

            if (! counting)
                return;   // a count on the message thread came after it

            if (thisGeneration != generation)
            {
                refreshInBackground();
                return;
            }

            // A count that failed or stopped half way leaves the counts shown.
            if (counts->has_value())
                fileTags.applyTagCounts (**counts);

            counting = false;
        });
    });
}

} // namespace vexa
