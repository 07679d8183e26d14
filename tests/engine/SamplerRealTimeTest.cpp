// The rendering thread of the preview engine, watched through a scripted
// session: every heap call and every lock or sleep it makes is counted.
//
// This binary replaces the C allocator's entry points (forwarding to glibc's
// own) and the blocking pthread calls (forwarding to the next definition), so
// allocations made by any library the engine calls - Rubber Band included -
// are seen. Counting is on only on a thread that sets the flag, inside render().

#include "engine/EngineTestFiles.h"
#include "engine/ScalaScale.h"
#include "engine/StretchOptions.h"
#include "engine/TuningTable.h"
#include "state/TimestretcherState.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

// glibc exports these entry points under their own names but no public header declares them, hence
// the declarations here. Forwarding to them needs no dlsym lookup, and a lookup could itself ask
// for memory and come back into malloc.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void __libc_free (void*);
void* __libc_memalign (size_t, size_t);
}

namespace
{
// The initial-exec model reads the flag at a fixed offset from the thread pointer. The general
// model may allocate a thread's block on first access, which from inside malloc would recurse.
__attribute__ ((tls_model ("initial-exec"))) thread_local bool watching = false;
// Atomic, because the rendering thread counts while the test's thread resets and reads.
std::atomic<int> heapCalls { 0 };
std::atomic<int> blockingCalls { 0 };
std::atomic<int> reported { 0 };

// Counts first, so the totals stay exact after the fourth report, when stacks are no longer
// printed.
void violation (std::atomic<int>& counter, const char* what) noexcept
{
    ++counter;

    // The first few are shown with their call stack (backtrace was warmed up
    // at start-up, so it doesn't allocate here).
    if (reported.fetch_add (1) < 4)
    {
        // Off while the report is made: a heap call or lock inside backtrace would otherwise be
        // counted and enter this function again.
        watching = false;
        void* frames[24];
        const auto n = backtrace (frames, 24);
        (void) ! write (2, what, strlen (what));
        (void) ! write (2, "\n", 1);
        // Writes straight to the descriptor, where backtrace_symbols would malloc its result.
        backtrace_symbols_fd (frames, n, 2);
        // Setting it back to true is right because the callers test the flag before coming here.
        watching = true;
    }
}

// RTLD_NEXT searches the objects after this one, so it finds the definition that the replacement
// below hides. A plain lookup would find the replacement itself and recurse.
template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

using LockFunction = int (*) (pthread_mutex_t*);
using RwLockFunction = int (*) (pthread_rwlock_t*);
using CondWaitFunction = int (*) (pthread_cond_t*, pthread_mutex_t*);
using CondTimedWaitFunction = int (*) (pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
using SemWaitFunction = int (*) (sem_t*);
using NanosleepFunction = int (*) (const struct timespec*, struct timespec*);
using ReadFunction = ssize_t (*) (int, void*, size_t);
using PreadFunction = ssize_t (*) (int, void*, size_t, off_t);

// The forwarding targets, looked up once when the object is built, so that a counted call costs no
// symbol search.
struct RealFunctions
{
    LockFunction mutexLock = next<LockFunction> ("pthread_mutex_lock");
    RwLockFunction rdlock = next<RwLockFunction> ("pthread_rwlock_rdlock");
    RwLockFunction wrlock = next<RwLockFunction> ("pthread_rwlock_wrlock");
    // glibc on x86-64 keeps two versions of the condition calls with different ideas of what
    // pthread_cond_t holds. Asking by version gets the one that current headers compile against;
    // dlsym might return the older.
    CondWaitFunction condWait = reinterpret_cast<CondWaitFunction> (dlvsym (RTLD_NEXT, "pthread_cond_wait", "GLIBC_2.3.2"));
    CondTimedWaitFunction condTimedWait
        = reinterpret_cast<CondTimedWaitFunction> (dlvsym (RTLD_NEXT, "pthread_cond_timedwait", "GLIBC_2.3.2"));
    SemWaitFunction semWait = next<SemWaitFunction> ("sem_wait");
    NanosleepFunction sleep = next<NanosleepFunction> ("nanosleep");
    ReadFunction readFile = next<ReadFunction> ("read");
    PreadFunction preadFile = next<PreadFunction> ("pread64");

    RealFunctions()
    {
        // The first backtrace loads the unwinder library, which allocates. Doing it here keeps
        // that out of violation().
        void* frames[4];
        backtrace (frames, 4);
    }
};

RealFunctions& real()
{
    // Built on first use, so a static initialiser elsewhere that locks a mutex before this file's
    // own initialisers have run still finds the pointers filled in.
    static RealFunctions functions;
    return functions;
}

// Resolved before any thread starts watching.
const auto& resolvedAtStartUp = real();
} // namespace

extern "C"
{
// operator new and operator delete of the standard library end in malloc and free, so C++
// allocations are counted through these as well.
void* malloc (size_t size)
{
    if (watching)
        violation (heapCalls, "malloc on the rendering thread");
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    if (watching)
        violation (heapCalls, "calloc on the rendering thread");
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    if (watching)
        violation (heapCalls, "realloc on the rendering thread");
    return __libc_realloc (pointer, size);
}

void free (void* pointer)
{
    // Freeing null does nothing, so it isn't held against the renderer; destroying an empty owner
    // is allowed.
    if (watching && pointer != nullptr)
        violation (heapCalls, "free on the rendering thread");
    __libc_free (pointer);
}

void* memalign (size_t alignment, size_t size)
{
    if (watching)
        violation (heapCalls, "memalign on the rendering thread");
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    if (watching)
        violation (heapCalls, "aligned_alloc on the rendering thread");
    // Goes to glibc's entry directly and not through memalign() above, which would count the same
    // call twice.
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    if (watching)
        violation (heapCalls, "posix_memalign on the rendering thread");
    *result = __libc_memalign (alignment, size);
    // Reads as (result or size 0) ? 0 : ENOMEM. A null result for a request of 0 bytes counts as
    // success; the error comes back as the return value, not in errno.
    return *result != nullptr || size == 0 ? 0 : ENOMEM;
}

void* valloc (size_t size)
{
    // No test of the flag here or in pvalloc: memalign() does the counting, under its own name.
    return memalign ((size_t) sysconf (_SC_PAGESIZE), size);
}

void* pvalloc (size_t size)
{
    const auto page = (size_t) sysconf (_SC_PAGESIZE);
    // Rounds up to whole pages: with pages of 4096, a size of 5000 gives 9095 / 4096 = 2 pages,
    // 8192 bytes.
    return memalign (page, (size + page - 1) / page * page);
}

// An uncontended lock counts too, since whether it blocks depends on timing. pthread_mutex_trylock
// isn't replaced, so trying a lock is allowed.
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (watching)
        violation (blockingCalls, "pthread_mutex_lock on the rendering thread");
    return real().mutexLock (mutex);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    if (watching)
        violation (blockingCalls, "pthread_rwlock_rdlock on the rendering thread");
    return real().rdlock (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    if (watching)
        violation (blockingCalls, "pthread_rwlock_wrlock on the rendering thread");
    return real().wrlock (lock);
}

int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    if (watching)
        violation (blockingCalls, "pthread_cond_wait on the rendering thread");
    return real().condWait (condition, mutex);
}

int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* time)
{
    if (watching)
        violation (blockingCalls, "pthread_cond_timedwait on the rendering thread");
    return real().condTimedWait (condition, mutex, time);
}

