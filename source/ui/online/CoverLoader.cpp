/*
 * Turns a title and an address into a scaled cover on a small thread pool and hands it back on the
 * message thread. load() queues a Job, which works under the title's lock: it decodes the cached
 * file, or calls download() and decodes what that stored. The result is then posted to the message
 * thread, where remember() keeps it and the asker's callback runs. The memory cache has no lock
 * because it is touched only there, while the title locks are shared by the pool's threads.
 */
#include "ui/online/CoverLoader.h"

#include "online/OnlineSettings.h"
#include "online/RedirectFollower.h"
#include "ui/online/CoverCache.h"

namespace vexa
{

// Holds its own copies of all it needs. The cancel flag is shared with the asker's Request, and
// the loader is held weakly because the posted result can outlive it.
class CoverLoader::Job : public juce::ThreadPoolJob
{
public:
    Job (CoverLoader& owner, juce::String titleToLoad, juce::String urlToFetch, int sideToScale,
         std::shared_ptr<std::atomic<bool>> cancelledFlag, Done whenDone)
        : juce::ThreadPoolJob ("Cover"),
          loader (&owner),
          title (std::move (titleToLoad)),
          url (std::move (urlToFetch)),
          side (sideToScale),
          cancelled (std::move (cancelledFlag)),
          done (std::move (whenDone))
    {
    }

