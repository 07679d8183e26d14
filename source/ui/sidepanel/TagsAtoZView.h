#pragma once

#include "state/TagNode.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

class LayoutState;
class SearchFilterState;
class SettingsState;
class TagsModel;

// Every usable tag of one type in sections by first character, each opened
// or closed by its heading (remembered in the layout's openAtoZTags); a click
// on a row toggles the tag in the search, Ctrl replaces the search with it.
// Rebuilt on the tag tree's structure notices, repainted on its change
// notices and on the search's and layout's. Message thread.
class TagsAtoZView : public ActionComponent,
                     public juce::ChangeListener,
                     public TreeStructureListener
{
public:
    class TagItem;
    class TagSectionComponent;
    class SectionHolderComponent;

    TagsAtoZView (int tagType, bool showUntaggedSection);
    ~TagsAtoZView() override;

    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void treeStructureChanged() override;
    void refreshItems();
    void rebuild();
    void resized() override;
    void paint (juce::Graphics&) override;

    void onTagClicked (const TagNode::Ptr& tag, bool ctrl);
    void layoutHolder();

    juce::Viewport& getViewport() noexcept { return viewport; }
    SectionHolderComponent* getHolder() const noexcept { return holder; }
    bool getHasSections() const noexcept { return hasSections; }
    int getType() const noexcept { return type; }
    LayoutState* getLayout() const noexcept { return layout; }
    juce::String getEmptyText() const;

private:
    void addSection (const juce::String& key, const std::vector<TagNode::Ptr>& tags, bool open);
    bool isListed (const TagNode::Ptr& tag) const;
    int countListedTags() const;

    juce::Viewport viewport;
    SectionHolderComponent* holder = nullptr;
    VexaLookAndFeel scrollLookAndFeel;
    TagNode::Ptr rootTag;
    const int type;
    const bool showUntagged;
    juce::SharedResourcePointer<TagsModel> tagsModel;
    SearchFilterState* searchFilter = nullptr;
    LayoutState* layout = nullptr;
    bool hasSections = false;
    int listedTags = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TagsAtoZView)
};

// The viewed component of the list: the sections one below the other.
class TagsAtoZView::SectionHolderComponent : public juce::Component
{
public:
    void layoutSections (int width);
    // Where the row of this tag starts, 0 when it is not listed.
    int getTagPosition (const TagNode::Ptr& tag) const;
    // 100 closes every letter section, 101 opens every one.
    void handleCommandMessage (int id) override;

    std::vector<std::unique_ptr<TagSectionComponent>> sections;

    static constexpr int closeAll = 100;
    static constexpr int openAll = 101;
};

// One section: its heading (a letter) and the rows of the tags under it.
class TagsAtoZView::TagSectionComponent : public ActionComponent,
                                          public juce::SettableTooltipClient,
                                          public juce::ChangeListener
{
public:
    TagSectionComponent (const juce::String& name, bool isOpen, SearchFilterState* filter);
    ~TagSectionComponent() override;

    void setTags (const std::vector<TagNode::Ptr>& tags);
    void setOpen (bool shouldBeOpen);
    bool isOpen() const noexcept { return open; }
    bool isUntaggedSection() const noexcept { return isUntagged; }
    int getHeaderHeight() const noexcept { return headerHeight; }
    int getPreferredHeight() const;
    const std::vector<std::unique_ptr<TagItem>>& getItems() const noexcept { return items; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    std::function<void (const TagNode::Ptr&, bool)> onTagClicked;

    static constexpr int removeTagItemId = 1003;
    static juce::String tooltipFor (int tagType);

    // Shows or hides the rows without telling the layout.
    void applyOpen (bool shouldBeOpen);

private:
    TagsAtoZView* getView() const;

    std::vector<std::unique_ptr<TagItem>> items;
    int headerHeight;
    bool open;
    bool isUntagged;
    std::unique_ptr<juce::Drawable> untaggedIcon;
    juce::SharedResourcePointer<SettingsState> settings;
    SearchFilterState* searchFilter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TagSectionComponent)
};

// One row: "name (count)", with "*" for a tag the user made. Its section
// handles its clicks.
class TagsAtoZView::TagItem : public juce::Component,
                              public juce::SettableTooltipClient
{
public:
    TagItem (TagNode::Ptr tagToShow, AppActions* controller, SearchFilterState* filter);

    void paint (juce::Graphics&) override;
    const TagNode::Ptr& getTag() const noexcept { return tag; }
    juce::String getText() const;
    bool isSelected() const;
    // Drawn again only when what it shows differs from what it last drew.
    void refresh();

private:
    struct Look
    {
        bool selected = false;
        bool selectable = false;
        juce::String name;
        int count = 0;
        bool userTag = false;
        bool operator== (const Look& other) const
        {
            return selected == other.selected && selectable == other.selectable && count == other.count
                   && userTag == other.userTag && name == other.name;
        }
    };
    Look currentLook() const;

    TagNode::Ptr tag;
    Look drawn;
    bool everDrawn = false;
    AppActions* actions;
    SearchFilterState* searchFilter;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TagItem)
};

} // namespace vexa
