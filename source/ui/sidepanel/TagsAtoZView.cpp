/*
 * Lists the tags of one type in sections by first letter and filters the samples when one is
 * clicked. The viewport holds a SectionHolderComponent, which stacks TagSectionComponents, which
 * in turn hold one TagItem per tag. A change in which tags are listed goes through rebuild, which
 * makes new sections; a change in counts or selection goes through refreshItems, which redraws
 * single rows. Clicks travel from item to section to view and on to the controller, and come back
 * as change messages. Which letters are open is kept in the layout state, so it survives a
 * rebuild.
 */
#include "ui/sidepanel/TagsAtoZView.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/SearchFilterState.h"
#include "state/SettingsState.h"
#include "state/TagsModel.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"

#include <map>

namespace vexa
{
namespace
{
    // Used both to place the items and to work out a section's height, so that the two agree.
    constexpr int rowHeight = 24;

    // A ring crossed by a diagonal bar, 14.96 units square.
    std::unique_ptr<juce::Drawable> makeUntaggedIcon()
    {
        constexpr float size = 14.96f, ring = 1.6f;
        juce::Path path;
        // Even-odd filling makes the inner ellipse a hole in the outer one, leaving a ring 1.6
        // wide. The bar is as long as the hole is wide, 14.96 - 3.2 = 11.76, because where it
        // overlapped the ring the two would cancel out.
        path.setUsingNonZeroWinding (false);
        path.addEllipse (0.0f, 0.0f, size, size);
        path.addEllipse (ring, ring, size - 2.0f * ring, size - 2.0f * ring);
        juce::Path bar;
        bar.addRectangle (ring, size * 0.5f - ring * 0.5f, size - 2.0f * ring, ring);
        bar.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi * 0.25f, size * 0.5f,
                                                             size * 0.5f));
        path.addPath (bar);
        auto icon = std::make_unique<juce::DrawablePath>();
        icon->setPath (path);
        icon->setFill (juce::Colour (Palette::dimGrey));
        return icon;
    }
} // namespace

//==============================================================================
TagsAtoZView::TagsAtoZView (int tagType, bool showUntaggedSection)
    : type (tagType),
      showUntagged (showUntaggedSection)
{
    viewport.setName ({});
}

// The look-and-feel is detached before it is destroyed, and each registration is undone if its
// object was ever obtained.
TagsAtoZView::~TagsAtoZView()
{
    viewport.setLookAndFeel (nullptr);
    if (layout != nullptr)
        layout->removeChangeListener (this);
    if (searchFilter != nullptr)
        searchFilter->removeChangeListener (this);
    if (rootTag != nullptr)
    {
        rootTag->removeChangeListener (this);
        rootTag->removeListener (this);
    }
}

// Works without a controller too: the layout and filter then stay null, and letter sections open
// by default. The change messages requested here arrive after init has returned, when the tree is
// built.
void TagsAtoZView::init()
{
    if (actions != nullptr)
    {
        layout = actions->getModel().getLayoutState();
        layout->addChangeListener (this);
        layout->sendChangeMessage();
        searchFilter = actions->getModel().getSearchFilterState();
        searchFilter->addChangeListener (this);
        searchFilter->sendChangeMessage();
    }
    addAndMakeVisible (viewport);
    // The viewport takes ownership through the true argument, so holder is a plain handle and must
    // not be deleted here. It has to exist before rebuild, which does nothing without it.
    holder = new SectionHolderComponent();
    viewport.setViewedComponent (holder, true);
    viewport.setWantsKeyboardFocus (false);
    viewport.setLookAndFeel (&scrollLookAndFeel);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::backgroundColourId, juce::Colour (Palette::darkest));
    rootTag = tagsModel->getRoot();
    if (rootTag != nullptr)
    {
        // Registered in two ways: as a change listener, whose messages compare the tag counts, and
        // as a listener of the node itself.
        rootTag->addChangeListener (this);
        rootTag->addListener (this);
    }
    rebuild();
    setName ("TagsAtoZView");
}

