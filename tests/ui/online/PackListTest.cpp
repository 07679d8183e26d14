/*
 * Checks the account page's pack list in list and cover form, together with the cover cache, the
 * sort chooser and the filtering of the sample table by pack. Tests put together product replies
 * from JSON fragments, log in through showPacks and read the rows that the panel built. Switching
 * modes, sorting or choosing a pack builds the rows anew, so row pointers have to be fetched again
 * with rowsOf after such a step. A cover asks for its image when it is first drawn, so
 * waitForCovers draws the covers before it waits for views and cache.
 */
#include "StoreViewsFixture.h"

#include "state/LocationFilterState.h"
#include "state/SampleListModel.h"
#include "ui/online/CoverView.h"
#include "ui/online/NoProducts.h"
#include "ui/online/ProductView.h"
#include "ui/online/YourPacks.h"
#include "ui/support/Ink.h"
#include "ui/support/MouseEvents.h"

namespace vexa
{

namespace
{
    using Fault = test::StoreTestServer::Fault;

    struct PackListTest : test::StoreViewsFixture
    {
        // Logs in with these packs and shows them on the account page.
        AccountPanelView& showPacks (const std::vector<std::string>& products, bool coverMode = false)
        {
            // Mode and reply are both set before the login, so the first list to arrive is already
            // built in the wanted mode and from these products.
            layout().showCoverView = coverMode;
            server.setReply (StoreAccount::productsPath, productsReply (products));
            loginDirectly();
            auto& panel = openAccountTab().getAccountPanel();
            // Both conditions are needed: the overlay may be hidden before the fetch has begun,
            // and only rows show that a list came. An account without packs passes too, since it
            // gets one row saying so.
            EXPECT_TRUE (test::runMessageLoopUntil ([&panel]
                                                    { return ! panel.getBusyOverlay().isVisible() && ! panel.getProductList().getRows().empty(); },
                                                    20000));
            answerQuestions();
            test::flushMessages();
            return panel;
        }

        // Picks the rows of one type in list order, which leaves out the heading. The pointers
        // stay owned by the product list and are good only until its next rebuild.
        template <typename Row>
        std::vector<Row*> rowsOf (AccountPanelView& panel)
        {
            std::vector<Row*> found;
            for (auto& row : panel.getProductList().getRows())
                if (auto* r = dynamic_cast<Row*> (row.get()))
                    found.push_back (r);
            return found;
        }

        // Gives ids from 501 and titles from "Pack 00001", so the second pack is id 502, "Pack
        // 00002". All packs share one cover path; an empty path leaves them without a cover
        // address.
        std::vector<std::string> packs (int count, const std::string& coverPath = {})
        {
            std::vector<std::string> list;
            for (int i = 1; i <= count; ++i)
            {
                // Padding keeps the order by name equal to the order by number; without it "Pack
                // 10" would sort before "Pack 2".
                const auto number = juce::String (i).paddedLeft ('0', 5).toStdString();
                list.push_back (product (500 + i, "Pack " + number, R"([{"name": "Label A", "url": "https://shop.example/a"}])",
                                         R"([{"name": "House", "url": "https://shop.example/house"}])",
                                         coverPath.empty() ? std::string() : server.baseUrl().toStdString() + coverPath));
            }
            return list;
        }

