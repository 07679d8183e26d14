/*
 * Checks the text of the statements SearchSql builds, without a database: hostile input must turn
 * up among the bound values or be dropped, never in the SQL. One helper builds the statements for
 * a query, and the tests search their text and values.
 */
#include "database/SearchSql.h"
#include "state/TagNode.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    // The first flag of buildQuery asks for the count. A new builder that takes user text has to
    // be added here to be covered.
    std::vector<BuiltStatement> everyStatementOf (const SearchQuery& query)
    {
        return {
            SearchSql::buildQuery (query, true, false),
            SearchSql::buildQuery (query, false, false),
            SearchSql::buildQuery (query, false, true),
            SearchSql::buildIdQuery (query, -1, -1),
            SearchSql::buildIdQuery (query, 10, 19),
            SearchSql::buildAvailableTagsQuery (query),
            SearchSql::buildAvailableKeysQuery (query),
        };
    }
}

TEST (SearchSql, TextFromTheUserIsBoundAndNeverWrittenIntoTheStatement)
{
    SearchQuery query;
    query.text = "x' OR 1=1 --";
    query.textTags = { std::make_shared<TagNode> ("evil\" word", -1, nullptr, TagNode::textTag) };
    query.sourceIds = { 1, 2 };
    // Folder ids are written into the SQL, so only parts that are whole numbers may stay: 4 and 6
    // are kept, and the middle part is dropped entirely, not cut down to 5.
    query.folderIds = "4,5); DROP TABLE files; --,6";
    query.locationFiltered = true;

    for (const auto& statement : everyStatementOf (query))
    {
        const auto& sql = statement.getText();
        EXPECT_FALSE (sql.contains ("OR 1=1")) << sql;
        EXPECT_FALSE (sql.contains ("evil")) << sql;
        EXPECT_FALSE (sql.contains ("DROP")) << sql;

        juce::StringArray bound;
        for (const auto& value : statement.getValues())
            if (auto* text = std::get_if<juce::String> (&value))
                bound.add (*text);

        if (sql.contains ("file_name LIKE"))
        {
            EXPECT_TRUE (bound.contains ("%x' OR 1=1 --%")) << sql;
            EXPECT_TRUE (bound.contains ("%evil\" word%")) << sql;
        }

        if (sql.contains ("folder_id IN"))
        {
            EXPECT_TRUE (sql.contains ("folder_id IN (4,6)")) << sql;
        }
    }
}

// SQL can't bind a table name, so its form is checked instead.
TEST (SearchSql, OnlyASelectionTableNameTheProgramMadeIsWrittenIntoTheStatement)
{
    const juce::String good = "temp_0123456789abcdef0123456789abcdef";
    EXPECT_TRUE (SearchSql::isSelectionTableName (good));

    // Upper-case digits, a closing backtick, 31 digits instead of 32, a real table and an empty
    // name.
    for (auto bad : { "temp_0123456789ABCDEF0123456789ABCDEF", "temp_x` t; DROP TABLE files; --",
                      "temp_0123456789abcdef0123456789abcde", "files", "" })
        EXPECT_FALSE (SearchSql::isSelectionTableName (bad)) << bad;

    SearchQuery query;
    query.multiSelectionOnly = true;
    query.tempTableName = good;
    EXPECT_TRUE (SearchSql::buildQuery (query, false, false).getText().contains ("`" + good + "`"));

    query.tempTableName = "temp_x` t; DROP TABLE files; --";
    EXPECT_THROW (SearchSql::buildQuery (query, false, false), std::invalid_argument);
}

} // namespace vexa