// Serves the layout, the search filter and the root tag. Just the root can cause a rebuild; the
// row refresh follows for each of them.
void TagsAtoZView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Counts that arrive after the tree was built (a scan, a first load) can
    // bring a tag into use or take it out: then the rows are built again.
    if (source == rootTag.get() && countListedTags() != listedTags)
    {
        // A rebuild replaces the whole content, so the scroll position is saved and put back to
        // keep the user's place.
        const auto start = viewport.getViewPositionY();
        rebuild();
        viewport.setViewPosition (viewport.getViewPositionX(), start);
    }
    // Each keystroke's search and result reach here: only the rows whose
    // selection, dimming or count changed are drawn again.
    refreshItems();
}

void TagsAtoZView::refreshItems()
{
    if (holder == nullptr)
        return;
    for (auto& section : holder->sections)
        for (auto& item : section->getItems())
            item->refresh();
}

// A user tag is listed even with no samples, so that a newly made one can be seen; other tags need
// a count above 0. The untagged entry is handled apart from this test.
bool TagsAtoZView::isListed (const TagNode::Ptr& tag) const
{
    return tag != nullptr && tag->getType() == type && tag->getId() > 0
           && (tag->getCount() > 0 || tag->isUserTag());
}

// Must follow the same rules as rebuild, including the untagged entry. rebuild stores this number
// in listedTags, and changeListenerCallback compares a fresh count with it to decide whether the
// rows are out of date.
int TagsAtoZView::countListedTags() const
{
    int listed = 0;
    for (const auto& tag : tagsModel->getSortedTags())
        if (isListed (tag))
            ++listed;
    if (showUntagged)
        if (const auto untagged = tagsModel->getTagById (TagNode::untaggedId); untagged != nullptr && untagged->getCount() > 0)
            ++listed;
    return listed;
}

// Rebuilds and then picks a scroll position: at a tag just created, if it belongs in this list, or
// else where the user was. The old position is read first because rebuild resizes the content.
void TagsAtoZView::treeStructureChanged()
{
    const auto oldRange = viewport.getVerticalScrollBar().getCurrentRange();
    rebuild();

    if (actions != nullptr)
    {
        auto& model = actions->getModel();
        const auto created = model.getLastCreatedTag();
        // Each list tests for its own type, so a new genre is left for the genre list to claim.
        if (created != nullptr && created->getType() == type)
        {
            // Cleared once claimed, so that later structure changes do not scroll back to this
            // tag.
            model.setLastCreatedTag (nullptr);
            const auto y = holder->getTagPosition (created);
            viewport.setViewPosition (viewport.getViewPositionX(), y);
            return;
        }
    }
    viewport.setViewPosition (viewport.getViewPositionX(), juce::roundToInt (oldRange.getStart()));
}

// Discards the sections and makes them anew from the model's sorted list: unnamed tags first, then
// the letters, then the untagged entry. The caller takes care of the scroll position.
void TagsAtoZView::rebuild()
{
    if (holder == nullptr)
        return;

    for (auto& section : holder->sections)
        holder->removeChildComponent (section.get());
    holder->sections.clear();

    // Grouped by upper-cased first character, in code-point order; the
    // model's list is already by lower-cased name.
    std::map<juce::juce_wchar, std::vector<TagNode::Ptr>> groups;
    std::vector<TagNode::Ptr> unnamed;
    for (const auto& tag : tagsModel->getSortedTags())
    {
        if (! isListed (tag))
            continue;
        // Both "bass" and "Bell" go under B, in the order the model gave them. An empty name has
        // no first character and is collected separately.
        const auto& name = tag->getName();
        if (name.isEmpty())
            unnamed.push_back (tag);
        else
            groups[juce::CharacterFunctions::toUpperCase (name[0])].push_back (tag);
    }

    // Tells paint whether to draw the empty text. The untagged section added further down does not
    // set it.
    hasSections = false;
    if (! unnamed.empty())
    {
        // An empty key gives a section without a header, which leaves nothing to click, so it is
        // created open.
        addSection ({}, unnamed, true);
        hasSections = true;
    }
    for (const auto& [key, tags] : groups)
    {
        const auto name = juce::String::charToString (key);
        addSection (name, tags, layout == nullptr || layout->isAtoZSectionOpen (name));
        hasSections = true;
    }

    if (showUntagged)
    {
        // Its open state is read from a '-' in openAtoZTags. Neither setOpen nor the open-all
        // command changes it, since both skip the untagged section.
        const auto untagged = tagsModel->getTagById (TagNode::untaggedId);
        if (untagged != nullptr && untagged->getCount() > 0)
            addSection (TagNode::untaggedName, { untagged },
                        layout == nullptr || layout->openAtoZTags.get().containsChar ('-'));
    }

    // Stored after the build as the number that later count changes are compared with.
    listedTags = countListedTags();
    layoutHolder();
    repaint();
}