        void waitForCovers (AccountPanelView& panel)
        {
            // Each cover asks for its image when it is first drawn.
            for (auto* cover : rowsOf<CoverView> (panel))
                cover->createComponentSnapshot (cover->getLocalBounds());
            // hasAsked is checked as well as isLoading, because a cover that has not asked yet is
            // not loading either and would pass for finished.
            EXPECT_TRUE (test::runMessageLoopUntil ([this, &panel]
                                                    {
                                                        for (auto* cover : rowsOf<CoverView> (panel))
                                                            if (! cover->hasAsked() || cover->isLoading())
                                                                return false;
                                                        return true; },
                                                    20000));
            // The views being done does not show that the cache is, so it is waited for
            // separately; the flush then delivers what is still queued.
            covers->waitUntilIdle (20000);
            test::flushMessages();
        }
    };
} // namespace

TEST_F (PackListTest, ListAndCoverModesLayOutThePacksBySizeClass)
{
    auto& panel = showPacks (packs (6));
    auto& list = panel.getProductList();
    ASSERT_EQ (list.getRows().size(), 7u);
    EXPECT_NE (dynamic_cast<YourPacks*> (list.getRows().front().get()), nullptr);
    const auto rows = rowsOf<ProductView> (panel);
    ASSERT_EQ (rows.size(), 6u);
    // The heading takes 20 and each row 50, so the second pack starts at 20 + 50 = 70.
    EXPECT_EQ (rows[1]->getBounds(), juce::Rectangle<int> (0, 70, 285, 50));
    EXPECT_EQ (rows[0]->getTitle().getText(), "Pack 00001");
    EXPECT_EQ (rows[0]->getLabel().getText(), "Label A");

    panel.getCoverViewButton().triggerClick();
    test::flushMessages();
    EXPECT_TRUE (layout().showCoverView.get());
    EXPECT_TRUE (panel.getCoverViewButton().getToggleState());
    EXPECT_FALSE (panel.getListViewButton().getToggleState());
    const auto covers6 = rowsOf<CoverView> (panel);
    ASSERT_EQ (covers6.size(), 6u);
    // Six packs give a cover size of 131, and the view is 4 larger: 135. With a gap of 6 the next
    // one starts 141 further on, at 6 + 141 = 147 across and 20 + 141 = 161 down, which puts two
    // on a line.
    const juce::Rectangle<int> expected[] = { { 6, 20, 135, 135 }, { 147, 20, 135, 135 }, { 6, 161, 135, 135 } };
    for (size_t i = 0; i < std::size (expected); ++i)
        EXPECT_EQ (covers6[i]->getBounds(), expected[i]);

    // A double click on a cover goes back to the list.
    const auto now = juce::Time::getCurrentTime();
    // The handler is called directly with a made-up event whose click count is 2, so the test does
    // not depend on the timing of two clicks.
    covers6[0]->mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier,
                                                    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, covers6[0], covers6[0], now, {}, now, 2, false));
    test::flushMessages();
    EXPECT_FALSE (layout().showCoverView.get());
    EXPECT_EQ (rowsOf<ProductView> (panel).size(), 6u);
}

TEST (PackListSizes, TheCoverSizeFollowsTheNumberOfPacks)
{
    // The pairs 5 and 6, and 12 and 13, sit on either side of the two steps; 0 and 5000 check the
    // ends.
    const std::pair<size_t, int> cases[] = { { 0, 272 }, { 5, 272 }, { 6, 131 }, { 12, 131 }, { 13, 84 }, { 5000, 84 } };
    for (const auto& [count, size] : cases)
        EXPECT_EQ (ProductListView::coverSizeFor (count), size) << count;
}

TEST_F (PackListTest, AnAccountWithoutPacksSaysSo)
{
    // The wait in showPacks ends here only because the empty account still gets one row.
    auto& panel = showPacks ({});
    ASSERT_EQ (panel.getProductList().getRows().size(), 1u);
    EXPECT_NE (dynamic_cast<NoProducts*> (panel.getProductList().getRows().front().get()), nullptr);
}

