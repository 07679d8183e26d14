#pragma once

#include "database/LocalDataService.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace vexa::test
{

// The writer held by a thread of its own until released: a search index
// started meanwhile waits for it before its first stage.
class WriterHeldElsewhere
{
public:
    explicit WriterHeldElsewhere (LocalDataService& data)
        : holder ([this, &data]
          {
              const auto access = data.writer().access();
              held = true;
              while (! released)
                  std::this_thread::sleep_for (std::chrono::milliseconds (1));
          })
    {
        while (! held)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~WriterHeldElsewhere() { release(); }

    void release()
    {
        released = true;
        if (holder.joinable())
            holder.join();
    }

private:
    std::atomic<bool> held { false }, released { false };
    std::thread holder;

    WriterHeldElsewhere (const WriterHeldElsewhere&) = delete;
    WriterHeldElsewhere& operator= (const WriterHeldElsewhere&) = delete;
};

} // namespace vexa::test
