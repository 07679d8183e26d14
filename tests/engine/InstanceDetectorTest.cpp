#include "engine/InstanceDetector.h"
#include "engine/InstanceLockFile.h"
#include "engine/IpcFrame.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vexa
{

namespace
{
    using Clock = std::chrono::steady_clock;

    long long millisecondsSince (Clock::time_point start)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
    }

    sockaddr_in loopback (int port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((uint16_t) port);
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        return address;
    }

    // A raw TCP peer on 127.0.0.1, blocking, for speaking to the listener as a
    // real instance or a rogue would.
    class Peer
    {
    public:
        explicit Peer (int port)
        {
            const auto address = loopback (port);
            fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

            if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
            {
                ::close (fd);
                fd = -1;
            }
        }

        ~Peer() { if (fd >= 0) ::close (fd); }

        bool isConnected() const { return fd >= 0; }

        bool send (const std::string& bytes)
        {
            return ::send (fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == (ssize_t) bytes.size();
        }

        // Reads one frame; empty when the connection closes first or nothing
        // comes within the time-out.
        std::string readFramePayload (int timeoutMs = 5000)
        {
            IpcFrame frame (1024);
            const auto end = Clock::now() + std::chrono::milliseconds (timeoutMs);

            while (frame.getState() == IpcFrame::State::incomplete && Clock::now() < end)
            {
                pollfd p { fd, POLLIN, 0 };

                if (::poll (&p, 1, 50) != 1)
                    continue;

                char buffer[256];
                const auto n = ::recv (fd, buffer, sizeof (buffer), 0);

                if (n <= 0)
                    return {};

                frame.feed (buffer, (std::size_t) n);
            }

            return frame.getState() == IpcFrame::State::complete ? frame.getPayload() : std::string();
        }

        // Whether the other side closed the connection within the time-out.
        bool closedByOtherSide (int timeoutMs)
        {
            const auto end = Clock::now() + std::chrono::milliseconds (timeoutMs);

            while (Clock::now() < end)
            {
                pollfd p { fd, POLLIN, 0 };

                if (::poll (&p, 1, 50) != 1)
                    continue;

                char buffer[256];
                const auto n = ::recv (fd, buffer, sizeof (buffer), MSG_DONTWAIT);

                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                    return true;
            }

            return false;
        }

        int descriptor() const { return fd; }

    private:
        int fd = -1;
    };

    std::string requestFrom (const juce::String& identity)
    {
        return IpcFrame::encode (InstanceDetector::requestPrefix + identity.toStdString());
    }

    std::string header (std::uint32_t magic, std::uint32_t length)
    {
        std::string out;

        for (auto value : { magic, length })
            for (int shift = 0; shift < 32; shift += 8)
                out.push_back ((char) ((value >> shift) & 0xffu));

        return out;
    }

    // Asks the listener on the port as a real instance would and returns the
    // answer's payload.
    std::string askAsAnInstance (int port)
    {
        Peer peer (port);

        if (! peer.isConnected() || ! peer.send (requestFrom (juce::Uuid().toString())))
            return {};

        return peer.readFramePayload();
    }

    int threadCountOfThisProcess()
    {
        return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
    }

    // A socket that holds the port without listening: nobody else can listen
    // on it, and connecting to it is refused.
    class PortBlocker
    {
    public:
        PortBlocker()
        {
            fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            auto address = loopback (0);
            socklen_t length = sizeof (address);
            ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address));
            ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length);
            port = ntohs (address.sin_port);
        }

        ~PortBlocker() { ::close (fd); }

        int port = 0;

    private:
        int fd = -1;
    };

    InstanceDetector::Settings settingsFor (int port, const juce::File& lockFile)
    {
        InstanceDetector::Settings settings;
        settings.port = port;
        settings.lockFile = lockFile;
        return settings;
    }

    // The other process: the test program that runs the check and reports its
    // verdict (and the notice, when refused).
    class OtherProcess
    {
    public:
        OtherProcess (int port, const juce::File& lockFile, juce::StringArray extra = {})
            : report (juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("instance-check-report", ".txt", false))
        {
            juce::StringArray command { VEXA_INSTANCE_CHECK_PROGRAM, "--port", juce::String (port),
                                        "--lock", lockFile.getFullPathName(),
                                        "--report", report.getFullPathName() };
            command.addArray (extra);
            started = child.start (command, 0);
        }

        ~OtherProcess()
        {
            if (child.isRunning())
                child.kill();

            report.deleteFile();
        }

        // Its report, once it has decided (empty if it never does).
        juce::StringArray readReport()
        {
            test::runMessageLoopUntil ([this] { return report.existsAsFile() || ! child.isRunning(); }, 20000);
            return juce::StringArray::fromLines (report.loadFileAsString().trimEnd());
        }

        bool started = false;

    private:
        juce::File report;
        juce::ChildProcess child;
    };

    juce::StringArray verdictsIn (const juce::StringArray& lines)
    {
        juce::StringArray verdicts;

        for (const auto& line : lines)
            if (line.startsWith ("verdict "))
                verdicts.add (line.fromFirstOccurrenceOf ("verdict ", false, false));

        return verdicts;
    }

    juce::String valueIn (const juce::StringArray& lines, const juce::String& key)
    {
        for (const auto& line : lines)
            if (line.startsWith (key + " "))
                return line.fromFirstOccurrenceOf (" ", false, false);

        return {};
    }
}