TEST_F (PackListTest, CoversAreCachedOnlyWhenTheyAreWholeDrawableImages)
{
    auto huge = jpeg (40, 30);
    // The frame header announces 20000 x 20000.
    for (size_t i = 0; i + 8 < huge.size(); ++i)
        if ((unsigned char) huge[i] == 0xff && (unsigned char) huge[i + 1] == 0xc0)
        {
            // After the two marker bytes come two bytes of length and one of precision, then
            // height at i + 5 and width at i + 7, high byte first: 0x4e20 is 20000. The loop's
            // bound of i + 8 keeps these writes inside the data.
            huge[i + 5] = huge[i + 7] = (char) 0x4e;
            huge[i + 6] = huge[i + 8] = (char) 0x20;
            break;
        }
    const auto whole = jpeg (300, 300);
    // Each name serves as the path on the server, the pack's title and, through the title, the
    // cache file. This is what lets the checks below find the case from a cover.
    const struct
    {
        const char* name;
        std::string body;
        bool kept;
    } cases[] = {
        { "whole", whole, true },
        { "html", "<html><body>Not found</body></html>", false },
        { "truncated", whole.substr (0, whole.size() / 2), false },
        { "huge", huge, false },
        { "empty", "", false },
    };

    std::vector<std::string> list;
    int id = 600;
    for (const auto& c : cases)
    {
        server.setReply (std::string ("/covers/") + c.name, c.body);
        list.push_back (product (id++, c.name, R"([{"name": "L", "url": "https://l.example"}])", R"([{"name": "G", "url": "https://g.example"}])",
                                 server.baseUrl().toStdString() + "/covers/" + c.name));
    }
    // A second pack of the same title shares the first one's file.
    list.push_back (product (id++, "whole", R"([{"name": "L", "url": "https://l.example"}])", R"([{"name": "G", "url": "https://g.example"}])",
                             server.baseUrl().toStdString() + "/covers/whole"));
    // Starts in cover mode, since only CoverView rows ask for images.
    auto& panel = showPacks (list, true);
    waitForCovers (panel);

    for (auto* cover : rowsOf<CoverView> (panel))
    {
        // Every title on the list comes from the table, so the search always finds an entry; the
        // two packs called "whole" both lead to the first.
        const auto& c = *std::find_if (std::begin (cases), std::end (cases), [cover] (auto& k)
                                       { return cover->getProduct().title == k.name; });
        SCOPED_TRACE (c.name);
        EXPECT_EQ (CoverCache::coverFile (c.name).existsAsFile(), c.kept);
        EXPECT_EQ (cover->getCover().isValid(), c.kept);
        EXPECT_FALSE (cover->getBusyOverlay().isVisible());
    }
    // Refused downloads must not leave partial files behind either.
    const auto parts = CoverCache::getCoverThumbsFolder().findChildFiles (juce::File::findFiles, false, "*.part");
    EXPECT_TRUE (parts.isEmpty());

    // Rebuilt from memory, and after that from the disk: no second fetch.
    const auto fetched = server.requestsTo ("/covers/whole").size();
    EXPECT_GE (fetched, 1u);
    panel.getProductList().rebuild();
    // By name the order is empty, html, huge, truncated, whole, whole, so the good covers stand at
    // one end whichever way the list is sorted. Nothing is waited for, so the image has to come
    // from memory.
    EXPECT_TRUE (rowsOf<CoverView> (panel).front()->getCover().isValid() || rowsOf<CoverView> (panel).back()->getCover().isValid());
    // With memory empty, the covers can be filled without a new request only from the files on
    // disk.
    covers->clearMemoryCache();
    panel.getProductList().rebuild();
    waitForCovers (panel);
    EXPECT_EQ (server.requestsTo ("/covers/whole").size(), fetched);
    // The file name depends on the title alone, which is why packs of the same title share a file.
    EXPECT_EQ (CoverCache::coverFileName ("whole"), juce::String::toHexString ((int) juce::String ("whole").hashCode()) + ".jpg");
}

TEST_F (PackListTest, ACoverViewGoneDuringItsDownloadHearsNothingAndLeavesNothing)
{
    server.setReply ("/covers/slow", jpeg (50, 50), Fault::stall);
    // Atomic, so that the count would hold even if a delivery came from another thread.
    std::atomic<int> delivered { 0 };
    {
        // The request lives only in this block, and leaving it stands for a view that goes away.
        // Waiting for the server first makes sure that the transfer has begun by then.
        auto request = covers->load ("slow", server.baseUrl() + "/covers/slow", 84, [&delivered] (const juce::Image&)
                                     { ++delivered; });
        ASSERT_TRUE (server.waitForRequests ("/covers/slow", 1));
    }
    // The asker went; the transfer ends on its thread and posts nothing to it.
    server.releaseStalls();
    // The zero below means something only after the transfer has ended and the queue is empty;
    // checked earlier, a late delivery would go unnoticed.
    ASSERT_TRUE (covers->waitUntilIdle (20000));
    test::flushMessages();
    EXPECT_EQ (delivered.load(), 0);
}

