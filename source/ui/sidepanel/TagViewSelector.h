#pragma once

#include "ui/sidepanel/CreateTagButton.h"
#include "ui/sidepanel/TagTypeSelector.h"
#include "ui/sidepanel/TagsAtoZView.h"

namespace vexa
{

class LayoutState;

// The tags page: three tabs (tags, genres, labels) over one A to Z list each,
// the shown one remembered in the layout's tagPanelContent, and the in-place
// new-tag box at the foot. Also the target of the Create Tag command, which
// opens that box while the page shows, else the modal prompt. Message thread.
class TagViewSelector : public ActionComponent,
                        public juce::ChangeListener,
                        public juce::ApplicationCommandTarget
{
public:
    TagViewSelector();
    ~TagViewSelector() override;

    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void showTagType (int type);
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nextCommandTarget; }
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    static constexpr juce::CommandID createTagCommand = 16;

    TagsAtoZView tagList { TagNode::standardTag, true };
    TagTypeSelector tagButton { TagNode::standardTag };
    TagsAtoZView genreList { TagNode::genreTag, false };
    TagTypeSelector genreButton { TagNode::genreTag };
    TagsAtoZView labelList { TagNode::labelTag, false };
    TagTypeSelector labelButton { TagNode::labelTag };
    CreateTagButton createButton;

private:
    bool pendingSwitch = true;
    LayoutState* layout = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TagViewSelector)
};

} // namespace vexa
