/*
 * Runs StoreAccount against a scripted local server and checks how each reply turns into a result
 * code, account state and saved settings. A test sets the reply for a path, starts the request and
 * runs the message loop until the answer has been handled. Login comes before products where the
 * token matters, and the server's record of requests shows what was really sent. Secrets stay in
 * memory, so no secret service is needed.
 */
#include "StoreFixture.h"

#include "state/SettingsState.h"

namespace vexa
{

namespace
{
    using test::StoreTestServer;
    using Fault = StoreTestServer::Fault;

    class StoreAccountTest : public test::StoreFixture
    {
    protected:
        // The account has to be declared before the reference to its state, because members are
        // initialised in this order.
        StoreAccount account { std::make_unique<test::MemorySecretStore>() };
        SharedUserAccountState& state = account.getAccount();
        juce::SharedResourcePointer<SettingsState> settings;
    };

    // The extra text goes in just before the closing brace, so it must begin with a comma. The
    // title is inserted unescaped and must already be valid inside a JSON string.
    std::string product (int id, const std::string& title, const std::string& extra = {})
    {
        return "{\"id\": " + std::to_string (id) + ", \"post_title\": \"" + title + "\"" + extra + "}";
    }

    // Entries are joined as they are, which lets a test slip in something that is no product, such
    // as a bare 7. No entries give an empty array.
    std::string productsReply (const std::vector<std::string>& products)
    {
        std::string list;

        for (const auto& p : products)
            list += (list.empty() ? "" : ",") + p;

        return "{\"success\": true, \"response\": {\"products\": [" + list + "]}}";
    }
}

// Code 1 is a login, 2 an unknown user, 4 a wrong password, 8 any other refusal and 16 a reply
// that cannot be used. The codes 2 and 4 are told apart by the message text alone.
TEST_F (StoreAccountTest, LoginAnswersItsResultCodes)
{
    // Some cases lie close together. A success given as the text "true" is refused with 8, and a
    // timeout of 0, of -20 or none at all gives 8 with the expired message. An empty body, an
    // array, a server error and a body cut short or too large all give 16.
    const struct
    {
        std::string reply;
        Fault fault;
        int code;
        const char* message;
    } cases[] = {
        { loginReply ("tok", "3600"), Fault::none, 1, "" },
        { loginReply ("tok", "3600"), Fault::zeroByte, 1, "" },
        { "{\"success\": false, \"msg\": \"User with email x does not exist\"}", Fault::none, 2, "User with email x does not exist" },
        { "{\"success\": false, \"msg\": \"Incorrect password for User with email x\"}", Fault::none, 4, "Incorrect password for User with email x" },
        { "{\"success\": false, \"msg\": \"Account locked\"}", Fault::none, 8, "Account locked" },
        { "{\"success\": \"true\", \"response\": {\"loginToken\": \"tok\", \"loginTokenTimeout\": 3600}}", Fault::none, 8, "" },
        { loginReply ("tok", "0"), Fault::none, 8, StoreAccount::expiredLoginMessage },
        { loginReply ("tok", "-20"), Fault::none, 8, StoreAccount::expiredLoginMessage },
        { "{\"success\": true, \"response\": {\"loginToken\": \"tok\"}}", Fault::none, 8, StoreAccount::expiredLoginMessage },
        { "", Fault::none, 16, "" },
        { "[1, 2]", Fault::none, 16, "" },
        { "", Fault::malformedJson, 16, "" },
        { "<html>Server error</html>", Fault::status500, 16, "" },
        { loginReply ("tok", "3600"), Fault::cutShort, 16, "" },
        { loginReply ("tok", "3600"), Fault::hugeBody, 16, "" },
    };

    for (const auto& c : cases)
    {
        server.setReply (StoreAccount::loginPath, c.reply, c.fault);
        // The flag is set again for each case, so finding it off afterwards shows that this failed
        // login cleared it.
        state.setRememberMeFlag (true);
        // Clears the message of the case before, which could otherwise pass for this one's.
        state.setLastMessage ({});

        EXPECT_EQ (login (account), c.code) << c.reply << " fault " << (int) c.fault;
        // The third case follows two good logins, so its failure must also leave the account
        // logged out.
        EXPECT_EQ (state.isLoggedIn(), c.code == 1) << c.reply;
        EXPECT_EQ (state.getRememberMe(), c.code == 1) << c.reply;
        EXPECT_EQ (state.getLastMessage(), juce::String (c.message)) << c.reply;
    }
}

TEST_F (StoreAccountTest, LoginPostsTheExactBody)
{
    server.setReply (StoreAccount::loginPath, loginReply ("tok", "3600"));
    const auto email = juce::String::fromUTF8 ("j\xc3\xb6rg.\xe7\x94\xb0\xe4\xb8\xad@example.com");

    EXPECT_EQ (login (account, email, "p\"a\\ss&w=rd\n"), 1);

    const auto requests = server.requestsTo (StoreAccount::loginPath);
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    // The quote, the backslash and the newline are escaped for JSON, while & and = stay as they
    // are because the body is not form data.
    EXPECT_EQ (requests[0].body, "{\"email\":\"j\xc3\xb6rg.\xe7\x94\xb0\xe4\xb8\xad@example.com\",\"password\":\"p\\\"a\\\\ss&w=rd\\n\"}");
    EXPECT_EQ (state.getLoginToken(), "tok");
}

TEST_F (StoreAccountTest, ASecondLoginWaitsForTheFirstResult)
{
    // The stalled reply keeps the first login open, so the second request meets one that is still
    // running and is turned down. Automatic sign-in is refused for the same reason.
    server.setReply (StoreAccount::loginPath, loginReply ("tok", "3600"), Fault::stall);
    ASSERT_TRUE (account.requestLogin (StoreAccount::getLoginUrl(), "{}", [] {}));
    EXPECT_FALSE (account.requestLogin (StoreAccount::getLoginUrl(), "{}", [] {}));
    EXPECT_FALSE (account.canAutoSignIn());

    account.cancelLogin();
    // A cancelled login ends with 16, the code also used for a reply that cannot be read, and a
    // new request is accepted straight away.
    EXPECT_EQ (account.getLoginResult(), 16);
    EXPECT_TRUE (account.requestLogin (StoreAccount::getLoginUrl(), "{}", [] {}));
    // Ends the second stalled request too, so that none is left running when the test finishes.
    account.cancelLogin();
}

// The numbers differ from those of a login: here 4 is any refusal other than an unknown user, and
// 8 is a reply that cannot be read.
TEST_F (StoreAccountTest, PasswordResetAnswersItsResultCodes)
{
    const struct
    {
        std::string reply;
        Fault fault;
        int code;
    } cases[] = {
        { "{\"success\": true}", Fault::none, 1 },
        { "{\"success\": false, \"msg\": \"User with email x not found\"}", Fault::none, 2 },
        { "{\"success\": false, \"msg\": \"Try later\"}", Fault::none, 4 },
        { "", Fault::malformedJson, 8 },
        { "not json", Fault::status404, 8 },
    };

    for (const auto& c : cases)
    {
        server.setReply (StoreAccount::passwordResetPath, c.reply, c.fault);
        // Unlike a failed login, a failed password reset must leave this flag on.
        state.setRememberMeFlag (true);
        // Atomic, so the check holds whichever thread runs the callback.
        std::atomic<bool> done { false };
        ASSERT_TRUE (account.requestPasswordReset (StoreAccount::getPasswordResetUrl(),
                                                   StoreAccount::makePasswordResetBody ("a@example.com"),
                                                   [&done]
                                                   { done = true; }));
        ASSERT_TRUE (test::runMessageLoopUntil ([&done]
                                                { return done.load(); },
                                                20000));
        EXPECT_EQ (account.getPasswordResetResult(), c.code) << c.reply;
        EXPECT_TRUE (state.getRememberMe());
    }

    const auto requests = server.requestsTo (StoreAccount::passwordResetPath);
    ASSERT_FALSE (requests.empty());
    EXPECT_EQ (requests[0].body, "{\"email\":\"a@example.com\"}");
}

TEST_F (StoreAccountTest, ProductsAreReadWithTheirFallbacksInTitleOrder)
{
    server.setReply (StoreAccount::loginPath, loginReply ("the-token", "3600"));
    ASSERT_EQ (login (account), 1);

    // The entries arrive out of order and incomplete on purpose: one is full, one has a number
    // where its genres should be, one has only an id and a title, and the last is no object at
    // all.
    server.setReply (StoreAccount::productsPath, productsReply ({
                                                     product (3, "beta", ", \"genres\": [{\"name\": \"Drum &amp; Bass\", \"url\": \"https://shop/g\"}], "
                                                                         "\"vendors\": [{\"name\": \"Lab\", \"url\": \"https://shop/v\"}], "
                                                                         "\"downloadable_files\": [{\"s3_link\": \"https://s3/a.zip\"}, {\"s3_link\": \"https://s3/b.zip\"}], "
                                                                         "\"img\": \"https://shop/cover.jpg\""),
                                                     product (1, "alpha", ", \"genres\": 5, \"downloadable_files\": [{\"s3_link\": \"https://s3/c.zip\"}]"),
                                                     product (2, "Alpha &#233;"),
                                                     "7",
                                                 }));

    EXPECT_EQ (fetchProducts (account), 1);

    const auto products = state.getProducts();
    // The bare 7 is kept as a product with id 0 and no title, which sorts first. Capitals sort
    // before small letters: ignoring case, "alpha" would come before "Alpha é", but here it comes
    // after.
    ASSERT_EQ (products.size(), 4u);
    EXPECT_EQ (products[0]->title, "");
    EXPECT_EQ (products[0]->id, 0);
    EXPECT_EQ (products[1]->title, juce::String::fromUTF8 ("Alpha \xc3\xa9"));
    EXPECT_EQ (products[2]->title, "alpha");
    EXPECT_EQ (products[3]->title, "beta");

    const auto shop = server.baseUrl() + "/shop/" + ProductListReply::campaignQuery;
    EXPECT_EQ (products[2]->genres.size(), 1u);
    EXPECT_EQ (products[2]->genres[0].name, "None specified");
    EXPECT_EQ (products[2]->genres[0].url, shop);
    EXPECT_EQ (products[2]->vendors[0].name, "Not specified");
    EXPECT_EQ (products[2]->vendors[0].url, shop);
    EXPECT_FALSE (products[2]->hasMultipleArchives);

    EXPECT_EQ (products[3]->id, 3);
    EXPECT_EQ (products[3]->genres[0].name, "Drum & Bass");
    // The campaign query is added to the genre link, while the archive and cover links stay
    // exactly as the server sent them.
    EXPECT_EQ (products[3]->genres[0].url, juce::String ("https://shop/g") + ProductListReply::campaignQuery);
    EXPECT_EQ (products[3]->archiveLinks, juce::StringArray ({ "https://s3/a.zip", "https://s3/b.zip" }));
    EXPECT_TRUE (products[3]->hasMultipleArchives);
    EXPECT_EQ (products[3]->coverImageUrl, "https://shop/cover.jpg");

    const auto requests = server.requestsTo (StoreAccount::productsPath);
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    // The token from the login reply travels in a header of its own.
    EXPECT_EQ (requests[0].header ("token"), "the-token");

    // Column 1 sorts by genre, where "Drum & Bass" comes before "None specified". Column 0 sorts
    // by title, and an unknown column such as 9 still returns all four products.
    const auto byGenre = account.getSortedProducts (1, true);
    EXPECT_EQ (byGenre.front()->genres[0].name, "Drum & Bass");
    const auto descending = account.getSortedProducts (0, false);
    EXPECT_EQ (descending.front()->title, "beta");
    EXPECT_EQ (account.getSortedProducts (9, true).size(), 4u);
}

TEST_F (StoreAccountTest, ProductRepliesOfEveryKind)
{
    server.setReply (StoreAccount::loginPath, loginReply ("tok", "3600"));
    ASSERT_EQ (login (account), 1);

    // The titles count down from "Pack 5000" to "Pack 1", so the large list does not arrive in
    // title order.
    std::vector<std::string> many;
    for (int i = 0; i < 5000; ++i)
        many.push_back (product (i, "Pack " + std::to_string (5000 - i)));

    // The last column is the size of the list afterwards, starting from the one product put in
    // during the request. With code 0 that product stays. With -1 it depends on the reply: an
    // empty products array, or an object in its place, empties the list, while a reply without
    // products leaves it at 1.
    const struct
    {
        std::string reply;
        Fault fault;
        int code;
        size_t products;
    } cases[] = {
        { productsReply (many), Fault::none, 1, 5000 },
        { productsReply ({ product (1, std::string (10000, 'T')) }), Fault::none, 1, 1 },
        { "{\"success\": true}", Fault::none, -1, 1 },
        { productsReply ({}), Fault::none, -1, 0 },
        { productsReply ({ product (1, "x") }), Fault::none, 1, 1 },
        { "{\"success\": false}", Fault::none, 0, 1 },
        { "", Fault::malformedJson, 0, 1 },
        { "oops", Fault::status500, 0, 1 },
        { "", Fault::hugeChunked, 0, 1 },
        { "{\"success\": true, \"response\": {\"products\": {}}}", Fault::none, -1, 0 },
        { "[{\"success\": true}]", Fault::none, 0, 1 },
        { "{\"success\": true, \"response\": [1]}", Fault::none, -1, 1 },
    };

    for (const auto& c : cases)
    {
        server.setReply (StoreAccount::productsPath, c.reply, c.fault);
        // A known list would keep requestProducts from asking, so it is emptied before each case.
        state.clearProducts();

        // A list known while the reply travels shows whether the reply replaced it.
        ReplyArrival arrival;
        // Listening starts before the request so that the arrival cannot be missed. It ends within
        // the same round, because the listener is a local of the loop.
        account.addRequestListener (&arrival);
        account.requestProducts();
        ASSERT_TRUE (account.isRequestingProducts());
        // Set only after the request has started, since a list known earlier would have prevented
        // it.
        state.setProducts ({ std::make_shared<Product>() });
        ASSERT_TRUE (test::runMessageLoopUntil ([&arrival]
                                                { return arrival.arrived; },
                                                20000));
        account.removeRequestListener (&arrival);

        // Only the first 80 characters are printed, because the reply with 5000 products would
        // flood the output.
        EXPECT_EQ (account.parseProductsResponse(), c.code) << c.reply.substr (0, 80);
        EXPECT_FALSE (account.isRequestingProducts());
        EXPECT_EQ (state.getProducts().size(), c.products) << c.reply.substr (0, 80);
    }
}

TEST_F (StoreAccountTest, TheTokenExpiresAndAProductsRequestExtendsIt)
{
    server.setReply (StoreAccount::loginPath, loginReply ("tok", "1"));
    server.setReply (StoreAccount::productsPath, productsReply ({ product (1, "x") }));

    // Taken before the login, so this time plus the one second of the timeout is the earliest
    // expiry possible.
    const auto before = juce::Time::currentTimeMillis();
    ASSERT_EQ (login (account), 1);
    EXPECT_TRUE (state.isLoggedIn());
    EXPECT_GE (state.getTokenExpiry(), before + 1000);
    // The token runs out by time alone, with no call to the account.
    EXPECT_TRUE (test::runMessageLoopUntil ([this]
                                            { return ! state.isLoggedIn(); },
                                            test::generousWaitMs));

    const auto requestTime = juce::Time::currentTimeMillis();
    // The request works although the token has expired, and it moves the expiry forward by the
    // same one second, counted from no earlier than the request.
    EXPECT_EQ (fetchProducts (account), 1);
    EXPECT_GE (state.getTokenExpiry(), requestTime + 1000);
    // On a slow machine the new second may already be over, so being logged out is accepted once
    // the expiry has passed.
    EXPECT_TRUE (state.isLoggedIn() || juce::Time::currentTimeMillis() >= state.getTokenExpiry());

    // With products known, nothing is asked and the token stays as it is.
    const auto expiry = state.getTokenExpiry();
    account.requestProducts();
    EXPECT_FALSE (account.isRequestingProducts());
    EXPECT_EQ (state.getTokenExpiry(), expiry);
    EXPECT_EQ (server.requestsTo (StoreAccount::productsPath).size(), 1u);
}

TEST_F (StoreAccountTest, LogoutClearsTheAccountAndTheSettingsAndSearchesAgain)
{
    struct Packs : StorePacksListener
    {
        void storePacksChanged() override { ++count; }
        int count = 0;
    } packs;

    std::vector<std::pair<int, juce::var>> events;
    account.setStorePacksListener (&packs);
    // The sink keeps a reference to the local list, so events may only arrive while this test
    // runs.
    account.setUsageEventSink ([&events] (int type, const juce::var& data)
                               { events.emplace_back (type, data); });

    server.setReply (StoreAccount::loginPath, loginReply ("tok", "3600"));
    server.setReply (StoreAccount::productsPath, productsReply ({ product (1, "x") }));
    ASSERT_EQ (login (account), 1);
    state.setUsername ("user@example.com");
    state.setPassword ("pw");
    account.setRememberMe (true);
    ASSERT_EQ (fetchProducts (account), 1);
    // The fetched products count as one change. Logout empties the list and brings the second.
    EXPECT_EQ (packs.count, 1);

    account.logout();

    EXPECT_FALSE (state.isLoggedIn());
    EXPECT_TRUE (state.getProducts().empty());
    EXPECT_EQ (state.getLoginToken(), "");
    EXPECT_EQ (state.getUsername(), "");
    EXPECT_EQ (state.getPassword(), "");
    // Logout leaves the flag on in memory, although the settings file has it switched off, as the
    // "0" read below shows.
    EXPECT_TRUE (state.getRememberMe());
    EXPECT_EQ (packs.count, 2);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].first, 7);
    // The event still carries the user name, so it has to be read before logout clears it from the
    // state.
    EXPECT_EQ (events[0].second["user"].toString(), "user@example.com");

    // Read from disk, because the cleared login must also be gone for the next run.
    const auto xml = juce::parseXML (SettingsState::getSettingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("rememberMe"), "0");
    EXPECT_EQ (xml->getStringAttribute ("username"), "");
    EXPECT_EQ (xml->getStringAttribute ("password"), "");
    // The listener is a local of this test, while the account belongs to the fixture and lives
    // longer, so it must be detached here.
    account.setStorePacksListener (nullptr);
}

} // namespace vexa

namespace vexa
{

TEST_F (StoreAccountTest, LoginAndProductsGoToTheWebHostNotTheApiHost)
{
    // Points the API host at an address that refuses connections, so a request sent there would
    // fail instead of reaching the test server.
    test::ScopedEnvironmentVariable apiHostElsewhere { "VEXA_STORE_API_HOST", StoreTestServer::refusedUrl() };
    server.setReply (StoreAccount::loginPath, loginReply ("tok", "3600"));
    server.setReply (StoreAccount::productsPath, productsReply ({ product (1, "Pack") }));

    EXPECT_TRUE (StoreAccount::getLoginUrl().startsWith (server.baseUrl()));
    EXPECT_EQ (login (account), 1);
    EXPECT_EQ (fetchProducts (account), 1);
    // The codes show that both requests worked, and the counts show that each reached the web host
    // exactly once, without a repeat.
    EXPECT_EQ (server.requestsTo (StoreAccount::loginPath).size(), 1u);
    EXPECT_EQ (server.requestsTo (StoreAccount::productsPath).size(), 1u);
}

} // namespace vexa