//==============================================================================
TEST (IpcFrame, SpeaksTheFrameworksInterProcessFraming)
{
    const auto bytes = IpcFrame::encode ("request:0123456789abcdef0123456789abcdef");

    ASSERT_EQ (bytes.size(), 48u);
    EXPECT_EQ (bytes.substr (0, 8), std::string ("\x2c\x9e\xb4\xf2\x28\x00\x00\x00", 8));

    // Byte by byte, as a slow stream delivers it.
    IpcFrame frame (64);

    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        EXPECT_EQ (frame.getState(), IpcFrame::State::incomplete);
        EXPECT_EQ (frame.feed (bytes.data() + i, 1), 1u);
    }

    EXPECT_EQ (frame.getState(), IpcFrame::State::complete);
    EXPECT_EQ (frame.getPayload(), "request:0123456789abcdef0123456789abcdef");

    // Bytes after a complete frame are left for the next one.
    IpcFrame two (64);
    const auto both = IpcFrame::encode ("a") + IpcFrame::encode ("bc");
    EXPECT_EQ (two.feed (both.data(), both.size()), 9u);
    EXPECT_EQ (two.getPayload(), "a");
    two.reset();
    EXPECT_EQ (two.feed (both.data() + 9, both.size() - 9), 10u);
    EXPECT_EQ (two.getPayload(), "bc");
}