// Creates and fills one section. The order of calls to this method is the order on screen, as
// layoutSections walks the vector and not the child order.
void TagsAtoZView::addSection (const juce::String& key, const std::vector<TagNode::Ptr>& tags, bool open)
{
    if (holder->sections.empty())
        repaint();
    auto section = std::make_unique<TagSectionComponent> (key, open, searchFilter);
    // Must come before setTags, which hands the section's actions pointer to each item it creates.
    setActionsAndInit (*section, actions);
    section->setTags (tags);
    section->onTagClicked = [this] (const TagNode::Ptr& tag, bool ctrl)
    { onTagClicked (tag, ctrl); };
    holder->addAndMakeVisible (*section, 0);
    holder->sections.push_back (std::move (section));
}

// With ctrl held the current search is cleared before the tag is selected. The order matters,
// since clearing afterwards could drop the choice just made.
void TagsAtoZView::onTagClicked (const TagNode::Ptr& tag, bool ctrl)
{
    if (actions == nullptr)
        return;
    if (ctrl)
        actions->getSearchActions().clearSearch (false);
    actions->getTagActions().selectTag (tag);
}

// Lays out twice when needed: setting the height can make the scroll bar appear or go, which
// changes the usable width. If a bar takes 8 of 304 pixels, the second pass uses 296.
void TagsAtoZView::layoutHolder()
{
    if (holder == nullptr)
        return;
    const auto width = viewport.getMaximumVisibleWidth();
    holder->layoutSections (width);
    if (viewport.getMaximumVisibleWidth() != width)
        holder->layoutSections (viewport.getMaximumVisibleWidth());
}

void TagsAtoZView::resized()
{
    // The viewport is sized first because layoutHolder reads its visible width.
    viewport.setBounds (getLocalBounds());
    layoutHolder();
}

juce::String TagsAtoZView::getEmptyText() const
{
    if (type == TagNode::genreTag)
        return "There are currently no Genre tags associated with your samples.";
    if (type == TagNode::labelTag)
        return "There are currently no Label tags associated with your samples.";
    return "There are currently no tags associated with your samples.";
}

void TagsAtoZView::paint (juce::Graphics& g)
{
    if (hasSections)
        return;
    g.setColour (juce::Colour (Palette::grey99));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, 15.0f));
    g.drawFittedText (TRANS (getEmptyText()), getLocalBounds(), juce::Justification::centred, 10, 1.0f);
}

//==============================================================================
void TagsAtoZView::SectionHolderComponent::layoutSections (int width)
{
    // Stacks the sections from the top. A closed letter section is 43 high, so two of them sit at
    // 0 and 43, and the holder becomes 96 high with the 10 pixels of space at the end.
    int y = 0;
    for (auto& section : sections)
    {
        const auto height = section->getPreferredHeight();
        section->setBounds (0, y, width, height);
        y += height;
    }
    // The position is kept as it is, because the viewport scrolls by moving this component.
    setBounds (getX(), getY(), width, y + 10);
    repaint();
}

// Adds the item's offset to that of its section. The third item of a letter section at y 43 lies
// at 26 + 7 + 2 * 24 = 81 inside it, so the result is 124. A tag that is not found gives 0, the
// top.
int TagsAtoZView::SectionHolderComponent::getTagPosition (const TagNode::Ptr& tag) const
{
    for (auto& section : sections)
        for (auto& item : section->getItems())
            if (item->getTag() == tag)
            {
                // Placed items start at y 7 or lower, so 0 means this one has not been laid out.
                if (item->getY() == 0)
                    break;
                return section->getY() + item->getY();
            }
    return 0;
}