    JobStatus runJob() override
    {
        if (cancelled->load() || shouldExit())
            return jobHasFinished;

        const auto file = CoverCache::coverFile (title);
        juce::Image image;
        auto* self = loader.get();
        if (self == nullptr)
            return jobHasFinished;
        // Held until the job ends. A second job for the same title waits here, then finds the
        // first one's file and only has to decode it.
        const auto titleLock = self->lockFor (title);
        const std::lock_guard<std::mutex> fileGuard (*titleLock);
        if (file.existsAsFile())
        {
            // Without an address an undrawable file is kept, as nothing could replace it.
            image = CoverCache::loadCover (file, side);
            // A cached file that is no drawable image is fetched once more.
            if (! image.isValid() && url.isNotEmpty())
                file.deleteFile();
        }
        if (! image.isValid() && ! file.existsAsFile() && url.isNotEmpty() && ! cancelled->load()
            && CoverLoader::download (url, file, *cancelled))
            image = CoverCache::loadCover (file, side);

        const auto key = CoverLoader::keyOf (title, side);
        // A valid image is remembered even when the asker has cancelled, since the work is done. A
        // failed load still calls back, with an invalid image, so that the asker can end its wait.
        juce::MessageManager::callAsync ([weakLoader = loader, flag = cancelled, whenDone = std::move (done), image, key]
                                         {
                                             if (auto* self = weakLoader.get(); self != nullptr && image.isValid())
                                                 self->remember (key, image);
                                             if (! flag->load() && whenDone != nullptr)
                                                 whenDone (image); });
        return jobHasFinished;
    }

private:
    juce::WeakReference<CoverLoader> loader;
    juce::String title, url;
    int side = 0;
    std::shared_ptr<std::atomic<bool>> cancelled;
    Done done;
};

CoverLoader::CoverLoader() = default;

// Queued jobs are dropped and running ones told to stop, with a wait of up to downloadTimeoutMs.
// Clearing the reference then makes results still in the message queue skip remember().
CoverLoader::~CoverLoader()
{
    if (pool != nullptr)
        pool->removeAllJobs (true, downloadTimeoutMs);
    masterReference.clear();
}

// The map holds locks weakly, so a lock lives as long as some job has it. The local pointer keeps
// this title's slot from being swept away in the loop below.
std::shared_ptr<std::mutex> CoverLoader::lockFor (const juce::String& title)
{
    const std::lock_guard<std::mutex> guard (titleLocksGuard);
    auto& slot = titleLocks[title];
    auto lock = slot.lock();
    if (lock == nullptr)
    {
        lock = std::make_shared<std::mutex>();
        slot = lock;
    }
    // Titles no job holds any more are forgotten.
    for (auto it = titleLocks.begin(); it != titleLocks.end();)
        it = it->second.expired() ? titleLocks.erase (it) : std::next (it);
    return lock;
}

juce::String CoverLoader::keyOf (const juce::String& title, int side)
{
    return CoverCache::coverFileName (title) + ":" + juce::String (side);
}

// Goes straight to the pool without looking in memory; callers ask getCached() first, as CoverView
// does. The Request has to be kept, because dropping it cancels the load.
CoverLoader::Request CoverLoader::load (const juce::String& title, const juce::String& url, int side, Done done)
{
    Request request;
    request.flag = std::make_shared<std::atomic<bool>> (false);
    if (pool == nullptr)
        pool = std::make_unique<juce::ThreadPool> (numThreads);
    pool->addJob (new Job (*this, title, url, side, request.flag, std::move (done)), true);
    return request;
}

juce::Image CoverLoader::getCached (const juce::String& title, int side) const
{
    const auto found = memory.find (keyOf (title, side));
    return found != memory.end() ? found->second.first : juce::Image();
}

// memory and recency always hold the same keys, and each map entry stores its place in the list so
// that a repeated key can be unlinked directly. With 1024 covers held, a new key pushes out the
// one remembered longest ago; getCached() does not renew a cover's place.
void CoverLoader::remember (const juce::String& key, const juce::Image& image)
{
    if (const auto found = memory.find (key); found != memory.end())
    {
        recency.erase (found->second.second);
        memory.erase (found);
    }
    recency.push_front (key);
    memory.emplace (key, std::make_pair (image, recency.begin()));
    while ((int) memory.size() > memoryCacheSize)
    {
        memory.erase (recency.back());
        recency.pop_back();
    }
}

// Both go together, as the map holds iterators into the list.
void CoverLoader::clearMemoryCache()
{
    memory.clear();
    recency.clear();
}

// Polls the pool every 5 ms. Results already posted are delivered only after the message loop runs
// again, so true does not mean that the callbacks have run.
bool CoverLoader::waitUntilIdle (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (pool != nullptr && pool->getNumJobs() > 0)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

bool CoverLoader::download (const juce::String& url, const juce::File& target, const std::atomic<bool>& cancelled)
{
    if (! juce::URL (url).isWellFormed())
        return false;

    // Every hop is checked: the framework would follow a redirect anywhere.
    std::unique_ptr<juce::WebInputStream> hop;
    // Points into hop, which owns the connection and is replaced at each redirect; hop has to live
    // until the last read.
    juce::WebInputStream* stream = nullptr;
    const auto made = RedirectFollower::connect (
        url, OnlineSettings::getRequestTimeoutMs(),
        [&hop] (const juce::URL& next)
        {
            hop = std::make_unique<juce::WebInputStream> (next, false);
            return hop.get();
        },
        [&cancelled] { return cancelled.load(); }, stream);
    if (made != RedirectFollower::Result::connected || stream->getStatusCode() < 200 || stream->getStatusCode() >= 300)
        return false;

    // Each transfer writes its own part file; only a whole, drawable image
    // takes the cover's name.
    const auto part = target.getSiblingFile (target.getFileName() + "." + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".part");
    {
        juce::FileOutputStream out (part);
        if (! out.openedOk())
            return false;
        char buffer[16384];
        juce::int64 total = 0;
        while (! stream->isExhausted())
        {
            if (cancelled.load())
                break;
            const auto got = stream->read (buffer, (int) sizeof (buffer));
            if (got <= 0)
                break;
            // Counted before the write, so the part file never grows past the limit. From here on
            // a total of -1 marks a failed transfer.
            total += got;
            if (total > CoverCache::maxFileBytes || ! out.write (buffer, (size_t) got))
            {
                total = -1;
                break;
            }
        }
        // A negative length means that the server gave none. Otherwise the counts must agree: 3000
        // bytes of an announced 5000 are refused as cut short.
        const auto announced = stream->getTotalLength();
        if (total <= 0 || cancelled.load() || (announced >= 0 && announced != total))
            total = -1;
        // Flushed before the status is read, so that an error in writing the last buffered bytes
        // counts too.
        out.flush();
        if (total < 0 || out.getStatus().failed())
        {
            part.deleteFile();
            return false;
        }
    }
    // The block above has closed the part file by now, so the decoder sees all of it and the move
    // does not meet an open file.
    if (! CoverCache::isUsableCover (part) || ! part.moveFileTo (target))
    {
        part.deleteFile();
        return false;
    }
    return true;
}

} // namespace vexa
