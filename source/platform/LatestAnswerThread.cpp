#include "platform/LatestAnswerThread.h"

#include <juce_events/juce_events.h>

namespace vexa
{

LatestAnswerThread::~LatestAnswerThread()
{
    alive.reset();
    thread.finish();
}

void LatestAnswerThread::forget()
{
    latest = {};
    askAgain = false;
}

void LatestAnswerThread::askFor (Question question)
{
    latest = std::move (question);

    if (thread.isBusy())
    {
        askAgain = true;
        return;
    }

    start();
}

void LatestAnswerThread::start()
{
    askAgain = false;

    thread.run ([this, question = latest, token = std::weak_ptr<bool> (alive)]
    {
        auto then = question();

        juce::MessageManager::callAsync ([this, token, then = std::move (then)]
        {
            if (token.lock() == nullptr)
                return;

            thread.finish();

            if (askAgain)
                start();
            else if (auto asked = std::exchange (latest, {}); asked != nullptr)
                then();
        });
    });
}

} // namespace vexa
