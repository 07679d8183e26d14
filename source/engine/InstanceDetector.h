#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace vexa
{

class InstanceLockFile;
class LoopbackResponder;

// Keeps the system to one process: the instances of one process share one
// database, library and settings, and a second process must not run on them.
// The first process to check listens on a loopback port and answers every
// request with its identity; a process that can't listen asks the listener
// and starts only on an answer carrying its own identity. Where the port can
// be neither listened on nor reached, an exclusive lock on a file in the data
// folder decides; every process that starts holds that lock, so two processes
// never share a data folder whatever the port does.
//
// One per process, through juce::SharedResourcePointer<InstanceDetector>. The
// first check decides for the detector's life: later checks, from any
// processor of the process, return the same verdict at once, and the
// listening socket is bound once. Any thread; the first check blocks its
// caller for up to connectTimeoutMs + answerWaitMs. A peer that let that wait
// pass is not asked again by a later detector of the process.
class InstanceDetector
{
public:
    struct Settings
    {
        int port = productPort; // 0: a free port of the system's choice
        juce::File lockFile;
        int connectTimeoutMs = InstanceDetector::connectTimeoutMs;
        int answerWaitMs = answerPollCount * answerPollMs;

        // Port 8421 (or the one VEXA_INSTANCE_PORT names, so that tests and
        // host checks never meet another process on it) and the data
        // folder's lock file.
        static Settings forThisProcess();
    };

    InstanceDetector();
    explicit InstanceDetector (Settings settings);
    ~InstanceDetector();

    // True when this process may run the system.
    bool check();

    // This process's identity: 32 lower-case hexadecimal digits.
    const juce::String& getIdentityText() const noexcept { return identityText; }

    // The port this process listens on, or 0 when it doesn't.
    int getListeningPort() const noexcept;

    static constexpr int productPort = 8421;
    static constexpr const char* portVariable = "VEXA_INSTANCE_PORT";
    static constexpr const char* lockFileName = "instance.lock";
    static constexpr const char* requestPrefix = "request:";
    static constexpr const char* responsePrefix = "response:";
    static constexpr int identityLength = 32;
    static constexpr int connectTimeoutMs = 250;
    static constexpr int answerPollCount = 99;
    static constexpr int answerPollMs = 50;
    static constexpr std::size_t maxPayloadBytes = 64;

    // The listener's rule: a request carrying a well-formed identity gets this
    // process's identity back; anything else gets nothing.
    static std::optional<std::string> answerTo (const std::string& payload, const juce::String& ownIdentity);

private:
    enum class PeerAnswer
    {
        noPeer,
        ownIdentity,
        refused,   // another identity, a bad answer or a closed connection
        unanswered // none in time
    };

    bool decide();
    PeerAnswer askListener() const;
    bool holdLock (bool portDecided);

    const Settings settings;
    const juce::String identityText;
    juce::CriticalSection detectorLock;
    std::optional<bool> verdict;
    std::unique_ptr<LoopbackResponder> responder;
    std::unique_ptr<InstanceLockFile> lock;

    JUCE_DECLARE_NON_COPYABLE (InstanceDetector)
};

} // namespace vexa
