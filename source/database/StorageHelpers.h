#pragma once

#include <juce_core/juce_core.h>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

// Small text and path conversions shared by the writer's stores.
namespace vexa::storage
{

inline std::string sqlText (const juce::String& text)
{
    return text.toStdString();
}

// Always with its length: the framework's string made from a C string counts
// the characters it decodes but copies every byte, so a text that is not
// valid UTF-8 (a damaged row, a name from another system) overran its buffer.
inline juce::String textOf (const SQLite::Column& column)
{
    if (column.isNull())
        return {};

    const auto* text = column.getText();
    return juce::String::fromUTF8 (text, column.getBytes());
}

inline int intOf (const SQLite::Column& column)
{
    return column.isNull() ? 0 : column.getInt();
}

inline juce::String quoteIdentifier (const juce::String& name)
{
    return "\"" + name.replace ("\"", "\"\"") + "\"";
}

// "?,?,...,?" for a batch of bound ids.
inline juce::String placeholders (size_t count)
{
    juce::String result;
    result.preallocateBytes (count * 2);

    for (size_t i = 0; i < count; ++i)
        result << (i == 0 ? "?" : ",?");

    return result;
}

constexpr int idBatchSize = 500;

// Runs the statement made by makeSql (the placeholders of one batch) for
// every batch of ids, binding the leading values first.
template <typename BindLeading>
void forEachIdBatch (SQLite::Database& db, const std::set<int>& ids,
                     const std::function<juce::String (const juce::String&)>& makeSql,
                     BindLeading&& bindLeading)
{
    std::vector<int> batch;
    batch.reserve ((size_t) idBatchSize);

    auto run = [&]
    {
        SQLite::Statement statement (db, sqlText (makeSql (placeholders (batch.size()))));
        int index = bindLeading (statement);

        for (auto id : batch)
            statement.bind (++index, id);

        statement.exec();
        batch.clear();
    };

    for (auto id : ids)
    {
        batch.push_back (id);

        if ((int) batch.size() == idBatchSize)
            run();
    }

    if (! batch.empty())
        run();
}

constexpr const char* rootRelativePath = ".";

// The folder relative to the root in the stored form: "." for the root
// itself. Empty when the folder does not lie at or below the root.
inline juce::String pathBelowRoot (const juce::File& folder, const juce::File& root)
{
    if (folder == root)
        return rootRelativePath;

    if (! folder.isAChildOf (root))
        return {};

    return folder.getRelativePathFrom (root);
}

// A folder's path relative to its source's root: "." for the root itself.
inline juce::String relativeFolderPath (const juce::File& folder, const juce::File& root)
{
    return folder.getRelativePathFrom (root);
}

inline juce::File fileInSource (const juce::File& root, const juce::String& relativeFolder, const juce::String& name)
{
    const auto folder = relativeFolder.isEmpty() || relativeFolder == rootRelativePath ? root : root.getChildFile (relativeFolder);
    return folder.getChildFile (name);
}

// A path read back from the database; one that isn't absolute gives no file.
inline juce::File storedPathToFile (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// A files row that background analysis has still to do, with its sample_meta
// row joined as sm and :REMOTESTATUS bound to the remote download status.
constexpr const char* unanalysedFileCondition =
    "(hash = '' OR filesize IS NULL OR date_added IS NULL OR sm.peak_level = -1) "
    "AND files.status <> :REMOTESTATUS AND files.length <> -2";

// Every path that continues a folder with a separator sorts strictly between
// these bounds (the separator and the character after it), so a folder's tree
// is found with plain comparisons on the path index: no pattern is ever built
// from a path.
struct FolderTreeBounds
{
    explicit FolderTreeBounds (const juce::String& folderPath)
        : exact (folderPath),
          lower (folderPath + juce::File::getSeparatorString()),
          upper (folderPath + juce::String::charToString ((juce::juce_wchar) (juce::File::getSeparatorChar() + 1)))
    {
    }

    bool contains (const juce::String& path) const { return path == exact || path.startsWith (lower); }

    juce::String exact, lower, upper;
};

} // namespace vexa::storage
