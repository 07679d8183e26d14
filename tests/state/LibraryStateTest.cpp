/*
 * Checks the state that holds the library's sample sources: what its queries return, what it
 * publishes, and how it behaves when several threads use it at once. Changes take effect at once
 * on the calling thread, while their events travel through observables and reach subscribers later
 * on the message thread. So a test usually subscribes, makes its changes, runs the message loop
 * until the expected number of events is in, and only then compares. Much of a source's behaviour
 * follows from its status, a set of bits that can be combined.
 */
#include "state/LibraryState.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

namespace vexa
{

namespace
{
    // The braces fill FileSourceInfo by position and several values are plain ints, so reordering
    // its members would swap them without a compile error. The defaults describe an up-to-date
    // source with nothing tagged or analysed.
    FileSourceInfo info (int fileCount, int status = SourceStatus::UpToDate, int taggedCount = 0, int analysedCount = 0,
                         int order = 0, std::int64_t productId = 0)
    {
        return { fileCount, status, taggedCount, analysedCount, order, productId };
    }

    // Nothing is created below this folder. The path tests only compare names, and the status test
    // relies on the folders not existing.
    juce::File samples (const juce::String& relative)
    {
        return juce::File ("/samples").getChildFile (relative);
    }

    // Records a stream's values and whether each arrived on the message thread.
    template <typename Value>
    struct Recorder
    {
        // The callback captures this, so a Recorder has to stay where it was built and must not be
        // copied or moved.
        explicit Recorder (Observable<Value> observable)
            : subscription (observable.subscribe ([this] (const Value& v)
              {
                  values.push_back (v);
                  // Once a value has arrived on another thread this stays false.
                  allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
              }))
        {
        }

        std::vector<Value> values;
        bool allOnMessageThread = true;
        // Declared last so that it is built after the members its callback writes to and destroyed
        // before them.
        Subscription subscription;
    };

    using Action = SourceActionDetails;
}

TEST (LibraryState, AddingAnIdTwiceKeepsTheFirstSourceAndPublishesOnlyItsAddition)
{
    LibraryState state;
    Recorder<SourceActionDetails> actions (state.getSourceActionObservable());

    const auto first = state.addSource (3, samples ("Drums"), 11, "Drums", info (10, SourceStatus::UpToDate, 25, 4, 2, 0), true);
    // Id 3 is taken, so the existing source comes back and the new folder, name and counts are
    // ignored.
    const auto second = state.addSource (3, samples ("Other"), 12, "Other", info (1), true);

    EXPECT_EQ (first, second);
    EXPECT_EQ (state.getSources().size(), 1u);
    EXPECT_EQ (first->getRoot(), samples ("Drums"));
    EXPECT_EQ (first->getRootFolderId(), 11);
    EXPECT_EQ (first->getTaggedCount(), 10) << "tagged count is clamped to the file count";
    EXPECT_EQ (first->getAnalysedCount(), 4);
    EXPECT_EQ (first->getOrder(), 2);

    // The last argument is false, so this source is added without an event.
    state.addSource (4, samples ("Keys"), 13, "Keys", info (1), false);

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! actions.values.empty(); }));
    // The loop above stops at the first event. Flushing lets an unwanted second one arrive before
    // the comparison.
    ASSERT_TRUE (test::flushMessages());
    EXPECT_EQ (actions.values, (std::vector<Action> { { 3, Action::Added } }));
    EXPECT_TRUE (actions.allOnMessageThread);
}

TEST (LibraryState, RemovingPublishesEvenForAnUnknownIdAndClearPublishesAfterTheListIsEmpty)
{
    LibraryState state;
    state.addSource (7, samples ("A"), 1, "A", info (1), false);
    state.addSource (2, samples ("B"), 2, "B", info (1), false);
    state.addSource (5, samples ("C"), 3, "C", info (1), false);

    Recorder<SourceActionDetails> actions (state.getSourceActionObservable());
    std::vector<size_t> sizesSeen;
    // Notes how long the list is at the moment of delivery, not when the event was published.
    auto sizes = state.getSourceActionObservable().subscribe ([&] (const Action&) { sizesSeen.push_back (state.getSources().size()); });

    // No source has this id, but the removal is published anyway.
    state.removeSource (99);
    state.clear();

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return actions.values.size() == 4; }));
    // The sources removed by clear are announced in the order they were added, 7, 2, 5, not by id.
    EXPECT_EQ (actions.values, (std::vector<Action> { { 99, Action::Removed }, { 7, Action::Removed },
                                                      { 2, Action::Removed }, { 5, Action::Removed } }));
    // Even the event for 99, published before clear, sees an empty list, because events are
    // delivered only once the loop runs.
    EXPECT_EQ (sizesSeen, (std::vector<size_t> { 0, 0, 0, 0 }));
    EXPECT_TRUE (state.isEmpty());
    EXPECT_FALSE (state.hasLocalSources());
}

