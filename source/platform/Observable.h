#pragma once

#include "platform/Subject.h"

namespace vexa
{

// The subscribing side of a Subject: lets others listen to a stream without
// being able to publish on it. Shares the subject's subscriber list, so it
// may outlive the object that handed it out.
template <typename Value>
class Observable
{
public:
    explicit Observable (const Subject<Value>& subjectToObserve) : subject (subjectToObserve) {}

    Subscription subscribe (typename Subject<Value>::Callback callback)
    {
        return subject.subscribe (std::move (callback));
    }

private:
    Subject<Value> subject;
};

} // namespace vexa
