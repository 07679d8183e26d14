#pragma once

#include "database/SearchRunner.h"
#include "platform/LatestAnswerThread.h"
#include "platform/StopToken.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace vexa
{

class SearchIndex;

// Answers one instance's searches by SQL on a thread and a read-only
// connection of their own, for the searches SQL alone takes long to answer
// (a large library before the search index is ready): the message thread
// asks and goes on, and only the latest question is answered, back on the
// message thread. A question replaced or forgotten stops its statements early.
// Message thread.
class SqlAnswerThread
{
public:
    using Answer = SearchRunner::SqlAnswer;

    SqlAnswerThread (SampleListModel& list, TagsModel& tagsModel, FavouritesModel& favouritesModel,
                     LibraryState& libraryState, MainLog& mainLog);
    ~SqlAnswerThread();

    // The database the questions read; the connection opens with the first.
    void open (const juce::File& databaseFile);
    // Forgets the question out, waits for its thread and closes the connection.
    void close();

    // known: the count the library's own figures give (SearchRunner::countKnownFor);
    // moot (any thread): true once the answer is better had another way,
    // which stops its statements (then is told of a failed answer).
    // index: one whose load, while under way, the question waits for (its
    // first stage) before reading the library itself.
    void ask (const SearchQuery& query, const std::optional<SearchRunner::Count>& known, int librarySize, bool withTags,
              const SearchIndex* index, std::function<bool()> moot, std::function<void (const Answer&)> then);

    // Whether a question is out (running, or its answer not yet handed back).
    bool isBusy() const noexcept { return thread != nullptr && thread->isBusy(); }

    // The question out, if any, is never answered.
    void forget();

private:
    MainLog& log;
    std::unique_ptr<SearchRunner> runner;
    juce::File file;
    // The stop and the moot check of the question whose statements run (the thread's).
    StopToken runningStop;
    std::function<bool()> runningMoot;
    // Last, so that its job ends before anything it reads goes.
    std::unique_ptr<LatestAnswerThread> thread;

    JUCE_DECLARE_NON_COPYABLE (SqlAnswerThread)
};

} // namespace vexa