TEST (LibraryState, StreamsPublishedFromWorkerThreadsArriveOnTheMessageThreadInOrder)
{
    LibraryState state;
    Recorder<SourceActionDetails> actions (state.getSourceActionObservable());
    Recorder<bool> refreshes (state.getRefreshObservable());
    Recorder<int> analysis (state.getAnalysisSourceObservable());

    std::thread worker ([&]
    {
        state.addSource (1, samples ("Loops"), 1, "Loops", info (3), true);
        state.refreshStart();
        state.setSourceStatus (1, SourceStatus::Scanning, true);
        state.setCurrentAnalysisSource (1);
        // An action posted without a source carries the id -1.
        state.postSourceAction (Action::ContentsChanged);
        state.refreshEnd();
    });
    // Joining before the loop runs also shows that publishing does not wait for the message
    // thread; if it did, the worker would never finish.
    worker.join();

    // The order is checked within each stream only, so the wait has to cover the three of them
    // separately.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return actions.values.size() == 3 && refreshes.values.size() == 2 && ! analysis.values.empty(); }));
    EXPECT_EQ (actions.values, (std::vector<Action> { { 1, Action::Added }, { 1, Action::StatusChanged }, { -1, Action::ContentsChanged } }));
    EXPECT_EQ (refreshes.values, (std::vector<bool> { true, false }));
    EXPECT_EQ (analysis.values, (std::vector<int> { 1 }));
    EXPECT_TRUE (actions.allOnMessageThread && refreshes.allOnMessageThread && analysis.allOnMessageThread);
}

// Runs four workers against callbacks that use the same state, then checks that no event was lost.
// A deadlock would show up as a wait that runs out or a join that does not return.
TEST (LibraryState, SubscribersAndListenersMayCallBackIntoTheStateWhileWorkersChangeIt)
{
    LibraryState state;
    std::atomic<int> callbacks { 0 };

    // Every callback reads and writes the state again; a lock held while
    // calling out would deadlock here with the workers below.
    auto subscription = state.getSourceActionObservable().subscribe ([&] (const Action& a)
    {
        state.getSources();
        state.getActiveSourceIds();
        // Passing false keeps this status change from publishing, which would call the subscriber
        // again and upset the count at the end.
        if (a.action == Action::Added)
            state.setSourceStatus (a.sourceId, SourceStatus::UpToDate, false);
        ++callbacks;
    });

    struct Listener : juce::ChangeListener
    {
        explicit Listener (LibraryState& s) : state (s) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { state.getAnalysisProgress(); ++calls; }
        LibraryState& state;
        int calls = 0;
    } listener (state);
    state.addChangeListener (&listener);

    constexpr int workers = 4, sourcesPerWorker = 50;
    std::atomic<int> finished { 0 };
    std::vector<std::thread> threads;

    for (int w = 0; w < workers; ++w)
        threads.emplace_back ([&state, &finished, w]
        {
            for (int i = 0; i < sourcesPerWorker; ++i)
            {
                // Gives each worker its own range, 0 to 49, 1000 to 1049 and so on. A shared id
                // would be ignored by addSource and its Added event would be missing.
                const int id = w * 1000 + i;
                state.addSource (id, samples ("w" + juce::String (w) + "/" + juce::String (i)), id, "S", info (10), true);
                state.setUnanalysedCount (id, 5);
                state.setCurrentAnalysisSource (id);
                state.getSortedSource (0, FileSource::SortByName, false);
                // Every second source goes again, 25 of the 50 from each worker.
                if (i % 2 == 0)
                    state.removeSource (id);
            }
            ++finished;
        });

    // The message thread keeps delivering while the workers run.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return finished.load() == workers; }, test::generousWaitMs));

    for (auto& t : threads)
        t.join();

    // 4 * 50 = 200 additions plus 100 removals make 300 events. The calls for unanalysed counts
    // and the current analysis source add none to this stream.
    const int expected = workers * sourcesPerWorker * 3 / 2;
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return callbacks.load() == expected; }, test::generousWaitMs)) << callbacks.load();
    EXPECT_GT (listener.calls, 0);
    EXPECT_EQ (state.getSources().size(), (size_t) (workers * sourcesPerWorker / 2));
    // The listener is declared after the state and so destroyed before it; it has to be taken off
    // while both exist.
    state.removeChangeListener (&listener);
}

