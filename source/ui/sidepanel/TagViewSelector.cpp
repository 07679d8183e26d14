/*
 * Shows one of three tag lists and handles the command that creates a tag. A tab click does not
 * switch the list itself: it sets pendingSwitch and asks the controller to store the type, and the
 * layout's change message then leads to showTagType. The flag starts true, so the first message,
 * requested in init, opens the stored tab. Later layout changes that no tab click preceded are
 * ignored.
 */
#include "ui/sidepanel/TagViewSelector.h"

#include "controller/AppActions.h"
#include "controller/SearchActions.h"
#include "controller/TagActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"

namespace vexa
{

TagViewSelector::TagViewSelector() = default;

TagViewSelector::~TagViewSelector()
{
    if (layout != nullptr)
        layout->removeChangeListener (this);
}

void TagViewSelector::init()
{
    setName ("TagViewSelector");
    // The children are initialised before the controller test, so they exist and are laid out even
    // when this page gets no layout.
    for (auto* child : std::initializer_list<ActionComponent*> { &tagButton, &tagList, &genreButton, &genreList,
                                                                 &labelButton, &labelList, &createButton })
        addAndInitialise (*child);

    // Holds references to the tabs, so the loop below fills the members themselves and not copies.
    const struct
    {
        TagTypeSelector& tab;
        const char* tooltip;
        const char* title;
        const char* text;
    } tabs[] = {
        { tagButton, "Show tags", "Show tags", "Shows a list of tags to filter by." },
        { genreButton, "Show genres", "Show genres", "Shows a list of musical genres to filter by." },
        { labelButton, "Show sample production labels", "Show labels",
          "Shows a list of sample production labels to filter by." },
    };
    for (const auto& tab : tabs)
    {
        tab.tab.setTooltip (TRANS (tab.tooltip));
        tab.tab.helpTitle = tab.title;
        tab.tab.helpText = tab.text;
    }

    if (actions == nullptr)
        return;
    layout = actions->getModel().getLayoutState();
    layout->addChangeListener (this);
    layout->sendChangeMessage();
    // Makes the Create Tag command and its default key known to the application; the command
    // manager is optional.
    if (auto* manager = actions->getCommandManager())
        manager->registerAllCommandsForTarget (this);

    for (auto* tab : { &tagButton, &genreButton, &labelButton })
        tab->onClick = [this, type = tab->getType()]
        {
            // Set before the controller call, so that the change it causes finds the flag raised.
            // The type is captured by value, while the loop variable is gone once init returns.
            pendingSwitch = true;
            if (actions != nullptr)
                actions->getSearchActions().setTagPanelContent (type);
        };
}

void TagViewSelector::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The layout also reports matters such as opened letter sections; without the flag each of
    // those would run the whole switch again.
    if (! pendingSwitch || layout == nullptr)
        return;
    pendingSwitch = false;
    showTagType (layout->tagPanelContent.get());
}

// Selects one tab and shows its list by comparing types, so exactly one pair is active for a known
// type. An unknown type leaves the tabs and lists as they were.
void TagViewSelector::showTagType (int type)
{
    const struct
    {
        TagTypeSelector& tab;
        TagsAtoZView& list;
    } pairs[] = { { tagButton, tagList }, { genreButton, genreList }, { labelButton, labelList } };

    const auto known = type == TagNode::standardTag || type == TagNode::genreTag || type == TagNode::labelTag;
    if (known)
        for (const auto& pair : pairs)
        {
            const auto shown = pair.tab.getType() == type;
            pair.tab.setSelected (shown);
            pair.list.setVisible (shown);
            // setSelected does not redraw the tab, so it is done here.
            pair.tab.repaint();
        }

    createButton.setTagType (type);
    resized();
    repaint();
}

void TagViewSelector::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (Palette::dark));
    g.setColour (juce::Colour (Palette::dark));
    // The closing side panel narrows the page to nothing on its way.
    const auto inner = juce::jmax (0, getWidth() - 4);
    g.fillRect (2, 0, inner, 37);
    g.fillRect (2, getHeight() - 41, inner, 41);
}

// Takes the foot and the tab strip off the height in steps, each cut to what is left, so the lists
// never get a negative height. At 500: bottom 454, top 37, gap 10, list height 407 from y 47. At
// 60: bottom and top are both 14, and gap and list height are 0.
void TagViewSelector::resized()
{
    const auto height = juce::jmax (0, getHeight()), width = getWidth();
    const auto bottom = height - juce::jmin (height, 46);
    const auto top = juce::jmin (bottom, 37);
    const auto gap = juce::jmin (bottom - top, 10);
    const auto listHeight = bottom - top - gap;
    for (auto* list : { &tagList, &genreList, &labelList })
        list->setBounds (2, top + gap, 304, listHeight);
    createButton.setBounds (10, height - 33, width - 20, 24);

    // With the usual top of 37 this gives 37 - 16 = 21, and a tab height of 19.
    const auto tabSpace = juce::jmax (0, top - 16);
    const auto tabHeight = tabSpace - juce::jmin (tabSpace, 2);
    // The tabs share what is left from left to right, at most 80 each. At a width of 308 there are
    // 264 and each gets 80; at 150 there are 106, which gives 80, 26 and 0.
    const auto rest = juce::jmax (0, width - 44);
    const auto w1 = juce::jmin (rest, 80);
    const auto w2 = juce::jmin (rest - w1, 80);
    tagButton.setBounds (22, 8, w1, tabHeight);
    genreButton.setBounds (22 + w1, 8, w2, tabHeight);
    labelButton.setBounds (22 + w1 + w2, 8, juce::jmin (rest - w1 - w2, 80), tabHeight);
}

void TagViewSelector::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (createTagCommand);
}

void TagViewSelector::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    if (id != createTagCommand)
        return;
    info.setInfo ("Create Tag", "Create a new tag", "Tags", 0);
    info.addDefaultKeypress ('n', juce::ModifierKeys::shiftModifier);
    // Without a controller the command counts as active; otherwise it follows the menu bar's
    // state.
    info.setActive (actions == nullptr || actions->isMenuBarEnabled());
}

// Returns true once the command is recognised, even if there was no controller to ask for a name;
// other ids get false.
bool TagViewSelector::perform (const InvocationInfo& info)
{
    if (info.commandID != createTagCommand)
        return false;
    // A menu call goes to the prompt even while this page is showing; the in-place box serves the
    // other ways of invoking the command, such as the key press.
    if (isShowing() && info.invocationMethod != InvocationInfo::fromMenu)
        createButton.setEditing (true);
    else if (actions != nullptr)
        actions->getTagActions().askForNewTagName();
    return true;
}

} // namespace vexa