// Opens or closes the letter sections together after a ctrl click on one header. The message was
// posted, so it runs after that click has been handled.
void TagsAtoZView::SectionHolderComponent::handleCommandMessage (int id)
{
    if (id != closeAll && id != openAll)
        return;
    const auto open = id == openAll;
    TagsAtoZView* view = nullptr;
    // The viewport puts its own component between the holder and the view, so the parents are
    // searched upwards.
    for (auto* parent = getParentComponent(); parent != nullptr && view == nullptr; parent = parent->getParentComponent())
        view = dynamic_cast<TagsAtoZView*> (parent);

    for (auto& section : sections)
    {
        // Skips sections that cannot be toggled and those already in the wanted state, so the
        // layout is written for real changes alone.
        if (section->isUntaggedSection() || section->getHeaderHeight() == 0 || section->isOpen() == open)
            continue;
        // Uses applyOpen and not setOpen, which would lay out the whole holder for each section;
        // here that happens once, after the loop.
        section->applyOpen (open);
        if (view != nullptr && view->getLayout() != nullptr)
            view->getLayout()->setAtoZSectionOpen (section->getName(), open);
    }
    if (view != nullptr)
        view->layoutHolder();
}

//==============================================================================
TagsAtoZView::TagSectionComponent::TagSectionComponent (const juce::String& name, bool isOpen,
                                                        SearchFilterState* filter)
    : headerHeight (name.isNotEmpty() ? 26 : 0),
      open (isOpen),
      isUntagged (name == TagNode::untaggedName),
      untaggedIcon (makeUntaggedIcon()),
      searchFilter (filter)
{
    // The name serves as header text and also as the key under which the layout stores the open
    // state.
    setName (name);
    setTooltip (TRANS ("Expand or collapse list of tags starting with this letter"));
    settings->addChangeListener (this);
}

TagsAtoZView::TagSectionComponent::~TagSectionComponent()
{
    settings->removeChangeListener (this);
    for (auto& item : items)
        item->removeMouseListener (this);
}

juce::String TagsAtoZView::TagSectionComponent::tooltipFor (int tagType)
{
    if (tagType == TagNode::genreTag)
        return "Select genre to filter sample list";
    if (tagType == TagNode::labelTag)
        return "Select label to filter sample list";
    return "Select tag to filter sample list";
}

// Replaces the items. They take over actions and the filter as they are now, so both must be set
// on the section beforehand.
void TagsAtoZView::TagSectionComponent::setTags (const std::vector<TagNode::Ptr>& tags)
{
    for (auto& item : items)
        item->removeMouseListener (this);
    items.clear();

    items.reserve (tags.size());
    for (const auto& tag : tags)
    {
        auto item = std::make_unique<TagItem> (tag, actions, searchFilter);
        // The section listens to its items, so clicks and hovering on a tag reach its own mouse
        // methods with the item as eventComponent.
        item->addMouseListener (this, false);
        item->setTooltip (TRANS (tooltipFor (tag->getType())));
        item->setVisible (open);
        // Added without being made visible, which preserves the state set from open on the line
        // above.
        addChildComponent (*item);
        items.push_back (std::move (item));
    }
    // Called directly because a section whose size does not change gets no resized call, and the
    // new items would stay unplaced.
    resized();
}

// An open letter section with 3 tags needs 26 + 7 + 72 + 5 = 110, a closed one 26 + 17 = 43. The 7
// above the items must match the offset in resized.
int TagsAtoZView::TagSectionComponent::getPreferredHeight() const
{
    if (open)
        return headerHeight + 7 + rowHeight * static_cast<int> (items.size()) + 5;
    return headerHeight + 17;
}

TagsAtoZView* TagsAtoZView::TagSectionComponent::getView() const
{
    return findParentComponentOfClass<TagsAtoZView>();
}

// Changes this section alone, without storing the state or moving the sections below. Callers do
// both, setOpen at once and handleCommandMessage after its loop.
void TagsAtoZView::TagSectionComponent::applyOpen (bool shouldBeOpen)
{
    open = shouldBeOpen;
    for (auto& item : items)
        item->setVisible (open);
    repaint();
}