TEST (LibraryState, StatusBitsDecideWhatIsActiveBusyMissingAndInterrupted)
{
    LibraryState state;
    // A folder that surely exists, so source 5 is the one whose root can be found on disk.
    const auto existing = juce::File::getSpecialLocation (juce::File::tempDirectory);

    state.addSource (5, existing, 1, "Local", info (1, SourceStatus::Scanning), false);
    state.addSource (2, samples ("gone"), 2, "Missing", info (1, SourceStatus::Tagging | SourceStatus::KeepMissing), false);
    // A store pack without HasContent counts as not downloaded and is left out of the active
    // sources.
    state.addSource (9, samples ("pack"), 3, "Pack", info (1, SourceStatus::StorePack | SourceStatus::UpToDate, 0, 0, 0, 77), false);
    state.addSource (4, samples ("lost"), 4, "Lost", info (1, SourceStatus::Analysing), false);

    EXPECT_EQ (state.getActiveSourceIds(), (std::vector<int> { 5, 2, 4 }));
    EXPECT_EQ (state.countActiveSources(), 3);
    EXPECT_TRUE (state.hasUndownloadedPacks());
    EXPECT_TRUE (state.hasLocalSources());

    state.setSourceStatus (9, SourceStatus::StorePack | SourceStatus::HasContent | SourceStatus::FullyDownloaded, false);
    // With content the pack becomes active and appears where it was added, between 2 and 4.
    EXPECT_EQ (state.getActiveSourceIds(), (std::vector<int> { 5, 2, 9, 4 }));
    EXPECT_FALSE (state.hasUndownloadedPacks());

    // Scanning, Tagging and Analysing each count as busy, which gives sources 5, 2 and 4.
    EXPECT_EQ (state.countBusySources(), 3);
    EXPECT_EQ (state.countKeepMissingSources(), 1);
    EXPECT_EQ (state.getKeepMissingSourceIds(), (std::vector<int> { 2 }));
    // An empty set of ids stands for the whole library. Otherwise only the given ids are looked
    // at, and unknown ones such as 123 are skipped.
    EXPECT_EQ (state.countStorePacks ({}), 1);
    EXPECT_EQ (state.countStorePacks ({ 5, 2 }), 0);
    EXPECT_EQ (state.countStorePacks ({ 9, 123 }), 1);

    auto ids = [] (const std::vector<LibraryState::SourcePtr>& list)
    {
        std::vector<int> result;
        for (auto& s : list)
            result.push_back (s->getId());
        return result;
    };

    // Sources 5 and 4 are both busy. The root of 5 exists, so its work counts as interrupted; the
    // root of 4 does not, so it is missing instead. Source 2 is marked KeepMissing and appears in
    // neither list, and neither does the pack.
    EXPECT_EQ (ids (state.getInterruptedSources()), (std::vector<int> { 5 }));
    EXPECT_EQ (ids (state.getMissingSources()), (std::vector<int> { 4 }));
    EXPECT_TRUE (state.isSourceMissing (4));
    // An unknown id counts as missing, but not as one to keep.
    EXPECT_TRUE (state.isSourceMissing (1234));
    EXPECT_FALSE (state.isSourceMissing (5));
    EXPECT_TRUE (state.isKeepMissing (2));
    EXPECT_FALSE (state.isKeepMissing (1234));
    EXPECT_EQ (state.findSourceByProductId (77)->getId(), 9);
    EXPECT_EQ (state.findSourceByRootFolderId (4)->getId(), 4);

    state.removeSource (5);
    state.removeSource (2);
    state.removeSource (4);
    // Only the store pack is left, and it does not count as local.
    EXPECT_FALSE (state.hasLocalSources());
}

