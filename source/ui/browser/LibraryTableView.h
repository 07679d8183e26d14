#pragma once

#include "ui/browser/LibraryTableHeaderLookAndFeel.h"
#include "ui/browser/LibraryTableModel.h"
#include "ui/browser/NoLibraryLoginButton.h"
#include "ui/browser/SelectAllButton.h"
#include "ui/browser/TotalSamples.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/ButtonWithLabel.h"
#include "ui/kit/DraggingProgress.h"
#include "ui/kit/Palette.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace vexa
{

class AudioLibraryItem;
class FavouritesModel;
class LayoutState;
class LibraryState;

// The sample table of the browser: the list with its header, the header's
// select-all box and result count, the messages that replace the list when
// there is nothing to show, context help per column, the hovered row and the
// drag of samples out into the host. Message thread.
class LibraryTableView : public ActionComponent,
                         public juce::DragAndDropContainer,
                         public juce::ChangeListener,
                         public juce::DragAndDropTarget
{
public:
    using ColumnWidths = std::array<int, 12>;
    using ItemPtr = std::shared_ptr<AudioLibraryItem>;

    LibraryTableView();
    ~LibraryTableView() override;

    void init() override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&) override;
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override {}
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override {}

    // Where the columns are, for the attribute filter bar.
    std::function<void (const ColumnWidths&, int scroll)> onColumnsAligned;
    // The store's download of one sample and its cancelling, for the status cells.
    std::function<void (const ItemPtr&)> onDownloadItem, onCancelDownload;
    // Hands the host the dragged file, the controller's drag by default;
    // false when there was no file to hand over yet.
    std::function<bool (bool raw, const ItemPtr&)> startExternalDrag;

    juce::TableListBox& getListBox() noexcept { return listBox; }
    LibraryTableModel* getModel() noexcept { return model.get(); }
    SelectAllButton* getSelectAllButton() noexcept { return selectAll.get(); }
    TotalSamples& getResultCount() noexcept { return resultCount; }
    juce::Label& getEmptyLibraryLabel() noexcept { return emptyLibraryLabel; }
    juce::Label& getEmptyPackLabel() noexcept { return emptyPackLabel; }
    juce::Label& getNoResultsLabel() noexcept { return noResultsLabel; }
    juce::Button& getLoginButton() noexcept { return loginButton; }
    juce::Button& getAddLibraryButton() noexcept { return addLibraryButton; }
    DraggingProgress& getDragProgress() noexcept { return dragProgress; }
    bool isDragProgressShown() const noexcept { return dragProgressShown; }
    bool isExternalDragStarted() const noexcept { return externalDragStarted; }

    ColumnWidths getColumnWidths() const;
    void layoutHeaderOverlays();
    void updateEmptyStates();
    void updateColumnVisibility();
    // The help pair for a column of the header or of the rows.
    static std::pair<juce::String, juce::String> headerHelp (int columnId, bool recentFiles);
    static std::pair<juce::String, juce::String> rowHelp (int columnId);

    static constexpr int rowHeight = 28;
    static constexpr int emptyLibraryDelayMs = 500;
    static constexpr int dragProgressOffset = 13;
    static constexpr int dragProgressTimerMs = 66;
    static constexpr juce::uint32 emptyTextColour = Palette::dimGrey;
    static constexpr juce::uint32 noResultsColour = Palette::grey99;
    static constexpr juce::uint32 noResultsBackground = Palette::darker;
    static constexpr const char* emptyLibraryText = "Add a library to\nsee your samples.";
    static constexpr const char* emptyPackText = "This pack contains\nno audio samples.";
    static const char* const noResultsText;

    class LibraryTableListBox : public juce::TableListBox
    {
    public:
        explicit LibraryTableListBox (LibraryTableView& owner);
        void tableColumnsResized (juce::TableHeaderComponent*) override;
        void listWasScrolled() override;
        // Lays the rows out on the header's columns at once, in the turn that
        // set their widths: the header's own notice comes in a later turn,
        // and the table would be drawn between, then drawn again.
        void layOutColumnsNow() { tableColumnsResized (&getHeader()); }

    private:
        LibraryTableView& view;
        // Each shown column's id and width, in order, as the rows were last laid out on them.
        std::vector<int> laidOut;
    };

private:
    void showEmptyLibraryLater();
    void showEmptyLibrary();
    void setHeaderTextColour (int paletteId);
    void prepareHeader();
    void alignFilterBar();
    void updateSelectAllTooltip();
    bool isRecentFiles() const;
    ItemPtr draggedRowItem (const SourceDetails&) const;
    void hideDragProgress();
    void startDragToHost();
    void showDragProgress();

    juce::SharedResourcePointer<LibraryState> library;
    LibraryTableListBox listBox { *this };
    std::unique_ptr<LibraryTableModel> model;
    std::unique_ptr<LibraryTableHeaderLookAndFeel> headerLookAndFeel;
    juce::SharedResourcePointer<FavouritesModel> favourites;
    LayoutState* layout = nullptr;
    NoLibraryLoginButton loginButton;
    juce::Label emptyLibraryLabel, emptyPackLabel;
    ButtonWithLabel addLibraryButton { "Add Library" };
    juce::Label noResultsLabel;
    TotalSamples resultCount;
    DraggingProgress dragProgress;
    juce::Image emptyDragImage;
    bool dragProgressShown = false;
    bool externalDragStarted = false;
    bool headerShowsRecentFiles = false;
    // Counts the empty-state decisions: a delayed one applies only while it is the last.
    int emptyStateDecision = 0;
    ItemPtr draggedItem;
    std::unique_ptr<SelectAllButton> selectAll;
    juce::ChangeBroadcaster* listenedTo[8] {};

    JUCE_DECLARE_WEAK_REFERENCEABLE (LibraryTableView)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryTableView)
};

} // namespace vexa