TEST (IpcFrame, RefusesABadHeaderBeforeReadingItsPayload)
{
    struct Case { const char* name; std::string bytes; IpcFrame::State expected; };
    const Case cases[] = {
        { "wrong magic",            header (0xF2B49E2D, 4) + "abcd",  IpcFrame::State::invalid },
        { "magic in big-endian",    header (0x2C9EB4F2, 4) + "abcd",  IpcFrame::State::invalid },
        { "length of 4 GiB",        header (IpcFrame::magic, 0xFFFFFFFF), IpcFrame::State::invalid },
        { "length of 2 GiB",        header (IpcFrame::magic, 0x80000000), IpcFrame::State::invalid },
        { "one byte over the limit", header (IpcFrame::magic, 65),    IpcFrame::State::invalid },
        { "at the limit",           header (IpcFrame::magic, 64) + std::string (64, 'x'), IpcFrame::State::complete },
        { "empty payload",          header (IpcFrame::magic, 0),      IpcFrame::State::complete },
        { "header cut short",       header (IpcFrame::magic, 4).substr (0, 7), IpcFrame::State::incomplete },
    };

    for (const auto& c : cases)
    {
        IpcFrame frame (64);
        const auto used = frame.feed (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (frame.getState(), c.expected) << c.name;

        if (c.expected == IpcFrame::State::invalid)
        {
            EXPECT_EQ (used, IpcFrame::headerSize) << c.name;   // not one payload byte taken
        }
    }
}

TEST (InstanceDetector, AnswersOnlyAWellFormedRequest)
{
    const juce::String own = "00112233445566778899aabbccddeeff";
    const std::string asker = "0123456789abcdef0123456789abcdef";

    struct Case { std::string payload; bool answered; };
    const Case cases[] = {
        { "request:" + asker,                          true },
        { "request:" + asker + " ",                    false },
        { "request:0123456789ABCDEF0123456789ABCDEF",  false },
        { "request:" + asker.substr (0, 31),           false },
        { "request:0123456789abcdef0123456789abcdeg",  false },
        { "response:" + asker,                         false },
        { "Request:" + asker,                          false },
        { "",                                          false },
        { std::string ("request:\0", 9) + asker.substr (1), false },
    };

    for (const auto& c : cases)
    {
        const auto answer = InstanceDetector::answerTo (c.payload, own);
        EXPECT_EQ (answer.has_value(), c.answered) << c.payload;

        if (answer)
        {
            EXPECT_EQ (*answer, "response:" + own.toStdString());
        }
    }
}

TEST (InstanceDetector, EachDetectorDrawsItsOwnRandomIdentity)
{
    test::TempFolder folder;
    InstanceDetector a (settingsFor (0, folder / "a.lock"));
    InstanceDetector b (settingsFor (0, folder / "b.lock"));

    for (const auto* d : { &a, &b })
    {
        const auto& id = d->getIdentityText();
        ASSERT_EQ (id.length(), 32);
        EXPECT_TRUE (id.containsOnly ("0123456789abcdef")) << id;
        EXPECT_EQ (id[12], '4');                                     // version 4
        EXPECT_TRUE (juce::String ("89ab").containsChar (id[16]));   // variant bits 10
    }

    EXPECT_NE (a.getIdentityText(), b.getIdentityText());
}

TEST (InstanceDetector, TheListeningProcessBindsOnceAndEveryLaterCheckStartsWithoutLettingThePortGo)
{
    test::TempFolder folder;
    InstanceDetector detector (settingsFor (0, folder / "instance.lock"));

    ASSERT_TRUE (detector.check());
    const int port = detector.getListeningPort();
    ASSERT_GT (port, 0);

    // Another process trying to take the port while processors come and go.
    std::atomic<bool> done { false };
    std::atomic<int> boundByOther { 0 };
    std::thread other ([&]
    {
        while (! done)
        {
            const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const auto address = loopback (port);

            if (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
                ++boundByOther;

            ::close (fd);
        }
    });

    for (int processor = 0; processor < 200; ++processor)
        EXPECT_TRUE (detector.check());

    done = true;
    other.join();

    EXPECT_EQ (boundByOther.load(), 0);
    EXPECT_EQ (detector.getListeningPort(), port);
    EXPECT_EQ (askAsAnInstance (port), "response:" + detector.getIdentityText().toStdString());
}

TEST (InstanceDetector, ASecondProcessIsRefusedAndShowsTheNoticeWhileTheFirstKeepsAnswering)
{
    test::TempFolder folder;
    InstanceDetector first (settingsFor (0, folder / "first.lock"));
    ASSERT_TRUE (first.check());
    const int port = first.getListeningPort();

    // Each second process has a data folder of its own: only the port refuses it.
    struct HostCase { const char* host; juce::String advice; };
    const HostCase hosts[] = {
        { "none",   {} },
        { "bitwig", "\nIn Bitwig you must also use the correct setting.  Using the \"By manufacturer\" or "
                    "\"By plug-in\" plug-in hosting mode is recommended for Tonalith." },
        { "reaper", "\nIn Reaper you must also use the correct setting.  Disable bridging/firewalling for "
                    "Tonalith is recommended." },
    };

    int index = 0;

    for (const auto& h : hosts)
    {
        OtherProcess second (port, folder / ("second" + juce::String (index++) + ".lock"),
                             { "--checks", "3", "--host", h.host });
        ASSERT_TRUE (second.started);
        const auto lines = second.readReport();

        EXPECT_EQ (verdictsIn (lines), juce::StringArray ({ "inert", "inert", "inert" })) << h.host;
        EXPECT_EQ (valueIn (lines, "listening"), "0");
        EXPECT_NE (valueIn (lines, "identity"), first.getIdentityText());
        EXPECT_EQ (valueIn (lines, "notice-heading"), "Instance type mismatch.");

        const auto body = lines.joinIntoString ("\n")
                              .fromFirstOccurrenceOf ("notice-body-begin\n", false, false)
                              .upToFirstOccurrenceOf ("\nnotice-body-end", false, false);
        EXPECT_EQ (body, "You should not mix versions of the Tonalith.\n"
                         "eg. do not run the stand alone and a plugin at the same time." + h.advice) << h.host;
    }

    // The first process is still the one that runs, and still answers.
    EXPECT_TRUE (first.check());
    EXPECT_EQ (askAsAnInstance (port), "response:" + first.getIdentityText().toStdString());
}

TEST (InstanceDetector, ThisProcessIsRefusedAsSoonAsAnotherProcessAnswers)
{
    test::TempFolder folder;
    OtherProcess first (0, folder / "first.lock", { "--stay" });
    ASSERT_TRUE (first.started);
    const auto lines = first.readReport();
    ASSERT_EQ (verdictsIn (lines), juce::StringArray ({ "start" }));
    const int port = valueIn (lines, "listening").getIntValue();
    ASSERT_GT (port, 0);

    InstanceDetector second (settingsFor (port, folder / "second.lock"));
    const auto start = Clock::now();
    EXPECT_FALSE (second.check());
    EXPECT_LT (millisecondsSince (start), InstanceDetector::answerPollCount * InstanceDetector::answerPollMs);

    EXPECT_FALSE (second.check());
    EXPECT_EQ (second.getListeningPort(), 0);
}

TEST (InstanceDetector, AMuteProgramOnThePortCostsTheFullWaitOncePerProcess)
{
    // Accepts connections (the system does, through the backlog) and never answers.
    juce::StreamingSocket mute;
    ASSERT_TRUE (mute.createListener (0, "127.0.0.1"));

    test::TempFolder folder;
    InstanceDetector detector (settingsFor (mute.getBoundPort(), folder / "instance.lock"));

    const auto first = Clock::now();
    EXPECT_FALSE (detector.check());
    EXPECT_GE (millisecondsSince (first), InstanceDetector::answerPollCount * InstanceDetector::answerPollMs);

    // Every later processor of the process: the same refusal, without the wait.
    const auto later = Clock::now();

    for (int processor = 0; processor < 5; ++processor)
        EXPECT_FALSE (detector.check());

    EXPECT_LT (millisecondsSince (later), 1000);
}

TEST (InstanceDetector, AProcessThatBuildsItsDetectorAgainAfterAMuteProgramDoesNotWaitAgain)
{
    juce::StreamingSocket mute;
    ASSERT_TRUE (mute.createListener (0, "127.0.0.1"));
    test::TempFolder folder;

    // A host scans the plug-in, lets it go, then builds the instance.
    OtherProcess host (mute.getBoundPort(), folder / "instance.lock", { "--detectors", "2" });
    ASSERT_TRUE (host.started);
    const auto lines = host.readReport();
    EXPECT_EQ (verdictsIn (lines), juce::StringArray ({ "inert", "inert" }));

    juce::Array<int> waits;

    for (const auto& line : lines)
        if (line.startsWith ("first-check-ms "))
            waits.add (line.fromFirstOccurrenceOf (" ", false, false).getIntValue());

    ASSERT_EQ (waits.size(), 2);
    EXPECT_GE (waits[0], InstanceDetector::answerPollCount * InstanceDetector::answerPollMs);
    EXPECT_LT (waits[1], 1000);
}

TEST (InstanceDetector, WhereThePortCanNeitherListenNorConnectTheDataFolderLockDecides)
{
    PortBlocker blocked;
    test::TempFolder folder;
    const auto sharedLock = folder / "shared/instance.lock";

    InstanceDetector first (settingsFor (blocked.port, sharedLock));
    EXPECT_TRUE (first.check());
    EXPECT_EQ (first.getListeningPort(), 0);

    {
        OtherProcess sameDataFolder (blocked.port, sharedLock);
        EXPECT_EQ (verdictsIn (sameDataFolder.readReport()), juce::StringArray ({ "inert" }));
    }
    {
        OtherProcess otherDataFolder (blocked.port, folder / "other/instance.lock");
        EXPECT_EQ (verdictsIn (otherDataFolder.readReport()), juce::StringArray ({ "start" }));
    }
}

TEST (InstanceDetector, AProcessThatStartsHoldsTheDataFolderLockEvenWhenItListens)
{
    test::TempFolder folder;
    const auto sharedLock = folder / "instance.lock";

    // The port lets it listen, but a process already runs on this data folder
    // (it started where it could neither listen nor reach a listener).
    InstanceLockFile running (sharedLock);
    ASSERT_EQ (running.tryAcquire(), InstanceLockFile::Result::acquired);

    InstanceDetector detector (settingsFor (0, sharedLock));
    EXPECT_FALSE (detector.check());
    EXPECT_EQ (detector.getListeningPort(), 0);   // it doesn't answer for a process that doesn't run

    // A process that starts holds the lock until its detector goes.
    {
        InstanceDetector free (settingsFor (0, folder / "free.lock"));
        EXPECT_TRUE (free.check());
        InstanceLockFile meanwhile (folder / "free.lock");
        EXPECT_EQ (meanwhile.tryAcquire(), InstanceLockFile::Result::heldElsewhere);
    }

    InstanceLockFile afterwards (folder / "free.lock");
    EXPECT_EQ (afterwards.tryAcquire(), InstanceLockFile::Result::acquired);
}

TEST (InstanceDetector, ListenerClosesEveryBadConnectionAndAnswersTheNextRealInstance)
{
    test::TempFolder folder;
    InstanceDetector detector (settingsFor (0, folder / "instance.lock"));
    ASSERT_TRUE (detector.check());
    const int port = detector.getListeningPort();
    const auto ownAnswer = "response:" + detector.getIdentityText().toStdString();
    const auto someId = juce::Uuid().toString().toStdString();

    struct Case { const char* name; std::string bytes; };
    const Case cases[] = {
        { "wrong magic",              header (0xDEADBEEF, 40) + "request:" + someId },
        { "a length of 4 GiB",        header (IpcFrame::magic, 0xFFFFFFFF) + std::string (4096, 'x') },
        { "a length just over limit", header (IpcFrame::magic, 65) + std::string (65, 'x') },
        { "a garbage payload",        IpcFrame::encode (std::string ("\x01\xff garbage", 10) + std::string (30, (char) 0x7f)) },
        { "upper-case identity",      IpcFrame::encode ("request:" + juce::String (someId).toUpperCase().toStdString()) },
        { "an answer, not a request", IpcFrame::encode (ownAnswer) },
        { "an empty message",         IpcFrame::encode ("") },
        { "a header cut short",       header (IpcFrame::magic, 40).substr (0, 5) },
        { "nothing at all",           "" },
    };

    for (const auto& c : cases)
    {
        Peer rogue (port);
        ASSERT_TRUE (rogue.isConnected()) << c.name;
        rogue.send (c.bytes);
        EXPECT_TRUE (rogue.readFramePayload (4000).empty()) << c.name;
        EXPECT_TRUE (rogue.closedByOtherSide (4000)) << c.name;

        EXPECT_EQ (askAsAnInstance (port), ownAnswer) << "after " << c.name;
    }
}

TEST (InstanceDetector, APeerSendingOneByteASecondIsDroppedAndOthersAreAnsweredMeanwhile)
{
    test::TempFolder folder;
    InstanceDetector detector (settingsFor (0, folder / "instance.lock"));
    ASSERT_TRUE (detector.check());
    const int port = detector.getListeningPort();
    const auto ownAnswer = "response:" + detector.getIdentityText().toStdString();

    Peer slow (port);
    ASSERT_TRUE (slow.isConnected());
    const auto request = requestFrom (juce::Uuid().toString());
    std::size_t sent = 0;
    bool dropped = false;

    while (sent < request.size() && ! dropped)
    {
        if (! slow.send (request.substr (sent, 1)))
        {
            dropped = true;
            break;
        }

        ++sent;

        if (sent == 2)
        {
            EXPECT_EQ (askAsAnInstance (port), ownAnswer);
        }

        // The peer's own pace: one byte a second, watching for the close.
        dropped = slow.closedByOtherSide (1000);
    }

    EXPECT_TRUE (dropped);
    EXPECT_LT (sent, 8u);   // never even got its header through
    EXPECT_EQ (askAsAnInstance (port), ownAnswer);
}

TEST (InstanceDetector, ARoguePeerCannotExhaustThreadsOrMemory)
{
    test::TempFolder folder;
    InstanceDetector detector (settingsFor (0, folder / "instance.lock"));
    ASSERT_TRUE (detector.check());
    const int port = detector.getListeningPort();
    const auto ownAnswer = "response:" + detector.getIdentityText().toStdString();
    const int threadsBefore = threadCountOfThisProcess();

    // Many connections that send nothing.
    std::vector<std::unique_ptr<Peer>> idle;

    for (int i = 0; i < 300; ++i)
    {
        idle.push_back (std::make_unique<Peer> (port));
        ASSERT_TRUE (idle.back()->isConnected());
    }

    EXPECT_EQ (threadCountOfThisProcess(), threadsBefore);

    // Every one of them is dropped, by the slot limit or when it went quiet,
    // although the rogue keeps its ends open.
    for (auto& peer : idle)
        EXPECT_TRUE (peer->closedByOtherSide (10000));

    EXPECT_EQ (askAsAnInstance (port), ownAnswer);

    // A huge declared length, then a stream of bytes: refused at the header,
    // so the bytes are never taken in and the connection is cut.
    Peer huge (port);
    ASSERT_TRUE (huge.send (header (IpcFrame::magic, 0xFFFFFFFF)));
    const std::string chunk (65536, 'x');
    std::size_t accepted = 0;

    for (int i = 0; i < 1024; ++i)   // up to 64 MiB
    {
        pollfd p { huge.descriptor(), POLLOUT, 0 };

        if (::poll (&p, 1, 5000) != 1)
            break;

        const auto n = ::send (huge.descriptor(), chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);

        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            continue;

        if (n <= 0)
            break;

        accepted += (std::size_t) n;
    }

    EXPECT_LT (accepted, 64u * 1024u * 1024u);
    EXPECT_EQ (threadCountOfThisProcess(), threadsBefore);
    EXPECT_EQ (askAsAnInstance (port), ownAnswer);
}

TEST (InstanceDetector, ProductSettingsUseTheProductPortAndTheDataFolderLock)
{
    const auto previous = juce::SystemStats::getEnvironmentVariable (InstanceDetector::portVariable, "<unset>");
    unsetenv (InstanceDetector::portVariable);

    const auto product = InstanceDetector::Settings::forThisProcess();
    EXPECT_EQ (product.port, 8421);
    EXPECT_EQ (product.lockFile.getFileName(), "instance.lock");
    EXPECT_EQ (product.lockFile.getParentDirectory().getFileName(), "Vexa");
    EXPECT_EQ (product.connectTimeoutMs, 250);
    EXPECT_EQ (product.answerWaitMs, 99 * 50);

    struct Case { const char* value; int port; };
    const Case cases[] = { { "0", 0 }, { "39001", 39001 }, { "65536", 8421 }, { "-5", 8421 }, { "12ab", 8421 }, { "", 8421 } };

    for (const auto& c : cases)
    {
        setenv (InstanceDetector::portVariable, c.value, 1);
        EXPECT_EQ (InstanceDetector::Settings::forThisProcess().port, c.port) << c.value;
    }

    if (previous == "<unset>")
        unsetenv (InstanceDetector::portVariable);
    else
        setenv (InstanceDetector::portVariable, previous.toRawUTF8(), 1);
}

} // namespace vexa
