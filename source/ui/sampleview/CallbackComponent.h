#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vexa
{

// A plain container that runs its callable once, when it is destroyed: lets
// the owner of content shown in a box that deletes its content hear of the
// box closing. Message thread.
class CallbackComponent : public juce::Component
{
public:
    explicit CallbackComponent (std::function<void()> onDestroyed)
        : callback (std::move (onDestroyed))
    {
    }

    ~CallbackComponent() override
    {
        // The panel shown inside belongs to its owner: let it go before
        // telling anybody.
        removeAllChildren();
        if (auto run = std::move (callback))
            run();
    }

private:
    std::function<void()> callback;
};

} // namespace vexa
