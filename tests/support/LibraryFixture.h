#pragma once

#include "state/LibraryState.h"
#include "support/ChangeCounter.h"

namespace vexa::test
{

// Empties the process-wide library before and after a test, so that sources
// a test registers never leak into the next one.
class ScopedEmptyLibrary
{
public:
    ScopedEmptyLibrary() { empty(); }
    ~ScopedEmptyLibrary() { empty(); }

    LibraryState& operator*() const noexcept { return *library; }
    LibraryState* operator->() const noexcept { return &*library; }

    // Registers a source without announcing it.
    FileSource& add (int id, const juce::File& root, int status = SourceStatus::UpToDate, int fileCount = 0,
                     bool publish = false)
    {
        FileSourceInfo info;
        info.fileCount = fileCount;
        info.status = status;
        return *library->addSource (id, root, -1, root.getFileName(), info, publish);
    }

private:
    void empty()
    {
        library->clear();
        flushMessages();
    }

    juce::SharedResourcePointer<LibraryState> library;
};

} // namespace vexa::test