TEST (LibraryState, PathLookupsFollowTheFileSystemsRulesAndIgnoreLookAlikeFolders)
{
    LibraryState state;
    state.addSource (3, samples ("Drums"), 1, "Drums", info (1), false);
    state.addSource (1, samples ("Drums/Kicks"), 2, "Kicks", info (1), false);
    state.addSource (2, samples ("Drums 2"), 3, "Drums Two", info (1), false);

    struct Case { juce::String path; int relation; std::vector<int> overlapping; int containing; };
    // Where several relations fit, one wins: "Drums" is itself a root, but it also contains the
    // root of Kicks, so the answer is RootInsidePath. "Drums/Kicks" lies inside Drums, yet
    // PathIsRoot is reported. A shared beginning is not enough, so "Drums 2/x.wav" does not belong
    // to Drums. The "drums" case expects a file system that tells upper and lower case apart.
    const Case cases[] = {
        { "Drums/Kicks/k.wav", LibraryState::PathInsideSource, { 1, 3 }, 3 },
        { "Drums/Kicks",       LibraryState::PathIsRoot,       { 1, 3 }, 3 },
        { "Drums",             LibraryState::RootInsidePath,   { 1, 3 }, 3 },
        { "Drums 2/x.wav",     LibraryState::PathInsideSource, { 2 },    2 },
        { "Drums_2/x.wav",     LibraryState::Unrelated,        {},       -1 },
        { "drums/x.wav",       LibraryState::Unrelated,        {},       -1 },
        { "",                  LibraryState::RootInsidePath,   { 1, 2, 3 }, -1 },
    };

    for (const auto& c : cases)
    {
        const auto path = samples (c.path);
        EXPECT_EQ (state.getPathRelation (path), c.relation) << c.path;

        std::vector<int> overlapping;
        for (auto& s : state.getSourcesOverlapping (path))
            overlapping.push_back (s->getId());
        // Sources come back by ascending id, although they were added as 3, 1, 2.
        EXPECT_EQ (overlapping, c.overlapping) << c.path;

        const auto containing = state.findSourceContaining (path);
        // A file in the nested Kicks folder is attributed to 3, the outer source, not to 1. A path
        // equal to a root counts as contained in it.
        EXPECT_EQ (containing != nullptr ? containing->getId() : -1, c.containing) << c.path;
    }

    EXPECT_EQ (state.findSourceByRoot (samples ("Drums 2"))->getId(), 2);
    EXPECT_FALSE (state.hasSourceWithRoot (samples ("drums 2")));
    // Names are matched without regard to case, unlike the root in the line above.
    EXPECT_TRUE (state.hasSourceNamed ("drums two"));
    // A folder of "." means the source's root itself and leaves no trace in the resulting path.
    EXPECT_EQ (state.getSourceFile (3, ".", "a b.wav"), samples ("Drums/a b.wav"));
    EXPECT_EQ (state.getSourceFile (3, juce::String::fromUTF8 ("Snares/Ünï"), "s.wav"), samples (juce::String::fromUTF8 ("Drums/Snares/Ünï/s.wav")));
    // An unknown source gives an empty File instead of an exception, unlike getSourceRoot.
    EXPECT_EQ (state.getSourceFile (42, ".", "s.wav"), juce::File());
}

TEST (LibraryState, SortedSourcesAndNameSuggestions)
{
    LibraryState state;
    state.addSource (1, samples ("b"), 1, "beta", info (1, 1, 0, 0, 3), false);
    state.addSource (2, samples ("a"), 2, "Alpha", info (1, 1, 0, 0, 1), false);
    state.addSource (3, samples ("g"), 3, "Gamma", info (1, 1, 0, 0, 2), false);
    state.addSource (4, samples ("p"), 4, "Alpine Pack", info (1, SourceStatus::StorePack), false);

    struct Case { int index; int field; bool ascending; int expected; };
    // By name, ignoring case, the sources run 2, 4, 1, 3. By order they run 4, 2, 3, 1, since
    // source 4 keeps the default order 0. Field 5 gives source 1, the first added, even though
    // descending is asked for. An index before the start or past the end gives null.
    const Case cases[] = {
        { 0, FileSource::SortByName, true, 2 },  { 0, FileSource::SortByName, false, 3 },
        { 1, FileSource::SortByName, true, 4 },  { 0, FileSource::SortByOrder, true, 4 },
        { 3, FileSource::SortByOrder, true, 1 }, { 0, FileSource::SortByRegistration, false, 4 },
        { 0, 5, false, 1 },                      { 4, FileSource::SortByName, true, -1 },
        { -1, FileSource::SortByName, true, -1 },
    };

    for (const auto& c : cases)
    {
        const auto s = state.getSortedSource (c.index, c.field, c.ascending);
        EXPECT_EQ (s != nullptr ? s->getId() : -1, c.expected) << c.index << " " << c.field << " " << c.ascending;
    }

    using Names = std::vector<std::pair<juce::String, int>>;
    // "Alpine Pack" would match as well, but a store pack is not suggested until it has content,
    // as the next step shows.
    EXPECT_EQ (state.getSourceNamesMatching ("al"), (Names { { "Alpha", 2 } }));
    state.setSourceStatus (4, SourceStatus::StorePack | SourceStatus::HasContent, false);
    EXPECT_EQ (state.getSourceNamesMatching ("ALP"), (Names { { "Alpha", 2 }, { "Alpine Pack", 4 } }));
}

