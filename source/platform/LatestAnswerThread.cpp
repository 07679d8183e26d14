#include "platform/LatestAnswerThread.h"

#include <juce_events/juce_events.h>

namespace vexa
{

LatestAnswerThread::~LatestAnswerThread()
{
    alive.reset();
    thread.stop();
    thread.finish();
}

void LatestAnswerThread::forget()
{
    latest = {};
    askAgain = false;
    thread.stop();
}

void LatestAnswerThread::askFor (Question question)
{
    latest = std::move (question);

    // The question running is answered to nobody: it stops, and this one follows.
    if (thread.isBusy())
    {
        askAgain = true;
        thread.stop();
        return;
    }

    start();
}

void LatestAnswerThread::start()
{
    askAgain = false;

    thread.run ([this, question = latest, token = std::weak_ptr<bool> (alive)] (const StopToken& stop)
    {
        auto then = question (stop);

        juce::MessageManager::callAsync ([this, token, then = std::move (then)]
        {
            if (token.lock() == nullptr)
                return;

            thread.finish();

            if (askAgain)
                start();
            else if (auto asked = std::exchange (latest, {}); asked != nullptr && then != nullptr)
                then();
        });
    });
}

} // namespace vexa
