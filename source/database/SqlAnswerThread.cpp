#include "database/SqlAnswerThread.h"

#include "database/SearchIndex.h"

#include "platform/MainLog.h"

namespace vexa
{

SqlAnswerThread::SqlAnswerThread (SampleListModel& list, TagsModel& tagsModel, FavouritesModel& favouritesModel,
                                  LibraryState& libraryState, MainLog& mainLog)
    : log (mainLog),
      runner (std::make_unique<SearchRunner> (list, tagsModel, favouritesModel, libraryState, mainLog)),
      thread (std::make_unique<LatestAnswerThread>())
{
    // Only the thread's statements are interrupted: by a newer question, or
    // once their answer is moot.
    runner->answerOnItsOwnThread ([this] { return runningStop.isStopped() || (runningMoot != nullptr && runningMoot()); });
}

SqlAnswerThread::~SqlAnswerThread()
{
    close();
}

void SqlAnswerThread::open (const juce::File& databaseFile)
{
    close();
    file = databaseFile;
}

void SqlAnswerThread::close()
{
    forget();
    // Joins the thread; what it would have told is dropped.
    thread = std::make_unique<LatestAnswerThread>();
    runner->close();
    file = juce::File();
}

void SqlAnswerThread::forget()
{
    thread->forget();
}

void SqlAnswerThread::ask (const SearchQuery& query, const std::optional<SearchRunner::Count>& known, int librarySize,
                           bool withTags, const SearchIndex* index, std::function<bool()> moot,
                           std::function<void (const Answer&)> then)
{
    thread->ask<Answer> ([this, query, known, librarySize, withTags, index, moot, databaseFile = file] (const StopToken& stop) -> std::optional<Answer>
    {
        runningStop = stop;
        runningMoot = moot;

        // A first start's index reads the whole library on every core it
        // takes, and its first stage answers most searches sooner than SQL
        // sharing those cores would.
        if (index != nullptr)
            index->waitForFirstStageUnless ([&stop, &moot] { return stop.isStopped() || (moot != nullptr && moot()); });

        if (stop.isStopped())
            return std::nullopt;
        if (moot != nullptr && moot())
            return Answer();

        try
        {
            if (! runner->isOpen())
                runner->open (databaseFile);
        }
        catch (const std::exception& e)
        {
            log.log ("LocalSearchService:: Exception opening the search connection : " + juce::String (e.what()));
            return Answer();
        }

        auto answer = runner->answerBySql (query, known, librarySize, withTags);
        if (stop.isStopped())
            return std::nullopt;
        return answer;
    },
    [then = std::move (then)] (Answer answer) { then (answer); });
}

} // namespace vexa