int sem_wait (sem_t* semaphore)
{
    if (watching)
        violation (blockingCalls, "sem_wait on the rendering thread");
    return real().semWait (semaphore);
}

// FakeAudioThread sleeps between blocks as well, but with the flag off.
int nanosleep (const struct timespec* time, struct timespec* remaining)
{
    if (watching)
        violation (blockingCalls, "nanosleep on the rendering thread");
    return real().sleep (time, remaining);
}

// File reads share the counter of the locks: both can hold the thread up for an unbounded time.
ssize_t read (int fd, void* buffer, size_t count)
{
    if (watching)
        violation (blockingCalls, "read on the rendering thread");
    return real().readFile (fd, buffer, count);
}

ssize_t pread64 (int fd, void* buffer, size_t count, off_t offset)
{
    if (watching)
        violation (blockingCalls, "pread on the rendering thread");
    return real().preadFile (fd, buffer, count, offset);
}
}

namespace vexa
{

using namespace test;

namespace
{
// Plays the host: renders blocks at the pace of real time on its own thread,
// filling each block's MIDI from what the script posted (outside the watched
// call, as a host does), and watching only the engine's render().
class FakeAudioThread
{
public:
    FakeAudioThread (TimeStretchSampler& samplerToUse, double rateToUse, int blockToUse)
        : sampler (samplerToUse), rate (rateToUse), block (blockToUse)
    {
        // Room for the script's messages up front. Events are added outside the watched call, so
        // growth here wouldn't be counted.
        midi.ensureSize (4096);
        // Started in the body, after the members are initialised, because run() uses them at once.
        thread = std::thread ([this] { run(); });
    }

