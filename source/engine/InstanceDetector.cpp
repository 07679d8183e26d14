/*
 * Decides once whether this process may run, using a loopback port first and a lock file second.
 * check caches the verdict of decide, which tries to listen, then asks whoever holds the port, and
 * passes through holdLock before it can say yes. askListener sends one framed request and sorts
 * the outcome into a PeerAnswer, while answerTo is the other side of that exchange, run by the
 * listener. The responder and the lock live as long as the detector, so the claim on port and file
 * lasts until it is destroyed.
 */
#include "engine/InstanceDetector.h"

#include "engine/InstanceLockFile.h"
#include "engine/IpcFrame.h"
#include "engine/LoopbackResponder.h"
#include "state/DataFolder.h"

#include "platform/LoopbackSocket.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace vexa
{

namespace
{
    using Clock = std::chrono::steady_clock;

    // Accepts just the form juce::Uuid::toString produces: 32 digits, lower case, no dashes.
    bool isIdentityText (const std::string& text)
    {
        if (text.size() != (std::size_t) InstanceDetector::identityLength)
            return false;

        for (const char c : text)
            if (! ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                return false;

        return true;
    }

    bool startsWith (const std::string& text, const char* prefix)
    {
        // Searching backwards from position 0 can match only at the start, so the rest of the text
        // isn't scanned.
        return text.rfind (prefix, 0) == 0;
    }

    // Rounded up: a wait never ends before its deadline.
    int millisecondsUntil (Clock::time_point deadline)
    {
        // With 0.2 ms left this gives 1; cutting it to 0 would turn the last wait into a busy
        // loop.
        const auto left = std::chrono::ceil<std::chrono::milliseconds> (deadline - Clock::now()).count();
        return (int) juce::jmax<long long> (0, left);
    }

    // Closes the socket on every path out of the ask.
    struct SocketCloser
    {
        LoopbackSocket::Handle fd;
        ~SocketCloser() { LoopbackSocket::close (fd); }
    };

    // Ports whose peer let the full wait pass, with the lock file they were
    // asked for, for the rest of the process: a host that builds the plug-in
    // again (a scan, then the instance) is refused at once, not after the
    // same wait.
    class UnansweredPorts
    {
    public:
        static UnansweredPorts& get()
        {
            static UnansweredPorts ports;
            return ports;
        }

        bool contains (int port, const juce::File& lockFile)
        {
            // The set is shared by all detectors of the process, while detectorLock guards just
            // one, so it needs a lock of its own.
            const std::lock_guard<std::mutex> guard (lock);
            return keys.count ({ port, lockFile.getFullPathName() }) > 0;
        }

        void add (int port, const juce::File& lockFile)
        {
            const std::lock_guard<std::mutex> guard (lock);
            keys.insert ({ port, lockFile.getFullPathName() });
        }

    private:
        std::mutex lock;
        std::set<std::pair<int, juce::String>> keys;
    };
}

InstanceDetector::Settings InstanceDetector::Settings::forThisProcess()
{
    Settings s;

    if (const char* text = std::getenv (portVariable))
    {
        const juce::String value (text);

        // The length is tested before the range, so the number can't overflow an int. "70000"
        // fails the range and keeps the default port; "0" passes and asks for a free one.
        if (value.isNotEmpty() && value.containsOnly ("0123456789") && value.length() <= 5 && value.getIntValue() <= 65535)
            s.port = value.getIntValue();
    }

    // Without a data folder the lock file stays an empty File, which InstanceLockFile reports as
    // unavailable.
    if (const auto dataFolder = getDataFolder(); dataFolder != juce::File())
        s.lockFile = dataFolder.getChildFile (lockFileName);

    return s;
}

InstanceDetector::InstanceDetector()
    : InstanceDetector (Settings::forThisProcess())
{
}

InstanceDetector::InstanceDetector (Settings settingsToUse)
    : settings (std::move (settingsToUse)),
      identityText (juce::Uuid().toString())
{
}

// Members are destroyed in reverse order of declaration, which would release the lock before the
// listener, so both are reset by hand.
InstanceDetector::~InstanceDetector()
{
    // The listener goes first: nobody is told this process runs once it may not.
    responder.reset();
    lock.reset();
}

int InstanceDetector::getListeningPort() const noexcept
{
    const juce::ScopedLock sl (detectorLock);
    return responder != nullptr ? responder->getPort() : 0;
}

// The identity in the request is checked for form only; comparing identities is left to the asker,
// in askListener.
std::optional<std::string> InstanceDetector::answerTo (const std::string& payload, const juce::String& ownIdentity)
{
    if (startsWith (payload, requestPrefix) && isIdentityText (payload.substr (std::strlen (requestPrefix))))
        return std::string (responsePrefix) + ownIdentity.toStdString();

    return std::nullopt;
}

bool InstanceDetector::check()
{
    // Held through the whole decision, so a second caller waits for the first verdict instead of
    // starting its own check.
    const juce::ScopedLock sl (detectorLock);

    if (! verdict.has_value())
        verdict = decide();

    return *verdict;
}

bool InstanceDetector::decide()
{
    // The callback owns a copy of the identity and doesn't refer back to the detector.
    auto listener = std::make_unique<LoopbackResponder> (
        [identity = identityText] (const std::string& payload)
        { return answerTo (payload, identity); },
        LoopbackResponder::Limits { 16, 2000, maxPayloadBytes });

    if (listener->start (settings.port))
    {
        // Owning the port isn't enough: a process that holds the file lock without the port still
        // wins here.
        if (holdLock (true))
        {
            responder = std::move (listener);
            return true;
        }

        return false; // lets the port go again, so it never speaks for a process that doesn't run
    }

    auto& unanswered = UnansweredPorts::get();

    if (unanswered.contains (settings.port, settings.lockFile))
        return false;

    // An own identity lets the port decide, no peer leaves the decision to the lock alone. Only a
    // peer that stayed silent is remembered; a refusal is quick, so a later detector may ask
    // again.
    switch (askListener())
    {
        case PeerAnswer::ownIdentity:
            return holdLock (true);
        case PeerAnswer::noPeer:
            return holdLock (false);
        case PeerAnswer::unanswered:
            unanswered.add (settings.port, settings.lockFile);
            break;
        case PeerAnswer::refused:
            break;
    }

    return false;
}

bool InstanceDetector::holdLock (bool portDecided)
{
    // The object is kept even when the lock isn't acquired; it then holds nothing.
    lock = std::make_unique<InstanceLockFile> (settings.lockFile);

    switch (lock->tryAcquire())
    {
        case InstanceLockFile::Result::acquired:
            return true;
        case InstanceLockFile::Result::heldElsewhere:
            return false;
        // Where the port already decided, a data folder that can't take a lock
        // doesn't stop the instance; where only the lock could decide, it does.
        case InstanceLockFile::Result::unavailable:
            return portDecided;
    }

    return false;
}

InstanceDetector::PeerAnswer InstanceDetector::askListener() const
{
    const SocketCloser socket { LoopbackSocket::connect (settings.port, settings.connectTimeoutMs) };

    if (socket.fd == LoopbackSocket::none)
        return PeerAnswer::noPeer;

    const auto request = IpcFrame::encode (requestPrefix + identityText.toStdString());
    // One deadline covers sending and receiving. With the defaults it is 99 * 50 = 4950 ms, after
    // up to 250 ms for connecting.
    const auto deadline = Clock::now() + std::chrono::milliseconds (settings.answerWaitMs);
    std::size_t sent = 0;

    // A send may take only part of the request, so the loop goes on from the first unsent byte.
    while (sent < request.size())
    {
        const auto n = LoopbackSocket::send (socket.fd, request.data() + sent, request.size() - sent);

        if (n > 0)
        {
            sent += (std::size_t) n;
            continue;
        }

        LoopbackSocket::Wait writable { socket.fd, true, false };

        if (n == LoopbackSocket::failed || LoopbackSocket::poll (&writable, 1, millisecondsUntil (deadline)) <= 0)
            return PeerAnswer::refused;
    }

    IpcFrame frame (maxPayloadBytes);
    char buffer[256];

    for (;;)
    {
        LoopbackSocket::Wait readable { socket.fd, false, false };
        const int ready = LoopbackSocket::poll (&readable, 1, millisecondsUntil (deadline));

        // The deadline is fixed, so a retry waits only for the time that remains.
        if (ready == LoopbackSocket::interrupted)
            continue;

        if (ready <= 0)
            return PeerAnswer::unanswered;

        const auto received = LoopbackSocket::receive (socket.fd, buffer, sizeof (buffer));

        if (received == LoopbackSocket::tryAgain)
            continue;

        if (received <= 0)
            return PeerAnswer::refused; // closed without an answer

        std::size_t used = 0;

        // One receive can bring part of a message or several at once, so the buffer is fed until
        // it is used up.
        while (used < (std::size_t) received)
        {
            used += frame.feed (buffer + used, (std::size_t) received - used);

            if (frame.getState() == IpcFrame::State::invalid)
                return PeerAnswer::refused;

            // An unfinished frame has taken all the bytes there were; its state is kept for the
            // next receive.
            if (frame.getState() != IpcFrame::State::complete)
                break;

            if (startsWith (frame.getPayload(), responsePrefix))
                return frame.getPayload() == responsePrefix + identityText.toStdString()
                           ? PeerAnswer::ownIdentity
                           : PeerAnswer::refused;

            // Without the reset the completed frame would take no more bytes and this loop would
            // never advance.
            frame.reset(); // any other message is no answer
        }
    }
}

} // namespace vexa
