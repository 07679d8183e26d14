/*
 * Two threads share the work without a lock. The watcher thread alone opens and closes blocks,
 * while the handler, running on the watched thread, fills just the slot whose index stands in
 * pending. The watcher publishes that index, sends the signal, waits for the slot's taken flag and
 * then withdraws the index. stop() joins the watcher, and from then on report() can read blocks
 * and slots freely.
 */
#pragma once

// Where the message thread is while a turn of its loop runs long. A watcher
// thread follows the loop's turns; once a turn passes the threshold it reads
// the thread's state and scheduler counters and signals it, and the handler
// keeps the thread's stack. After the run each long turn prints as time on a
// CPU, runnable with no core free, and asleep, with its stacks folded by how
// often each was seen. Opt-in (VEXA_BENCH_BLOCKS=<threshold ms>): the
// signals and the watcher's polling cost the thread a little.

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vexa::bench
{
class BlockSampler
{
public:
    // Ends of turns, as steady-clock nanoseconds, written by the loop.
    using Heartbeat = std::atomic<long long>;

    // Gives 0 when the variable is unset, and also when its text is not a number, as atof reports
    // no error.
    static double thresholdFromEnvironment()
    {
        const char* const value = std::getenv ("VEXA_BENCH_BLOCKS");
        return value == nullptr ? 0.0 : std::atof (value);
    }

    // Call on the thread to watch.
    BlockSampler (const Heartbeat& turnEnded, double thresholdMs, double periodMs = 4.0)
        : heartbeat (turnEnded), threshold (toNs (thresholdMs)), period (toNs (periodMs)),
          tid ((pid_t) syscall (SYS_gettid)), slots (maxSamples)
    {
        // The unwinder loads on first use, which may allocate: not in the handler.
        void* warm[4];
        backtrace (warm, 4);

        // Set before the handler is installed, because a signal handler gets no user pointer and
        // finds its sampler only here.
        active().store (this);
        struct sigaction action {};
        action.sa_handler = &BlockSampler::onSignal;
        // SA_RESTART lets many system calls the signal interrupts, such as a blocking read, carry
        // on instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        sigemptyset (&action.sa_mask);
        sigaction (sampleSignal(), &action, &previous);
        watcher = std::thread ([this] { watch(); });
    }

    // The watcher has to end before the old action returns: the default action for a real-time
    // signal ends the process.
    ~BlockSampler()
    {
        stop();
        sigaction (sampleSignal(), &previous, nullptr);
        active().store (nullptr);
    }

    // May be called more than once; the destructor calls it again after an explicit stop and finds
    // nothing to join.
    void stop()
    {
        if (! watcher.joinable())
            return;
        stopping = true;
        watcher.join();
    }

    // The long turns with their stacks, symbolised; call after stop().
    std::string report (long long originNs) const
    {
        // originNs must come from the steady clock too, as it is subtracted from the turns' start
        // times.
        std::ostringstream out;
        Symbols symbols;
        for (const auto& block : blocks)
        {
            // A turn can end between the watcher's reading of the heartbeat and of the clock, so a
            // block may turn out shorter than the threshold that opened it.
            if (block.endNs - block.startNs < threshold)
                continue;
            const auto ms = [] (long long ns) { return (double) ns / 1.0e6; };
            const auto wall = ms (block.endNs - block.startNs);
            const auto cpu = ms (block.cpuNs);
            const auto queued = ms (block.queuedNs);
            char head[256];
            // Asleep is what remains of the counted span: counted over 19.5 ms with 12 on a CPU
            // and 3 queued, it is 4.5. The span starts when the counters were read, slightly after
            // the turn began, so the three parts need not add up to the full length.
            std::snprintf (head, sizeof head, "long turn at %.1f ms: %.1f ms; on a CPU %.1f, waiting for a core %.1f, asleep %.1f (counted from %.1f ms in); %zu samples\n",
                           ms (block.startNs - originNs), wall, cpu, queued, ms (block.endNs - block.countedFromNs) - cpu - queued,
                           ms (block.countedFromNs - block.startNs), block.samples.size());
            out << head;

            std::map<std::vector<std::string>, std::pair<int, std::string>> folded;
            for (const auto index : block.samples)
            {
                const auto& slot = slots[index];
                std::vector<std::string> frames;
                // The first frames are the handler and the signal's trampoline.
                for (int i = 2; i < slot.depth; ++i)
                    frames.push_back (symbols.name (slot.frames[(size_t) i], i > 2));
                // Equal stacks share an entry that gathers their state letters: three samples in
                // states R, S and S print as "seen 3x, states RSS". The map orders stacks by their
                // frame names, not by count.
                auto& entry = folded[frames];
                ++entry.first;
                entry.second += slot.state;
            }
            for (const auto& [frames, seen] : folded)
            {
                out << "  seen " << seen.first << "x, states " << seen.second << "\n";
                for (size_t i = 0; i < frames.size() && i < maxPrintedFrames; ++i)
                    out << "    " << frames[i] << "\n";
            }
        }
        return out.str();
    }

private:
    // Capacity for the whole run, and also the value of pending that means no slot is wanted. At
    // one sample per 4 ms it covers about 16 seconds of long turns; after that no further block is
    // opened.
    static constexpr size_t maxSamples = 4096;
    static constexpr size_t maxFrames = 64;
    static constexpr size_t maxPrintedFrames = 40;

    // The watcher writes state, the handler writes frames and depth, and taken hands the slot
    // back. The atomic makes a slot impossible to copy or move, so the vector gets its full size
    // at construction and must not grow, which also spares the handler any allocation.
    struct Slot
    {
        std::array<void*, maxFrames> frames {};
        int depth = 0;
        char state = '?';
        std::atomic<bool> taken { false };
    };

    // The two counters are differences over the turn, and samples holds indices into slots.
    struct Block
    {
        long long startNs = 0, endNs = 0, countedFromNs = 0;
        long long cpuNs = 0, queuedNs = 0;
        std::vector<size_t> samples;
    };

    // addr2line per module for our own code, the dynamic symbol for libraries.
    struct Symbols
    {
        std::map<void*, std::string> names;

        std::string name (void* address, bool isReturn)
        {
            // A return address points just past its call, which may already be another line or
            // function, so one byte less lands inside the call. The interrupted instruction itself
            // is looked up as it is.
            auto* const at = static_cast<char*> (address) - (isReturn ? 1 : 0);
            if (const auto found = names.find (at); found != names.end())
                return found->second;
            Dl_info info {};
            std::string text = "?";
            if (dladdr (at, &info) != 0 && info.dli_fname != nullptr)
            {
                const std::string module (info.dli_fname);
                // Taking off the load base gives the place within the module: 0x7f0000001234 in a
                // module based at 0x7f0000000000 becomes 0x1234.
                const auto offset = (unsigned long) (at - static_cast<char*> (info.dli_fbase));
                char command[1024];
                std::snprintf (command, sizeof command, "addr2line -C -f -i -e '%s' 0x%lx 2>/dev/null", module.c_str(), offset);
                std::string resolved;
                if (auto* pipe = popen (command, "r"))
                {
                    char line[4096];
                    // With -i, addr2line prints a pair of lines for each inlined level, so even
                    // lines are names: inner, its place, outer, its place becomes "inner < outer".
                    int n = 0;
                    while (std::fgets (line, sizeof line, pipe) != nullptr)
                    {
                        std::string s (line);
                        if (! s.empty() && s.back() == '\n')
                            s.pop_back();
                        // Function names and file:line pairs; keep the names, innermost first.
                        if (n++ % 2 == 0 && s != "??")
                            resolved += (resolved.empty() ? "" : " < ") + s;
                    }
                    pclose (pipe);
                }
                if (resolved.empty() && info.dli_sname != nullptr)
                {
                    int status = 0;
                    // The demangler allocates with malloc, hence free as the deleter. Plain C
                    // names fail to demangle and are kept as they are.
                    std::unique_ptr<char, decltype (&std::free)> demangled (abi::__cxa_demangle (info.dli_sname, nullptr, nullptr, &status), &std::free);
                    resolved = status == 0 ? demangled.get() : info.dli_sname;
                }
                const auto slash = module.find_last_of ('/');
                text = (resolved.empty() ? "?" : resolved) + "  [" + module.substr (slash == std::string::npos ? 0 : slash + 1) + "]";
            }
            // Each lookup may start a process, so results are kept, failed ones included.
            names[at] = text;
            return text;
        }
    };

    // A function because SIGRTMIN is not a compile-time constant in glibc.
    static int sampleSignal() { return SIGRTMIN + 5; }

    static std::atomic<BlockSampler*>& active()
    {
        static std::atomic<BlockSampler*> sampler { nullptr };
        return sampler;
    }

    static long long toNs (double ms) { return (long long) (ms * 1.0e6); }

    static long long nowNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    // Interrupts the watched thread anywhere, even inside malloc, so it takes no lock and
    // allocates nothing itself. A signal that arrives after the watcher gave up finds pending at
    // maxSamples and leaves without writing.
    static void onSignal (int)
    {
        auto* const self = active().load();
        if (self == nullptr)
            return;
        const auto index = self->pending.load();
        if (index >= maxSamples)
            return;
        auto& slot = self->slots[index];
        slot.depth = backtrace (slot.frames.data(), (int) maxFrames);
        // Stored last, so a watcher that sees it set also sees the finished frames and depth.
        slot.taken.store (true);
    }

    void readThread (char& state, long long& cpuNs, long long& queuedNs) const
    {
        const auto task = "/proc/self/task/" + std::to_string (tid);
        std::ifstream (task + "/schedstat") >> cpuNs >> queuedNs;
        std::ifstream stat (task + "/stat");
        std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
        // The thread's name stands in brackets and may itself hold spaces or brackets, so the last
        // one counts: in "12 (a) b) S 1" the state is S.
        const auto close = text.rfind (')');
        state = close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
    }

    void watch()
    {
        // The heartbeat should hold a recent time by now; one still at 0 would read as a turn
        // running since the clock's zero.
        long long seenBeat = heartbeat.load();
        long long beatCpu = 0, beatQueued = 0, beatAt = nowNs();
        char state = '?';
        readThread (state, beatCpu, beatQueued);
        Block* open = nullptr;
        long long nextSample = 0;
        size_t used = 0;

        while (! stopping)
        {
            std::this_thread::sleep_for (std::chrono::microseconds (500));
            const auto beat = heartbeat.load();
            const auto now = nowNs();
            long long cpu = 0, queued = 0;

            if (beat != seenBeat)
            {
                if (open != nullptr)
                {
                    // The finished turn is settled against the old baseline before the lines below
                    // replace it for the next turn.
                    readThread (state, cpu, queued);
                    open->endNs = beat;
                    open->cpuNs = cpu - beatCpu;
                    open->queuedNs = queued - beatQueued;
                    open = nullptr;
                }
                seenBeat = beat;
                readThread (state, beatCpu, beatQueued);
                beatAt = now;
                continue;
            }

            // With a threshold of 10 ms and a beat at 100, nothing is sampled until 110; samples
            // then follow at about 110, 114 and 118 with the default period.
            if (now - beat < threshold || used >= maxSamples)
                continue;

            if (open == nullptr)
            {
                blocks.push_back ({});
                open = &blocks.back();
                // A turn starts where the last one ended, so time the loop spends waiting for
                // messages counts as part of it.
                open->startNs = beat;
                open->countedFromNs = beatAt;
                nextSample = now;
            }

            if (now < nextSample)
                continue;
            nextSample = now + period;

            auto& slot = slots[used];
            // Read before the signal is sent, as the signal would wake a sleeping thread and hide
            // its state. The counters read here are not used.
            readThread (slot.state, cpu, queued);
            slot.taken = false;
            pending = used;
            // Aimed at the one thread, since a signal to the whole process could be handled on
            // another.
            syscall (SYS_tgkill, getpid(), tid, sampleSignal());
            // Waits at least 10 ms before giving up, as a thread without a core or in an
            // uninterruptible sleep runs the handler late.
            for (int wait = 0; wait < 200 && ! slot.taken.load(); ++wait)
                std::this_thread::sleep_for (std::chrono::microseconds (50));
            pending = maxSamples;
            // A slot that was not filled is used again for the next try.
            if (slot.taken)
                open->samples.push_back (used++);
        }

        // A long turn still running at stop() is closed at the present time, so it appears in the
        // report.
        if (open != nullptr)
        {
            long long cpu = 0, queued = 0;
            readThread (state, cpu, queued);
            open->endNs = nowNs();
            open->cpuNs = cpu - beatCpu;
            open->queuedNs = queued - beatQueued;
        }
    }

    // Held by reference, so the loop's counter must outlive the sampler.
    const Heartbeat& heartbeat;
    const long long threshold, period;
    const pid_t tid;
    std::vector<Slot> slots;
    std::deque<Block> blocks; // references to an open block outlive later ones
    std::atomic<size_t> pending { maxSamples };
    std::atomic<bool> stopping { false };
    struct sigaction previous {};
    std::thread watcher;
};
} // namespace vexa::bench
