#pragma once

#include "controller/SelectionTaggingJob.h"

namespace vexa
{

// Takes one tag off every sample of the multi-selection: a file left without
// a real tag gets the Untagged row.
class RemoveTagFromSelectionJob : public SelectionTaggingJob
{
public:
    RemoveTagFromSelectionJob (TagNode::Ptr tag, VexaModel& model, LocalDataService& data, TagsModel& tags,
                               LibraryState& library, Overlay* modals);

    static constexpr const char* title = "Removing tag from selection";

protected:
    int writeDatabase() override;
    juce::String describe (int numFiles) const override;
    void changeItem (AudioLibraryItem& item) override;
    int countSign() const override { return -1; }
};

} // namespace vexa