TEST (LibraryState, AnalysisProgressAndTheSourceBeingAnalysed)
{
    LibraryState state;
    EXPECT_EQ (state.getAnalysisProgress().percentAnalysed, 0.0f) << "an empty library divides by nothing";

    state.addSource (1, samples ("a"), 1, "a", info (200, 1, 0, 50), false);
    state.addSource (2, samples ("b"), 2, "b", info (300, 1, 0, 0), false);
    // Sets what is left to do, so 300 - 200 = 100 files of this source count as analysed. With the
    // 50 of source 1 that makes 150 of 500, or 30 percent.
    state.setUnanalysedCount (2, 200);

    const auto progress = state.getAnalysisProgress();
    EXPECT_EQ (progress.fileCount, 500);
    EXPECT_EQ (progress.analysedCount, 150);
    EXPECT_EQ (progress.percentAnalysed, 30.0f);

    LibraryState third;
    third.addSource (1, samples ("a"), 1, "a", info (3, 1, 0, 1), false);
    // Compared exactly, so doing the arithmetic in another order could fail here by the last
    // digit.
    EXPECT_EQ (third.getAnalysisProgress().percentAnalysed, 33.333332f);

    Recorder<int> analysis (state.getAnalysisSourceObservable());
    state.setCurrentAnalysisSource (2);
    EXPECT_EQ (state.getBeingAnalysedSourceId(), 2);
    // The marker is added to the existing status bits, so UpToDate survives both setting and
    // removing it.
    EXPECT_EQ (state.getSource (2)->getStatus(), SourceStatus::BeingAnalysed | SourceStatus::UpToDate);
    // No source has this id. The marker still leaves source 2 and the current id becomes -1, but
    // the stream carries the 77 that was passed in.
    state.setCurrentAnalysisSource (77);
    EXPECT_EQ (state.getBeingAnalysedSourceId(), -1);
    EXPECT_EQ (state.getSource (2)->getStatus(), SourceStatus::UpToDate);

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return analysis.values.size() == 2; }));
    EXPECT_EQ (analysis.values, (std::vector<int> { 2, 77 }));
}

TEST (LibraryState, RefreshEndWithoutAStartPublishesNothing)
{
    LibraryState state;
    Recorder<bool> refreshes (state.getRefreshObservable());

    state.refreshEnd();
    EXPECT_FALSE (state.isRefreshInProgress());
    state.refreshStart();
    EXPECT_TRUE (state.isRefreshInProgress());

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! refreshes.values.empty(); }));
    // Gives a late false from the unmatched refreshEnd time to arrive before the comparison.
    ASSERT_TRUE (test::flushMessages());
    EXPECT_EQ (refreshes.values, (std::vector<bool> { true }));
}

TEST (LibraryState, AnUnknownSourceRootThrowsWithItsId)
{
    LibraryState state;

    // Caught by hand because the message is checked as well as the type. FAIL covers the case
    // where nothing is thrown.
    try
    {
        state.getSourceRoot (-12);
        FAIL();
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ (e.what(), "Source not found for id -12");
    }
}

// Starts eight threads that each try once to claim the operation. The counter is atomic because
// more than one could raise it if the claim were not exclusive.
TEST (LibraryState, ExactlyOneOfManyThreadsGetsTheLibraryOperation)
{
    LibraryState state;
    std::atomic<int> winners { 0 };
    std::vector<std::thread> threads;

    for (int i = 0; i < 8; ++i)
        threads.emplace_back ([&] { if (state.tryAcquireLibraryOperation()) ++winners; });

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (winners.load(), 1);
    EXPECT_FALSE (state.tryAcquireLibraryOperation());
    // The winning thread has already ended, so the claim belongs to the state and not to a thread:
    // it outlasts its taker and can be given back from another thread.
    state.releaseLibraryOperation();
    EXPECT_TRUE (state.tryAcquireLibraryOperation());
}

TEST (LibraryState, ASubscriptionMayOutliveTheState)
{
    // Declared before the subscription and outside the inner block, so the callback's target
    // outlives both the state and the subscription.
    std::vector<SourceActionDetails> seen;
    Subscription subscription;

    {
        LibraryState state;
        subscription = state.getSourceActionObservable().subscribe ([&] (const Action& a) { seen.push_back (a); });
        // The event is only queued here. The state is destroyed at the end of this block, before
        // the loop runs, and the value has to be delivered all the same.
        state.postSourceAction (Action::Removed);
    }

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! seen.empty(); }));
    EXPECT_EQ (seen, (std::vector<Action> { { -1, Action::Removed } }));
}

} // namespace vexa