// The single-section toggle: applies the state, saves it under the section's name and lays out the
// holder, as the sections below must move. It does nothing if the section has no header, is the
// untagged one or is already in that state.
void TagsAtoZView::TagSectionComponent::setOpen (bool shouldBeOpen)
{
    if (isUntagged || headerHeight == 0 || shouldBeOpen == open)
        return;
    applyOpen (shouldBeOpen);
    if (auto* view = getView())
    {
        if (view->getLayout() != nullptr)
            view->getLayout()->setAtoZSectionOpen (getName(), open);
        view->layoutHolder();
    }
}

void TagsAtoZView::TagSectionComponent::resized()
{
    // The items are placed even while hidden, so opening needs no new placement. Before the
    // section has a size, jmax keeps their width at 0.
    for (size_t i = 0; i < items.size(); ++i)
        items[i]->setBounds (1, headerHeight + 7 + rowHeight * static_cast<int> (i), juce::jmax (0, getWidth() - 2),
                             rowHeight);
}

void TagsAtoZView::TagSectionComponent::paint (juce::Graphics& g)
{
    // A letter section draws its header and stops; the icon and line below are left to the other
    // sections, and to the setting that turns them on.
    if (headerHeight > 0 && ! isUntagged)
    {
        getLookAndFeel().drawPropertyPanelSectionHeader (g, getName(), open, getWidth(), headerHeight);
        return;
    }
    if (! settings->showAtoZSectionHeaders.get())
        return;
    untaggedIcon->drawAt (g, 19.0f, 4.0f, 1.0f);
    g.setColour (juce::Colour (Palette::dark));
    g.fillRect (10, headerHeight - 1, getWidth() - 20, 1);
}

// Receives clicks on the section itself and, as a mouse listener, those on its items;
// eventComponent tells them apart.
void TagsAtoZView::TagSectionComponent::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
    {
        // Only clicks within the header count. The second click of a double click is ignored, so a
        // double click toggles once and not back again.
        if (e.mods.isLeftButtonDown() && e.y < headerHeight && e.getNumberOfClicks() != 2)
        {
            // Ctrl counts if it was part of the event or is held down right now.
            if (e.mods.isCtrlDown() || juce::ModifierKeys::getCurrentModifiersRealtime().isCtrlDown())
            {
                if (! isUntagged && headerHeight > 0)
                    if (auto* parent = getParentComponent())
                        parent->postCommandMessage (open ? SectionHolderComponent::closeAll
                                                         : SectionHolderComponent::openAll);
            }
            else
            {
                setOpen (! open);
            }
        }
        return;
    }

    auto* item = dynamic_cast<TagItem*> (e.eventComponent);
    if (item == nullptr)
        return;
    // Held on its own, so the menu callback does not depend on the item, which a rebuild may
    // delete while the menu is open.
    const auto tag = item->getTag();

    if (e.mods.isRightButtonDown() && tag->getId() != TagNode::untaggedId)
    {
        juce::PopupMenu menu;
        menu.addItem (removeTagItemId, TRANS ("Remove tag"));
        // The menu returns at once and answers later. A rebuild in between deletes this section,
        // and the safe pointer then turns the choice into no action.
        juce::Component::SafePointer<TagSectionComponent> safeThis (this);
        menu.showMenuAsync (juce::PopupMenu::Options(), [safeThis, tag] (int chosen)
                            {
            if (chosen == removeTagItemId && safeThis != nullptr && safeThis->actions != nullptr)
                safeThis->actions->getTagActions().askRemoveTag (tag); });
        return;
    }

    // A tag without samples does not change the filter, though its menu above still works.
    if (tag->getCount() > 0 && onTagClicked != nullptr)
        onTagClicked (tag, e.mods.isCtrlDown());

    // Read after the click has been passed on, so the tooltip follows the filter's new state.
    const auto selected = searchFilter != nullptr && searchFilter->containsTag (tag);
    item->setTooltip (selected ? TRANS ("Click to remove from sample list filter")
                               : TRANS (tooltipFor (tag->getType())));
}

