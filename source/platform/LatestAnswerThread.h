#pragma once

#include "platform/SingleJobThread.h"

#include <functional>
#include <memory>

namespace vexa
{

// Asks one question at a time on a thread of its own, for reads that must
// not hold the message thread, and hands the answer back on the message
// thread to the latest asker only: a question asked while another runs
// replaces it and is asked once that one ends, so no answer older than the
// latest question arrives. Message thread; destruction joins the thread and
// drops what it would have told.
class LatestAnswerThread
{
public:
    LatestAnswerThread() = default;
    ~LatestAnswerThread();

    // `work` runs on the thread; `answer` gets its result on the message thread.
    template <typename Result>
    void ask (std::function<Result()> work, std::function<void (Result)> answer)
    {
        askFor ([work = std::move (work), answer = std::move (answer)]() -> std::function<void()>
        {
            return [answer, result = work()] { answer (result); };
        });
    }

    // Whether a question is out (running, or its answer not yet handed back).
    bool isBusy() const noexcept { return thread.isBusy(); }

    // The question out, if any, is never answered.
    void forget();

private:
    // Runs on the thread and returns what to do with its answer on the message thread.
    using Question = std::function<std::function<void()>()>;

    void askFor (Question question);
    void start();

    Question latest;
    bool askAgain = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    // Last, so that its job ends before anything it reads goes.
    SingleJobThread thread;

    LatestAnswerThread (const LatestAnswerThread&) = delete;
    LatestAnswerThread& operator= (const LatestAnswerThread&) = delete;
};

} // namespace vexa
