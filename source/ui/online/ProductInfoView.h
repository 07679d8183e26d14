#pragma once

#include "controller/StoreServices.h"
#include "online/StoreAccount.h"
#include "state/LibraryState.h"
#include "ui/kit/Palette.h"
#include "ui/kit/XButton.h"
#include "ui/online/CoverLoader.h"
#include "ui/online/DownloadButton.h"
#include "ui/online/HoverTitle.h"
#include "ui/online/ProductInfoGenre.h"
#include "ui/kit/BusyOverlay.h"

#include <memory>
#include <vector>

namespace vexa
{

class FileSource;
class LayoutState;

// The strip across the top of the browser that shows the chosen pack: its
// cover, title, label and genres with their shop links, the two download
// links (all samples, the whole pack) with their busy signs, and a close
// button. Follows the layout's selectedProductId and the download
// scheduler's task status. Message thread; the cover arrives through a
// posted call.
class ProductInfoView : public ActionComponent,
                        public juce::ChangeListener,
                        public juce::SettableTooltipClient
{
public:
    ProductInfoView();
    ~ProductInfoView() override;

    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The cover arrived (invalid when there is none to draw).
    void coverLoaded (const juce::Image& image);
    // The download links' right-click menu choice (0: dismissed).
    void folderMenuChosen (int itemId);
    // The label's links' popup, synchronous; answers the chosen id (0
    // dismissed). Tests replace it.
    std::function<int (juce::PopupMenu&)> showMenu;

    static constexpr juce::uint32 background = Palette::grey21;
    static constexpr int chooseFolderItem = 1000, firstVendorItem = 1000;

    // Read by tests and the screenshots.
    juce::int64 getProductId() const noexcept { return productId; }
    const juce::String& getTitle() const noexcept { return title; }
    const juce::Image& getCover() const noexcept { return cover; }
    BusyOverlay& getPanelOverlay() noexcept { return panelOverlay; }
    BusyOverlay& getCoverOverlay() noexcept { return coverOverlay; }
    DownloadButton& getAllSamplesButton() noexcept { return allSamplesButton; }
    DownloadButton& getZipButton() noexcept { return zipButton; }
    XButton& getCloseButton() noexcept { return closeButton; }
    HoverTitle& getLabelTitle() noexcept { return labelTitle; }
    const std::vector<std::unique_ptr<ProductInfoGenre>>& getGenreTitles() const noexcept { return genreTitles; }

private:
    void showProduct (juce::int64 id);
    void updateAllSamplesButton();
    void listenToSource (std::shared_ptr<FileSource> source);
    std::shared_ptr<Product> findProduct (juce::int64 id) const;

    juce::int64 productId = -1;
    BusyOverlay panelOverlay;
    BusyOverlay coverOverlay;
    DownloadButton allSamplesButton { "Download all samples" };
    DownloadButton zipButton { "Download full pack" };
    XButton closeButton;
    juce::String title;
    juce::Image cover;
    HoverTitle labelTitle;
    std::vector<std::unique_ptr<ProductInfoGenre>> genreTitles;
    CoverLoader::Request coverRequest;
    LayoutState* layout = nullptr;
    juce::SharedResourcePointer<StoreServices> store;
    juce::SharedResourcePointer<LibraryState> library;
    juce::SharedResourcePointer<CoverLoader> loader;
    std::weak_ptr<FileSource> shownSource;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProductInfoView)
};

} // namespace vexa
