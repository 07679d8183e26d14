#pragma once

#include "controller/SelectionTaggingJob.h"

namespace vexa
{

// Puts one tag on every sample of the multi-selection: a real tag takes the
// place of a file's Untagged row; a store tag leaves it.
class AddTagToSelectionJob : public SelectionTaggingJob
{
public:
    AddTagToSelectionJob (TagNode::Ptr tag, VexaModel& model, LocalDataService& data, TagsModel& tags,
                          LibraryState& library, Overlay* modals);

    static constexpr const char* title = "Adding tag to selection";

protected:
    int writeDatabase() override;
    juce::String describe (int numFiles) const override;
    void changeItem (AudioLibraryItem& item) override;
    int countSign() const override { return 1; }
};

} // namespace vexa
