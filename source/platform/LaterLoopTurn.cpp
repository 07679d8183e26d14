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
    : callback (std::move (toCall))
{
#if ! JUCE_WINDOWS
    wakeFd = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd >= 0)
        juce::LinuxEventLoop::registerFdCallback (wakeFd, [this] (int)
        {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = read (wakeFd, &count, sizeof count);
            run();
        });
#endif
}

LaterLoopTurn::~LaterLoopTurn()
{
    stopTimer();
#if ! JUCE_WINDOWS
    if (wakeFd >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (wakeFd);
        close (wakeFd);
    }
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
    if (wakeFd >= 0 && write (wakeFd, &one, sizeof one) == (ssize_t) sizeof one)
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
