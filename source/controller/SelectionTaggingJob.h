#pragma once

#include "platform/ThreadWithModal.h"
#include "state/TagNode.h"

#include <set>

namespace vexa
{

class AudioLibraryItem;
class LibraryState;
class LocalDataService;
class TagsModel;
class VexaModel;

// Base of the jobs that put one tag on, or take it off, every sample of the
// multi-selection. Built on the message thread, which copies the selection's
// ids; run() writes the database on the job's thread while it holds the
// library-operation flag, so no library job or sync run writes the same rows
// meanwhile. The loaded items, the selected sample's tags and the selection's
// counts are changed afterwards by applyToModels, on the message thread,
// because the views read them there without a lock.
class SelectionTaggingJob : public ThreadWithModal
{
public:
    ~SelectionTaggingJob() override;

    void run() override;

    // Message thread, once the job has run.
    void applyToModels();

    // Files whose rows the database changed; -1 when the write failed.
    int getNumChanged() const noexcept { return numChanged; }
    const std::set<int>& getFileIds() const noexcept { return fileIds; }

    static constexpr int stopTimeoutMs = 20000;

protected:
    SelectionTaggingJob (const juce::String& title, TagNode::Ptr tag, VexaModel& model, LocalDataService& data,
                         TagsModel& tags, LibraryState& library, Overlay* modals);

    // Job thread, with the flag held: the database write; the files changed.
    virtual int writeDatabase() = 0;
    virtual juce::String describe (int numFiles) const = 0;
    // Message thread: one loaded item follows the write.
    virtual void changeItem (AudioLibraryItem& item) = 0;
    virtual int countSign() const = 0;

    const TagNode::Ptr tag;
    VexaModel& model;
    LocalDataService& data;
    TagsModel& tags;

private:
    LibraryState& library;
    const std::set<int> fileIds;
    int numChanged = -1;

    JUCE_DECLARE_NON_COPYABLE (SelectionTaggingJob)
};

} // namespace vexa
