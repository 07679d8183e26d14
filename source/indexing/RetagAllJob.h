#pragma once

#include "indexing/LibraryJobServices.h"
#include "indexing/Tagger.h"
#include "platform/ThreadWithModal.h"

namespace vexa
{

// Matches the tags of every file of every library source again with the
// current tag dictionary, one source after the other, then recounts tag use.
// It rewrites library rows, so it holds the library-operation flag.
class RetagAllJob : public ThreadWithModal
{
public:
    RetagAllJob (LibraryJobServices& services, Overlay* modals);
    ~RetagAllJob() override;

    void run() override;

    static constexpr const char* title = "Retagging all libraries";
    static constexpr int stopTimeoutMs = 20000;

private:
    LibraryJobServices& services;
    Tagger tagger;
};

} // namespace vexa