    ~FakeAudioThread()
    {
        // The thread sees this after its current block and the sleep that follows, so joining can
        // take a block's length: about 1.4 s for 65536 frames at 48 kHz. The sampler is held by
        // reference and must outlive this object.
        running = false;
        thread.join();
    }

    // Posts one MIDI message for the next block (message thread).
    void post (const juce::MidiMessage& message, int position = 0)
    {
        // One slot holds one message. A second post waits here until a block has taken the first,
        // so messages posted in a row land in separate blocks.
        while (posted.load() != nullptr)
            std::this_thread::yield();

        // Position and message are written before the pointer is stored. The store publishes them;
        // the other way round, run() could read a half-written message.
        pendingPosition = position;
        pendingMessage = message;
        posted = &pendingMessage;
    }

    int blocks() const noexcept { return renderedBlocks.load(); }
    float peak() const noexcept { return loudest.load(); }
    bool sawNonFinite() const noexcept { return nonFinite.load(); }

    // Runs the message loop while the audio thread renders this many blocks.
    void waitBlocks (int count)
    {
        // Counts from now, and a block already being rendered is the first to count. A change made
        // just before is therefore sure to be seen only with a count of two or more.
        const auto target = blocks() + count;
        ASSERT_TRUE (runMessageLoopUntil ([&] { return blocks() >= target; }, 20000));
    }

    // Takes effect from the next block. The size must not exceed the 65536 frames that run()
    // allocates.
    void setBlockSize (int newBlock) { nextBlock = newBlock; }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 65536);
        auto due = std::chrono::steady_clock::now();

        while (running)
        {
            // At most one message is taken per block.
            if (auto* message = posted.load())
            {
                midi.addEvent (*message, pendingPosition);
                // Cleared only after addEvent has copied the message, since post() may overwrite
                // it from this moment on.
                posted = nullptr;
            }

            // Read once, so rendering, scanning and pacing agree on the length even if the script
            // changes it meanwhile.
            const auto frames = nextBlock.load();
            watching = true;
            sampler.render (buffer, midi, frames);
            watching = false;
            midi.clear();

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < frames; ++i)
                {
                    const auto sample = buffer.getSample (ch, i);

                    // Tested before the comparison: NaN compares false with everything and would
                    // pass unnoticed, and an infinity would spoil the peak.
                    if (! std::isfinite (sample))
                        nonFinite = true;
                    else if (std::abs (sample) > loudest.load())
                        loudest = std::abs (sample);
                }

