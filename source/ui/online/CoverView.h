#pragma once

#include "state/Product.h"
#include "ui/online/CoverLoader.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/BusyOverlay.h"

#include <memory>

namespace vexa
{

// One pack of the account page's cover grid: its cover image (fetched and
// decoded off the message thread the first time it shows), outlined white
// while chosen. A click chooses the pack, a double click switches the page
// to the list. Message thread.
class CoverView : public ActionComponent,
                  public juce::SettableTooltipClient
{
public:
    using ProductPtr = std::shared_ptr<Product>;

    CoverView (AppActions* controller, ProductPtr product, int coverSize);
    ~CoverView() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The cover arrived (invalid when there is none to draw).
    void coverLoaded (const juce::Image& image);

    // Read by tests and the screenshots.
    const juce::Image& getCover() const noexcept { return cover; }
    bool isLoading() const noexcept { return loading; }
    bool hasAsked() const noexcept { return requested; }
    BusyOverlay& getBusyOverlay() noexcept { return busyOverlay; }
    const Product& getProduct() const noexcept { return *product; }

private:
    void requestCover();

    ProductPtr product;
    int coverSize = 0;
    juce::Image cover;
    BusyOverlay busyOverlay;
    CoverLoader::Request request;
    bool requested = false, loading = false;
    juce::SharedResourcePointer<CoverLoader> loader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoverView)
};

} // namespace vexa
