/*
 * Builds one pack row and turns clicks on its children into choosing, opening or closing it. The
 * children report to mouseUp through mouse listeners, and eventComponent tells them apart.
 * Choosing first has the list deselect its rows, then marks and expands this one. An open row's
 * height follows its folder tree, and the list is asked to stack its rows again when that height
 * changes. The list may destroy the row during a choice or an open menu, hence the SafePointer
 * checks.
 */
#include "ui/online/ProductView.h"

#include "controller/AppActions.h"
#include "online/WebPageOpener.h"
#include "state/LayoutState.h"
#include "state/LibraryTreeState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"
#include "ui/online/ProductListView.h"
#include "ui/online/StoreViewCommands.h"

namespace vexa
{

namespace
{
    // Gives the name of a sole link, an empty string for no links, and the translated text of
    // multiple for two or more.
    juce::String nameOrMultiple (const std::vector<ProductLink>& links, const char* multiple)
    {
        if (links.size() == 1)
            return links.front().name;
        return links.empty() ? juce::String() : TRANS (multiple);
    }
} // namespace

ProductView::ProductView (AppActions* controller, ProductPtr productToShow)
    : product (std::move (productToShow))
{
    actions = controller;
    setName ("Product");
    showMenu = [] (juce::PopupMenu& menu)
    { return menu.show(); };

    setSize (rowWidth, rowHeight);
    expander.setBounds (25, 5, 10, 10);
    expander.addMouseListener (this, false);
    addAndMakeVisible (expander);

    const auto host = StoreViewCommands::storeHostName();
    title.pointHeight = 15.0f;
    title.maxWidth = rowWidth - 40;
    title.setText (product->title);
    title.setTopLeftPosition (40, 2);
    title.setHelpText ("Sample Pack", "Click to restrict search results to this sample pack, click the arrow to "
                                      "expand/collapse this sample pack and see its sub-folders.");

    label.maxWidth = (rowWidth - 40) / 2;
    label.underline = true;
    label.setText (nameOrMultiple (product->vendors, "Multiple vendors"));
    label.setTopLeftPosition (40, 20);
    label.setHelpText ("Sample Production Label",
                       "Sample production label for this pack. Click to see more by this label on " + host + ".");
    label.setTooltip (TRANS ("Sample production label"));

    // The genre takes what the label leaves, so the label's text must be set before its width is
    // read here. A label 122 wide puts the genre at 172 with at most 113, ending at the row's edge
    // of 285.
    genre.maxWidth = rowWidth - label.getWidth() - 50;
    genre.underline = true;
    genre.setText (nameOrMultiple (product->genres, "Multiple genres"));
    genre.setTopLeftPosition (label.getWidth() + 50, 20);
    genre.setHelpText ("Sample Pack Genre",
                       "Genre for this sample pack. Click to see other packs in this genre on " + host + ".");
    genre.setTooltip (TRANS ("Sample pack genre"));

    for (auto* t : { &title, &label, &genre })
    {
        setActionsAndInit (*t, actions);
        t->addMouseListener (this, false);
        addAndMakeVisible (*t);
    }

    // A rebuilt list makes new rows, so the selection is read back from the layout state and the
    // chosen pack opens again. The row has no parent yet, so expand cannot lay out the list;
    // rebuild does that once all rows are in.
    if (actions != nullptr)
        selected = product->id == actions->getModel().getLayoutState()->selectedProductId.get();
    title.selected = label.selected = genre.selected = expander.expanded = selected;
    if (selected)
        expand();
}

ProductView::~ProductView()
{
    expander.removeMouseListener (this);
    for (auto* t : { &title, &label, &genre })
        t->removeMouseListener (this);
}

ProductListView* ProductView::getList() const
{
    return dynamic_cast<ProductListView*> (getParentComponent());
}

void ProductView::layoutList()
{
    if (auto* list = getList())
        list->layoutRows();
}

void ProductView::mouseUp (const juce::MouseEvent& e)
{
    // On a mouse-up JUCE's modifiers still include the button being released, so this lets through
    // left clicks only.
    if (! e.mods.isLeftButtonDown())
        return;

    if (e.eventComponent == &title)
    {
        selectPack();
    }
    else if (e.eventComponent == &expander)
    {
        // Closing by the arrow drops the tree but keeps the pack chosen: selected and the layout's
        // product id stay as they are. The next click on the arrow goes through selectPack.
        if (expander.expanded)
        {
            expander.expanded = false;
            collapse();
            repaint();
        }
        else
        {
            selectPack();
        }
    }
    else if (e.eventComponent == &label || e.eventComponent == &genre)
    {
        // The menu's loop lets other messages in: the list may rebuild its rows meanwhile.
        const juce::Component::SafePointer<ProductView> self (this);
        const bool vendors = e.eventComponent == &label;
        openLink (vendors ? product->vendors : product->genres);
        if (self != nullptr)
            (vendors ? label : genre).repaint();
    }
}

void ProductView::openLink (const std::vector<ProductLink>& links)
{
    if (links.size() == 1)
    {
        WebPageOpener::open (links.front().url);
        return;
    }
    juce::PopupMenu menu;
    for (size_t i = 0; i < links.size(); ++i)
        menu.addItem (firstItemId + (int) i, links[i].name);
    // The links belong to the row's product, which may go while the menu is open.
    const auto kept = links;
    // Ids start at 1000, so id 1002 gives index 2, while a dismissed menu gives -1000 and fails
    // the range check. With no links the menu is not shown and nothing opens.
    const auto chosen = kept.empty() ? 0 : showMenu (menu) - firstItemId;
    if (chosen >= 0 && chosen < (int) kept.size())
        WebPageOpener::open (kept[(size_t) chosen].url);
}

void ProductView::selectPack()
{
    // collapseAll changes the layout's product id, which can lead to a rebuild that deletes this
    // row. It also deselects this row, so the flags below must be set after it.
    juce::Component::SafePointer<ProductView> safe (this);
    if (auto* list = getList())
        list->collapseAll();
    if (safe == nullptr)
        return;
    selected = expander.expanded = true;
    title.selected = label.selected = genre.selected = true;
    expand();
    if (actions != nullptr)
        StoreViewCommands::showProductInfo (*actions, product->id);
}

void ProductView::deselect()
{
    selected = expander.expanded = false;
    title.selected = label.selected = genre.selected = false;
    collapse();
    repaint();
}

void ProductView::expand()
{
    // A pack without a source in the library has no folders to show: the row keeps its height,
    // though selectPack has already marked it as chosen.
    auto source = library->findSourceByProductId (product->id);
    auto* tree = actions != nullptr ? actions->getModel().getLibraryTreeState() : nullptr;
    if (source == nullptr || tree == nullptr)
        return;

    auto folder = tree->getFolderForSource (source);
    folder.getState().setProperty (FolderState::Ids::folderOpen, true, folder.getUndoManager());
    // Children are loaded only when the folder has none, so reopening a pack reuses those already
    // there.
    if (folder.getChildren().empty())
        tree->loadChildren (folder);

    if (folderTree != nullptr)
        removeChildComponent (folderTree.get());
    folderTree = std::make_unique<FolderView> (actions, folder, false);
    folderTree->setTopLeftPosition (10, 40);
    addAndMakeVisible (*folderTree);
    // The tree starts at 40 and the row adds 50 to its height: a tree 120 high makes a row of 170.
    // folderTree is set by now, so resized finds the height already right.
    setSize (rowWidth, folderTree->getHeight() + rowHeight);
    layoutList();
}

void ProductView::collapse()
{
    // The tree must go before the height is reset; otherwise resized would find it and grow the
    // row back.
    if (folderTree != nullptr)
    {
        removeChildComponent (folderTree.get());
        folderTree.reset();
    }
    // Collapsing a whole list lays it out once, not once per row.
    if (getHeight() == rowHeight)
        return;
    setSize (rowWidth, rowHeight);
    layoutList();
}

void ProductView::resized()
{
    // Setting the size calls resized again, but the heights then agree and the recursion ends
    // there.
    if (folderTree != nullptr && getHeight() != folderTree->getHeight() + rowHeight)
    {
        setSize (rowWidth, folderTree->getHeight() + rowHeight);
        layoutList();
    }
}

void ProductView::childBoundsChanged (juce::Component* child)
{
    // The tree grows and shrinks as its folders open and close.
    if (child != nullptr && child == folderTree.get())
        resized();
}

void ProductView::paint (juce::Graphics& g)
{
    if (selected)
    {
        g.setColour (juce::Colour (Palette::accent));
        g.fillEllipse (10.0f, 4.0f, 10.0f, 10.0f);
    }
    // Halfway across the gap between the two texts: a label 80 wide ends at 120, the line stands
    // at 125 and the genre starts at 130.
    const auto x = (float) (label.getWidth() + 45);
    g.setColour (juce::Colour (selected ? Palette::white : Palette::grey99));
    g.drawLine (x, 20.0f, x, 35.0f, 1.5f);
}

} // namespace vexa