// Tells the section and its items apart as mouseUp does, and picks the help text by the type of
// the tag.
void TagsAtoZView::TagSectionComponent::mouseEnter (const juce::MouseEvent& e)
{
    if (actions == nullptr)
        return;
    if (e.eventComponent == this)
    {
        showHelp ({}, "Expand or collapse the list of all tags starting with this letter.");
        return;
    }
    if (auto* item = dynamic_cast<TagItem*> (e.eventComponent))
    {
        const auto tagType = item->getTag()->getType();
        if (tagType == TagNode::genreTag)
            showHelp ("Genre", "Select one or more genres to filter your sample list.");
        else if (tagType == TagNode::labelTag)
            showHelp ("Label", "Select one or more labels to filter your sample list.");
        else
            showHelp ("Tag", "Select one or more tags to filter your sample list.");
    }
}

void TagsAtoZView::TagSectionComponent::mouseExit (const juce::MouseEvent&)
{
    clearHelp();
}

//==============================================================================
TagsAtoZView::TagItem::TagItem (TagNode::Ptr tagToShow, AppActions* controller, SearchFilterState* filter)
    : tag (std::move (tagToShow)),
      actions (controller),
      searchFilter (filter)
{
    // Hovering is not part of Look, so refresh would not notice it; this makes the mouse trigger
    // the redraw.
    setRepaintsOnMouseActivity (true);
}

// A user tag named Kick with 12 samples reads "Kick (12)*".
juce::String TagsAtoZView::TagItem::getText() const
{
    auto text = tag->getName() + " (" + juce::String (tag->getCount()) + ")";
    if (tag->isUserTag())
        text << "*";
    return text;
}

bool TagsAtoZView::TagItem::isSelected() const
{
    return searchFilter != nullptr && searchFilter->containsTag (tag);
}

// Gathers what paint depends on, apart from the mouse, into one comparable value. A selected tag
// is never also selectable, and the model is asked last, after the cheaper tests have passed.
TagsAtoZView::TagItem::Look TagsAtoZView::TagItem::currentLook() const
{
    Look look;
    look.selected = isSelected();
    look.selectable = ! look.selected && tag->getCount() > 0 && actions != nullptr
                      && actions->getModel().isTagSelectable (tag);
    look.name = tag->getName();
    look.count = tag->getCount();
    look.userTag = tag->isUserTag();
    return look;
}

// Redraws only if the look differs from the one last painted, which spares most rows while the
// user types a search. An item never painted has nothing to compare with, so it asks for a redraw.
void TagsAtoZView::TagItem::refresh()
{
    if (! everDrawn || ! (currentLook() == drawn))
        repaint();
}

void TagsAtoZView::TagItem::paint (juce::Graphics& g)
{
    // The snapshot is taken here and not in refresh, so it stands for what is really on screen
    // even when several refreshes come before one paint.
    drawn = currentLook();
    everDrawn = true;
    const auto width = getWidth();
    const auto over = isMouseOver();
    juce::Colour colour;
    // There are three states: selected, with bold text and a dot in the colour of the type;
    // selectable, which brightens under the mouse; and dimmed, which does not react to it.
    if (drawn.selected)
    {
        const auto dot = tag->getType() == TagNode::genreTag   ? juce::Colour (Palette::violet)
                         : tag->getType() == TagNode::labelTag ? juce::Colour (Palette::success)
                                                               : juce::Colour (Palette::accent);
        g.setColour (dot);
        // Placed from the right edge: at a width of 302 the dot spans x 249 to 257, and y 8 to 16
        // centres it in the 24 pixel row.
        g.fillEllipse (static_cast<float> (width - 53), 8.0f, 8.0f, 8.0f);
        g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaBold, EmbeddedFonts::smallPointHeight));
        colour = over ? juce::Colour (Palette::hover) : juce::Colours::white;
    }
    else if (drawn.selectable)
    {
        g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, EmbeddedFonts::smallPointHeight));
        colour = over ? juce::Colours::white : juce::Colour (Palette::grey99);
    }
    else
    {
        g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, EmbeddedFonts::smallPointHeight));
        colour = juce::Colour (Palette::dimGrey);
    }
    g.setColour (colour);
    // The 18 is the text's baseline within the 24 pixel row, not its top.
    g.drawSingleLineText (getText(), 30, 18, juce::Justification::left);
}

} // namespace vexa
