// The account page with 5,000 purchased packs as 84-pixel covers: one scroll
// step of its list (the view moved and the newly visible covers drawn), with
// the covers decoded and with none decoded yet; and one cover's decode, which
// runs on the cover loader's threads, never on the message thread; and the
// list's rebuild when a pack is chosen. Target: 16 ms a step.

#include "controller/AppActions.h"
#include "online/StoreAccount.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "support/TestHelpers.h"
#include "ui/online/AccountPanelView.h"
#include "ui/online/CoverCache.h"
#include "ui/online/CoverLoader.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace vexa;

constexpr int numPacks = 5000;
constexpr int stepPixels = 94;

juce::String titleOf (int i)
{
    return "Bench Pack " + juce::String (i);
}

// A 600-pixel cover like the store's, written once per title into the cache.
void writeCovers()
{
    static bool written = false;
    if (written)
        return;
    juce::Image image (juce::Image::RGB, 600, 600, true);
    juce::Graphics (image).setGradientFill (juce::ColourGradient (juce::Colours::orange, 0, 0, juce::Colours::navy, 600, 600, false));
    juce::Graphics (image).fillAll();
    juce::MemoryOutputStream jpeg;
    juce::JPEGImageFormat().writeImageToStream (image, jpeg);
    for (int i = 0; i < numPacks; ++i)
        CoverCache::coverFile (titleOf (i)).replaceWithData (jpeg.getData(), jpeg.getDataSize());
    written = true;
}

struct AccountPage
{
    juce::SharedResourcePointer<StoreAccount> store;
    juce::SharedResourcePointer<CoverLoader> covers;
    AppActions actions { nullptr };
    AccountPanelView panel;

    AccountPage()
    {
        writeCovers();
        std::vector<std::shared_ptr<Product>> products;
        for (int i = 0; i < numPacks; ++i)
        {
            auto product = std::make_shared<Product>();
            product->id = 1 + i;
            product->title = titleOf (i);
            product->vendors = { { "Label", "https://shop.example/l" } };
            product->genres = { { "House", "https://shop.example/g" } };
            products.push_back (product);
        }
        auto& account = store->getAccount();
        account.setProducts (products);
        account.setLogin ("token", 3600);
        actions.getModel().getLayoutState()->showCoverView = true;
        panel.setSize (303, 600);
        ActionComponent::setActionsAndInit (panel, &actions);
        test::flushMessages();
    }

    ~AccountPage()
    {
        store->getAccount().clearLogin();
        test::flushMessages();
    }

    // One step down the list, wrapping at the end, drawn as the screen would.
    void step (int& y)
    {
        auto& viewport = panel.getViewport();
        y = y + stepPixels > panel.getProductList().getHeight() - viewport.getHeight() ? 0 : y + stepPixels;
        viewport.setViewPosition (0, y);
        benchmark::DoNotOptimize (viewport.createComponentSnapshot (viewport.getLocalBounds()));
    }
};

void accountPageScrollDecoded (benchmark::State& state)
{
    AccountPage page;
    // Every cover decoded once, so each step only draws.
    int y = 0;
    for (int i = 0; i < numPacks / 3 + 1; ++i)
        page.step (y);
    page.covers->waitUntilIdle (120000);
    test::flushMessages();

    for (auto _ : state)
        page.step (y);
}
BENCHMARK (accountPageScrollDecoded)->Unit (benchmark::kMillisecond);

void accountPageScrollCold (benchmark::State& state)
{
    AccountPage page;
    page.covers->clearMemoryCache();
    int y = 0;
    // Covers not yet decoded: the step only asks the loader for them.
    for (auto _ : state)
        page.step (y);
    page.covers->waitUntilIdle (120000);
    test::flushMessages();
}
BENCHMARK (accountPageScrollCold)->Unit (benchmark::kMillisecond);

// Choosing a pack rebuilds the list: 5,000 cover views made and laid out.
void accountPageRebuild (benchmark::State& state)
{
    AccountPage page;
    for (auto _ : state)
        page.panel.getProductList().rebuild();
    test::flushMessages();
}
BENCHMARK (accountPageRebuild)->Unit (benchmark::kMillisecond);

void coverDecodeOnLoaderThread (benchmark::State& state)
{
    writeCovers();
    const auto file = CoverCache::coverFile (titleOf (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (CoverCache::loadCover (file, 84));
}
BENCHMARK (coverDecodeOnLoaderThread)->Unit (benchmark::kMillisecond);

} // namespace
