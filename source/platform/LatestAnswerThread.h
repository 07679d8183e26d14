#pragma once

#include "platform/SingleJobThread.h"

#include <functional>
#include <memory>
#include <optional>

namespace vexa
{

// Asks one question at a time on a thread of its own, for reads that must
// not hold the message thread, and hands the answer back on the message
// thread to the latest asker only: a question asked while another runs
// replaces it and is asked once that one ends, so no answer older than the
// latest question arrives. A question replaced or forgotten is asked to stop,
// and so is one still running at destruction, which joins the thread and
// drops what it would have told. Message thread.
class LatestAnswerThread
{
public:
    explicit LatestAnswerThread (SingleJobThread::Priority priority = SingleJobThread::Priority::ordinary) : thread (priority) {}
    ~LatestAnswerThread();

    // `work` runs on the thread and polls its stop; `answer` gets its result
    // on the message thread. No result (a read stopped half way) is no answer.
    template <typename Result>
    void ask (std::function<std::optional<Result> (const StopToken&)> work, std::function<void (Result)> answer)
    {
        askFor ([work = std::move (work), answer = std::move (answer)] (const StopToken& stop) -> std::function<void()>
        {
            auto result = work (stop);

            if (! result.has_value())
                return {};

            return [answer, result = std::move (*result)] { answer (result); };
        });
    }

    // Whether a question is out (running, or its answer not yet handed back).
    bool isBusy() const noexcept { return thread.isBusy(); }

    // The question out, if any, is never answered.
    void forget();

private:
    // Runs on the thread and returns what to do with its answer on the
    // message thread, or nothing when it has none.
    using Question = std::function<std::function<void()> (const StopToken&)>;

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
