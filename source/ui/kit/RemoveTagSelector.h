/*
 * Declares a component that serves as the model of its own list box, with tags as the one source
 * of rows. A caller sets onRemoveTag and actions directly, then hands over tags with
 * setSampleTags, which can be repeated for another sample.
 */
#pragma once

#include "state/TagNode.h"
#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/ListBoxBackground.h"

namespace vexa
{

class AppActions;
class TagsModel;

// A sample's tags, each row with a cross; a click hands the row's tag to
// onRemoveTag. A sample that only has the Untagged tag shows no rows.
// Message thread.
class RemoveTagSelector : public juce::Component,
                          public juce::SettableTooltipClient,
                          public juce::ListBoxModel,
                          public juce::ChangeBroadcaster
{
public:
    RemoveTagSelector();
    ~RemoveTagSelector() override;

    void setSampleTags (const std::vector<TagNode::Ptr>& sampleTags);
    const std::vector<TagNode::Ptr>& getTags() const noexcept { return tags; }
    int getIdealHeight() const;

    int getNumRows() override { return static_cast<int> (tags.size()); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    juce::ListBox& getList() noexcept { return list; }

    std::function<void (const TagNode::Ptr&)> onRemoveTag;
    // resized sets the component back to this width, so a new value shows only at the next resize.
    int width = 140;
    // Not owned; while it is null, the mouse handlers leave the quick help alone.
    AppActions* actions = nullptr;

    static constexpr int maxVisibleRows = 13;
    static constexpr int rowHeight = 22;

private:
    // Set by resized when the component is taller than 13 rows (286 pixels); the highlight is then
    // square on the first and last rows too.
    bool listCapped = false;
    ListBoxBackground backdrop;
    juce::ListBox list;
    std::vector<TagNode::Ptr> tags;
    juce::SharedResourcePointer<TagsModel> tagsModel;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RemoveTagSelector)
};

} // namespace vexa
