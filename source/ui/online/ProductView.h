#pragma once

#include "state/LibraryState.h"
#include "state/Product.h"
#include "ui/online/Expander.h"
#include "ui/online/HoverTitle.h"
#include "ui/kit/FolderView.h"

#include <functional>
#include <memory>

namespace vexa
{

class ProductListView;

// One pack of the account page's list: the arrow, the title, the label
// (vendor) and the genre, and while expanded the folder tree of the pack's
// library. Clicking the title or the collapsed arrow chooses the pack; the
// label and the genre open their shop pages. Message thread.
class ProductView : public ActionComponent
{
public:
    using ProductPtr = std::shared_ptr<Product>;

    ProductView (AppActions* controller, ProductPtr product);
    ~ProductView() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

    void selectPack();
    void expand();
    void collapse();
    void deselect();

    // Opens a link of the label or genre: the only one at once, else the one
    // chosen from a menu of their names.
    void openLink (const std::vector<ProductLink>& links);
    // The links' popup, synchronous; answers the chosen id (0 dismissed).
    // Tests replace it.
    std::function<int (juce::PopupMenu&)> showMenu;

    static constexpr int rowWidth = 285, rowHeight = 50, firstItemId = 1000;

    // Read by tests and the screenshots.
    bool isSelected() const noexcept { return selected; }
    Expander& getExpander() noexcept { return expander; }
    HoverTitle& getTitle() noexcept { return title; }
    HoverTitle& getLabel() noexcept { return label; }
    HoverTitle& getGenre() noexcept { return genre; }
    FolderView* getFolderTree() const noexcept { return folderTree.get(); }
    const Product& getProduct() const noexcept { return *product; }

private:
    ProductListView* getList() const;
    void layoutList();

    bool selected = false;
    Expander expander;
    HoverTitle title, label, genre;
    ProductPtr product;
    std::unique_ptr<FolderView> folderTree;
    juce::SharedResourcePointer<LibraryState> library;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProductView)
};

} // namespace vexa