            // Counted after the scan, so when waitBlocks() returns, the peak covers the blocks it
            // waited for.
            ++renderedBlocks;
            // Advances from the previous due time, not from now, so a late block is caught up. 512
            // frames at 48 kHz give 10666 microseconds.
            due += std::chrono::microseconds ((juce::int64) (1.0e6 * frames / rate));
            std::this_thread::sleep_until (due);
        }
    }

    TimeStretchSampler& sampler;
    double rate;
    int block;
    // Initialised from block, which must stay declared above it.
    std::atomic<int> nextBlock { block };
    juce::MidiBuffer midi;
    juce::MidiMessage pendingMessage;
    int pendingPosition = 0;
    std::atomic<juce::MidiMessage*> posted { nullptr };
    std::atomic<bool> running { true };
    std::atomic<int> renderedBlocks { 0 };
    std::atomic<float> loudest { 0.0f };
    std::atomic<bool> nonFinite { false };
    std::thread thread;
};
} // namespace

// The calls below come from the message thread while FakeAudioThread renders. The waits between
// them give each group of changes blocks in which to reach the renderer.
TEST (SamplerRealTime, TheRenderingThreadNeverAllocatesLocksOrReadsTheDisk)
{
    constexpr double rate = 48000.0;
    TempFolder folder;
    // A long WAV is read window by window; a FLAC is decoded whole on the loader.
    const auto longWav = writeWav (folder / "long.wav", rate, 2, (juce::int64) (rate * 40), sine (220.0, rate), 24);
    const auto flac = writeFlac (folder / "drums.flac", 44100.0, 1, 3 * 44100, sine (110.0, 44100.0));
    const auto broken = folder / "broken.wav";
    broken.replaceWithText ("RIFF and nothing else");

    juce::SharedResourcePointer<MainLog> log;
    TimeStretchSampler sampler (*log);
    sampler.setZeroLatency (false);
    sampler.prepare (512, rate);

    auto wavItem = makeItem (longWav, 100.0, 4);
    auto flacItem = makeItem (flac, 90.0);
    flacItem->setPeakLevel (0.5);
    auto brokenItem = makeItem (broken);

    // The counters belong to the process, so a repeated run of the test must start from zero, with
    // its four stack reports available again.
    heapCalls = 0;
    blockingCalls = 0;
    reported = 0;

    {
        FakeAudioThread audio (sampler, rate, 512);

        // Load and play, plain.
        sampler.setStretchEnabled (false);
        // Triggered without waiting for the load, so the note is requested while the file may
        // still be opening.
        sampler.setSampleFile (*wavItem);
        sampler.trigger();
        audio.waitBlocks (40);

        // Stretch on and off, tempo, transpose, key, options.
        sampler.setStretchEnabled (true);
        sampler.setTempo (128.0);
        audio.waitBlocks (20);
        sampler.setTranspose (3.5);
        sampler.setTargetKey (9);
        juce::ValueTree stretchNode (TimestretcherState::Ids::TIMESTRETCHER);
        TimestretcherState stretchState (stretchNode, nullptr);
        stretchState.setPreset (TimestretcherState::drumsPreset);
        sampler.applyStretchOptions (stretchState);
        audio.waitBlocks (20);
        sampler.setPitchViaStretcher (false);
        audio.waitBlocks (20);
        sampler.setPitchViaStretcher (true);
        sampler.setStretchEnabled (false);
        audio.waitBlocks (20);

        // Filters, gain, fades, normalise, markers, modes.
        sampler.setFiltersEnabled (true);
        sampler.setFilterShape (0.7f, true, 2.0f, false);
        sampler.setCutoffs (40.0f, 90.0f);
        sampler.setGain (0.5f);
        sampler.setFades (0.2f, 0.2f);
        sampler.setNormalise (true, -6.0f);
        audio.waitBlocks (20);
        sampler.setFilterShape (1.0f, false, 0.5f, true);
        sampler.setPlayStart (0.6);
        sampler.setPlaybackMode (1);
        sampler.trigger();
        audio.waitBlocks (20);
        sampler.setPlaybackMode (2);
        sampler.setLoopPreview (true);
        sampler.startFromPosition (0.3);
        audio.waitBlocks (20);

        // Switch samples mid-play, stretched.
        sampler.setStretchEnabled (true);
        sampler.setSampleFile (*flacItem);
        sampler.trigger();
        audio.waitBlocks (40);
        sampler.setTuning (TuningTable::makeEqualTempered());

        // MIDI notes and the all-notes-off controllers.
        sampler.setMidiPlaybackMode (0);
        // Frame 17 lies inside the block, so the renderer has to handle the event part way
        // through.
        audio.post (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 17);
        audio.waitBlocks (10);
        audio.post (juce::MidiMessage::noteOff (1, 64), 3);
        audio.waitBlocks (10);
        audio.post (juce::MidiMessage::noteOn (2, 55, (juce::uint8) 90));
        audio.waitBlocks (10);
        // Controller 120 is all sound off; 123, further down, is all notes off.
        audio.post (juce::MidiMessage::controllerEvent (2, 120, 0), 100);
        audio.waitBlocks (10);
        audio.post (juce::MidiMessage::noteOn (2, 67, (juce::uint8) 90));
        audio.waitBlocks (10);
        audio.post (juce::MidiMessage::controllerEvent (2, 123, 0));
        audio.post (juce::MidiMessage::pitchWheel (2, 9000));
        // Too long for the bytes a juce::MidiMessage keeps inline, so one made inside render()
        // would show up as a heap call.
        const juce::uint8 sysex[20] {};
        audio.post (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)), 40);
        audio.post (TimeStretchSampler::makeTriggerEvent (TimeStretchSampler::triggerStartOnBoundary), 256);
        audio.waitBlocks (10);
        sampler.setMidiPlaybackMode (1);
        audio.waitBlocks (10);

        // A five-note scale sends the outer notes many octaves away, beyond
        // the ratios the stretcher was prepared for: they are brought into
        // them, not grown into.
        ScalaScale pelog;
        const juce::String pelogText ("pelog\n 5\n 120.0\n 270.0\n 540.0\n 670.0\n 2/1\n");
        ASSERT_TRUE (pelog.parseText (juce::MemoryBlock (pelogText.toRawUTF8(), pelogText.getNumBytesAsUTF8())));
        sampler.setTuning (pelog.makeTuning());

        for (const auto stretch : { true, false })
        {
            sampler.setStretchEnabled (stretch);

            for (const auto transpose : { 12.0, -12.0 })
            {
                sampler.setTranspose (transpose);

                // With five notes to the octave and note 60 as reference, note 0 is 12 octaves
                // down, 2^-12, and note 127 is 13 octaves and two degrees up. The transposition
                // moves both an octave further.
                for (const auto note : { 0, 37, 96, 127 })
                {
                    audio.post (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 64);
                    audio.waitBlocks (6);
                }
            }
        }

        sampler.setTranspose (3.5);
        sampler.setStretchEnabled (true);
        sampler.setTuning (TuningTable::makeEqualTempered());

        // Odd host block sizes, a sample that fails, back to the long one.
        audio.setBlockSize (7);
        audio.waitBlocks (200);
        // One frame more than 8192, and far more than the 512 given to prepare().
        audio.setBlockSize (8193);
        sampler.setSampleFile (*brokenItem);
        sampler.trigger();
        audio.waitBlocks (4);
        sampler.setStretchEnabled (false);
        // As large as the buffer in run().
        audio.setBlockSize (65536);
        sampler.setSampleFile (*wavItem);
        sampler.trigger();
        audio.waitBlocks (3);
        audio.setBlockSize (1);
        audio.waitBlocks (500);
        audio.setBlockSize (512);
        sampler.stopNote();
        audio.waitBlocks (20);
        // The thread is still rendering while the sample and then the items go, so a release that
        // fell to it would be counted as a free.
        sampler.unloadSample();
        audio.waitBlocks (5);
        sampler.clearItems();
        audio.waitBlocks (5);

        // Shows that the session really sounded; a silent one could pass the counts without
        // proving much.
        EXPECT_GT (audio.peak(), 0.05f);
        EXPECT_FALSE (audio.sawNonFinite());
    }

    // Read after the scope above has joined the thread, so no block is still adding to them.
    EXPECT_EQ (heapCalls.load(), 0);
    EXPECT_EQ (blockingCalls.load(), 0);
}

} // namespace vexa