TEST_F (PackListTest, ThePackOrderChooserSortsByNameLabelOrGenre)
{
    // The data gives a different order for each key: Alpha, Bravo, Charlie by name, Ant, Mid, Zed
    // by label and Acid, Dub, Trap by genre. Charlie has two labels and sorts by Ant, not by Zoo
    // or by the text shown for several.
    auto& panel = showPacks ({ product (1, "Bravo", R"([{"name": "Zed", "url": "https://z.example"}])", R"([{"name": "Acid", "url": "https://a.example"}])"),
                               product (2, "Alpha", R"([{"name": "Mid", "url": "https://m.example"}])", R"([{"name": "Trap", "url": "https://t.example"}])"),
                               product (3, "Charlie", R"([{"name": "Ant", "url": "https://n.example"}, {"name": "Zoo", "url": "https://o.example"}])",
                                        R"([{"name": "Dub", "url": "https://d.example"}])") });
    // Fetches the rows at each call, because sorting replaces them.
    const auto titles = [&]
    {
        juce::StringArray names;
        for (auto* row : rowsOf<ProductView> (panel))
            names.add (row->getTitle().getText());
        return names.joinIntoString (",");
    };
    auto& choice = panel.getPackOrderChoice();
    EXPECT_EQ (titles(), "Alpha,Bravo,Charlie");
    EXPECT_EQ (choice.getText(), "Name (ASC)");

    // Item 0 is what a JUCE menu returns when it is dismissed, so that case must leave the genre
    // order of the one before it unchanged.
    const struct
    {
        int item;
        const char* order;
        const char* text;
    } cases[] = {
        { PackOrderChoice::labelItemId, "Charlie,Alpha,Bravo", "Label (ASC)" },
        { PackOrderChoice::genreItemId, "Bravo,Charlie,Alpha", "Genre (ASC)" },
        { 0, "Bravo,Charlie,Alpha", "Genre (ASC)" },
        { PackOrderChoice::nameItemId, "Alpha,Bravo,Charlie", "Name (ASC)" },
    };
    for (const auto& c : cases)
    {
        // Stands in for the popup and returns the item at once, so no menu has to be opened and
        // clicked.
        choice.showMenu = [&c] (juce::PopupMenu&)
        { return c.item; };
        // Three pixels from the right edge is in the chevron's zone, which opens the menu. The
        // click at x = 2 further down hits the text instead and reverses the direction.
        test::releaseMouse (choice, { choice.getWidth() - 3, 5 });
        test::flushMessages();
        EXPECT_EQ (titles(), c.order);
        EXPECT_EQ (choice.getText(), c.text);
    }
    test::releaseMouse (choice, { 2, 5 });
    test::flushMessages();
    EXPECT_EQ (titles(), "Charlie,Bravo,Alpha");
    EXPECT_EQ (choice.getText(), "Name (DESC)");
    EXPECT_EQ (rowsOf<ProductView> (panel).front()->getLabel().getText(), "Multiple vendors");

    // The chevron sits in its own zone, apart from the text: nothing is drawn
    // in the columns between them.
    const auto textEnd = 6 + (int) std::ceil (choice.font.getStringWidthFloat (choice.getText()));
    const auto image = test::snapshotOf (choice);
    int inkBetween = 0;
    // Looks at the two columns textEnd + 1 and textEnd + 2. The alpha limit of 64 lets faint edge
    // pixels of the text pass.
    for (int x = textEnd + 1; x < textEnd + 3 && x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            inkBetween += image.getPixelAt (x, y).getAlpha() > 64 ? 1 : 0;
    EXPECT_EQ (inkBetween, 0) << "the chevron runs into the text";
    EXPECT_GT (test::inkOf (image.getClippedImage ({ textEnd + 4, 0, image.getWidth() - textEnd - 4, image.getHeight() })).size(), 0u)
        << "the chevron is drawn";
}

TEST_F (PackListTest, ChoosingAPackFiltersTheTableAndShowsItsStrip)
{
    auto& panel = showPacks (packs (3));
    auto pack = library->getSource (test::GeneratedLibrary::packSourceId);
    ASSERT_NE (pack, nullptr);
    // Ties the library's pack source to the second product, so that choosing that product has
    // files to show.
    pack->setProductId (502);
    const auto before = actions().getSampleList().getTotalSize();

    auto* row = rowsOf<ProductView> (panel)[1];
    ASSERT_EQ (row->getProduct().id, 502);
    test::releaseMouseOver (*row, row->getTitle(), { 2, 2 });
    test::flushMessages();

    EXPECT_EQ (layout().selectedProductId.get(), 502);
    EXPECT_TRUE (layout().showProductInfo.get());
    auto* filter = actions().getModel().getLocationFilterState();
    EXPECT_TRUE (filter->isPackFilterActive());
    EXPECT_EQ (filter->getSelectedPackSourceId(), test::GeneratedLibrary::packSourceId);
    EXPECT_EQ (actions().getSampleList().getTotalSize(), pack->getFileCount());
    // Shows that the filter removed something; equal counts alone would also pass if the pack were
    // the whole library.
    EXPECT_LT (actions().getSampleList().getTotalSize(), before);

    // The list was rebuilt: the chosen pack's new row is selected and expanded.
    auto* chosen = rowsOf<ProductView> (panel)[1];
    EXPECT_TRUE (chosen->isSelected());
    ASSERT_NE (chosen->getFolderTree(), nullptr);
    // An expanded row grows by exactly the height of its folder tree.
    EXPECT_EQ (chosen->getHeight(), chosen->getFolderTree()->getHeight() + ProductView::rowHeight);
    EXPECT_FALSE (rowsOf<ProductView> (panel)[0]->isSelected());

    auto* strip = find<ProductInfoView> (*editor);
    ASSERT_NE (strip, nullptr);
    EXPECT_TRUE (strip->isVisible());
    EXPECT_EQ (strip->getProductId(), 502);
    EXPECT_EQ (strip->getTitle(), "Pack 00002");
    EXPECT_FALSE (strip->getPanelOverlay().isVisible());

    // Clicking the arrow of the expanded row collapses only it.
    test::releaseMouseOver (*chosen, chosen->getExpander(), { 2, 2 });
    EXPECT_EQ (chosen->getFolderTree(), nullptr);
    EXPECT_EQ (layout().selectedProductId.get(), 502);
}

TEST_F (PackListTest, LabelAndGenreLinksOpenOnlyWebAddresses)
{
    // The delimiter x is needed because the script address contains )" itself, which would end a
    // plain raw string early.
    auto& panel = showPacks ({ product (1, "Links", R"x([{"name": "Bad", "url": "javascript:alert(1)"}, {"name": "Good", "url": "https://shop.example/good"}])x",
                                        R"([{"name": "Local", "url": "file:///etc/passwd"}])") });
    auto* row = rowsOf<ProductView> (panel).front();
    EXPECT_EQ (row->getGenre().getText(), "Local");

    test::releaseMouseOver (*row, row->getGenre(), { 1, 1 });
    // A pack with two labels offers them in a menu: 1000 stands for the first, 1001 for the second
    // and 0 for a dismissed menu. Together with the genre click that makes four clicks, of which
    // only 1001 leads to a web address.
    for (int item : { 1000, 1001, 0 })
    {
        row->showMenu = [item] (juce::PopupMenu&)
        { return item; };
        test::releaseMouseOver (*row, row->getLabel(), { 1, 1 });
    }
    ASSERT_EQ (opened.size(), 1);
    EXPECT_TRUE (opened[0].startsWith ("https://shop.example/good"));
}

TEST_F (PackListTest, ALongTitleWithEntitiesIsDecodedAndCappedToTheRow)
{
    // 17 characters repeated 600 times make 10200, far wider than a row, so the title's width must
    // come from the row and not from the text.
    const auto title = juce::String::repeatedString ("Drums &amp; Bass ", 600).toStdString();
    auto& panel = showPacks ({ product (1, title) });
    auto* row = rowsOf<ProductView> (panel).front();
    EXPECT_TRUE (row->getTitle().getText().startsWith ("Drums & Bass"));
    EXPECT_EQ (row->getTitle().getWidth(), ProductView::rowWidth - 40);
}

TEST_F (PackListTest, FiveThousandPacksListAsSmallCovers)
{
    // No cover path is given, so the size of the list is tested without downloads.
    auto& panel = showPacks (packs (5000), true);
    auto& list = panel.getProductList();
    ASSERT_EQ (list.getRows().size(), 5001u);
    // The smallest cover size, 84, plus the same 4 that the larger covers add.
    EXPECT_EQ (list.getRows().back()->getWidth(), 88);
    // Three to a line, 94 apart, under the heading.
    EXPECT_EQ (list.getHeight(), 20 + (5000 + 2) / 3 * 94);
    EXPECT_EQ (list.getWidth(), ProductListView::scrollingWidth);
}

} // namespace vexa
