#include "platform/LaterLoopTurn.h"

#include <utility>

#if ! JUCE_WINDOWS
 #include <sys/eventfd.h>
 #include <unistd.h>

 #include <cstdint>
#endif

namespace vexa
{

// On Linux, a descriptor of the loop's own: its callback is taken when the
// loop next looks at its descriptors, never inside the pass over the messages
// that wrote it. On Windows each timer message is a turn of the host's loop
// of its own already.
LaterLoopTurn::LaterLoopTurn (std::function<void()> toCall)
    : callback (std::move (toCall)),
      wake (std::make_shared<Wake>())
{
#if ! JUCE_WINDOWS
    wake->fd = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake->fd >= 0)
    {
        wake->owner = this;
        // The callback holds the descriptor open, never this object.
        juce::LinuxEventLoop::registerFdCallback (wake->fd, [w = wake] (int)
        {
            auto* self = w->owner.load();
            if (self == nullptr)
                return;
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = read (w->fd, &count, sizeof count);
            self->run();
        });
    }
#endif
}

LaterLoopTurn::~LaterLoopTurn()
{
    stopTimer();
    wake->owner = nullptr;
#if ! JUCE_WINDOWS
    if (wake->fd >= 0)
        juce::LinuxEventLoop::unregisterFdCallback (wake->fd);
#endif
}

LaterLoopTurn::Wake::~Wake()
{
#if ! JUCE_WINDOWS
    if (fd >= 0)
        close (fd);
#endif
}

void LaterLoopTurn::callAfter (int delayMs)
{
    pending = true;
    startTimer (juce::jmax (1, delayMs));
}

void LaterLoopTurn::cancel()
{
    pending = false;
    stopTimer();
}

void LaterLoopTurn::timerCallback()
{
    stopTimer();
#if ! JUCE_WINDOWS
    const std::uint64_t one = 1;
    if (wake->fd >= 0 && write (wake->fd, &one, sizeof one) == (ssize_t) sizeof one)
        return;
#endif
    run();
}

void LaterLoopTurn::run()
{
    if (std::exchange (pending, false))
        callback();
}

} // namespace vexa
