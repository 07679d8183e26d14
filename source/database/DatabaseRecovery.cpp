/*
 * Salvages what is readable in a damaged database into a fresh one, one table and one transaction
 * at a time. Up to three passes read a table: a walk by offset, a walk by rowid if the first gives
 * up, and single rowid lookups once damage was met. They hand their rows to one lambda, which
 * inserts them, and share one set of rows already handled, so overlapping passes don't carry a row
 * twice. That set also tells the later passes where to begin and which rowids to leave alone. A
 * read error ends a step of a pass, not the whole recovery.
 */
#include "database/DatabaseRecovery.h"

#include "database/DatabaseCopy.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

namespace vexa
{

namespace
{
    // Names can't be bound as parameters, so they are put into the SQL as quoted identifiers with
    // inner quotes doubled: a"b becomes "a""b".
    std::string quoted (const std::string& name)
    {
        std::string out = "\"";

        for (const auto c : name)
            out += c == '"' ? std::string ("\"\"") : std::string (1, c);

        return out + "\"";
    }

    // Column 1 of a table_info row is the column's name. A table that doesn't exist gives no rows,
    // so an empty list rather than an error.
    std::vector<std::string> columnsOf (SQLite::Database& db, const std::string& table)
    {
        std::vector<std::string> columns;
        SQLite::Statement info (db, "PRAGMA table_info(" + quoted (table) + ")");

        while (info.executeStep())
            columns.push_back (info.getColumn (1).getString());

        return columns;
    }

    // Real tables of the schema, without SQLite's own and those of virtual
    // (full-text) tables.
    std::vector<std::string> tablesOf (SQLite::Database& db)
    {
        std::vector<std::string> tables, virtualNames;
        SQLite::Statement list (db, "SELECT name, sql FROM sqlite_master WHERE type = 'table'");

        while (list.executeStep())
        {
            const auto name = list.getColumn (0).getString();
            const auto sql = list.getColumn (1).getString();

            if (name.rfind ("sqlite_", 0) == 0)
                continue;

            // The underscore makes a prefix that matches the virtual table's own storage tables:
            // notes gives notes_, which catches notes_data and notes_idx. An ordinary table named
            // that way is left out too.
            if (juce::String (sql).trimStart().startsWithIgnoreCase ("CREATE VIRTUAL"))
                virtualNames.push_back (name + "_");
            else
                tables.push_back (name);
        }

        // Filtered in a second pass, because a storage table may be listed before the virtual
        // table it belongs to.
        std::vector<std::string> kept;

        for (const auto& table : tables)
        {
            bool shadow = false;

            for (const auto& prefix : virtualNames)
                shadow = shadow || table.rfind (prefix, 0) == 0;

            if (! shadow)
                kept.push_back (table);
        }

        return kept;
    }
    // Goes by the type the value has in this row, not by the column's declared type, since SQLite
    // lets the two differ. NULL takes the default branch.
    void bindValue (SQLite::Statement& statement, int index, const SQLite::Column& value)
    {
        switch (value.getType())
        {
            case SQLITE_INTEGER: statement.bind (index, (int64_t) value.getInt64()); break;
            case SQLITE_FLOAT: statement.bind (index, value.getDouble()); break;
            case SQLITE_TEXT: statement.bind (index, value.getString()); break;
            case SQLITE_BLOB: statement.bind (index, value.getBlob(), value.getBytes()); break;
            default: statement.bind (index); break;
        }
    }

    // A row read by its rowid and what it holds: damage can give a readable
    // row another row's rowid, and the two are different rows to carry.
    using ReadRow = std::pair<juce::int64, uint64_t>;

    // Expects the rowid in column 0 and the table's columns from 1 on. Type and, for text and
    // blobs, length are hashed ahead of the bytes, so 'ab','c' differs from 'a','bc' and the
    // integer 1 from the text '1'. Keeping a hash instead of the row holds memory down on large
    // tables.
    ReadRow readRowOf (SQLite::Statement& read, int columns)
    {
        uint64_t hash = 14695981039346656037ull;
        const auto add = [&hash] (const void* data, size_t size)
        {
            for (size_t i = 0; i < size; ++i)
                hash = (hash ^ static_cast<const unsigned char*> (data)[i]) * 1099511628211ull;
        };

        for (int c = 1; c <= columns; ++c)
        {
            const auto value = read.getColumn (c);
            const auto type = value.getType();
            add (&type, sizeof (type));

            if (type == SQLITE_INTEGER)
            {
                const auto number = value.getInt64();
                add (&number, sizeof (number));
            }
            else if (type == SQLITE_FLOAT)
            {
                const auto number = value.getDouble();
                add (&number, sizeof (number));
            }
            else if (type != SQLITE_NULL)
            {
                const auto size = (size_t) value.getBytes();
                add (&size, sizeof (size));
                add (value.getBlob(), size);
            }
        }

        return { read.getColumn (0).getInt64(), hash };
    }

    // Zero is the lowest hash, so the search lands on the first entry of this rowid, whatever its
    // content, or on a higher rowid. With rows 5 and 9 read, asking for 7 lands on 9 and gives
    // false.
    bool anyRowRead (const std::set<ReadRow>& seen, juce::int64 rowid)
    {
        const auto at = seen.lower_bound ({ rowid, 0 });
        return at != seen.end() && at->first == rowid;
    }

    // Pairs sort by rowid first, so this is the highest rowid read, not the latest one.
    juce::int64 lastRowidRead (const std::set<ReadRow>& seen) { return seen.empty() ? 0 : seen.rbegin()->first; }
} // namespace

DatabaseRecovery::Outcome DatabaseRecovery::recover (SQLite::Database& target, const juce::File& damagedFile)
{
    Outcome outcome;
    std::unique_ptr<SQLite::Database> source;
    std::vector<std::string> sourceTables;

    const DatabaseCopy copy (damagedFile);

    try
    {
        // Without room for a copy, the file itself, read only (a journal left
        // by a crash then keeps its rows out of reach).
        const bool copied = copy.getFile() != juce::File();
        source = std::make_unique<SQLite::Database> ((copied ? copy.getFile() : damagedFile).getFullPathName().toStdString(),
                                                     copied ? SQLite::OPEN_READWRITE : SQLite::OPEN_READONLY);
        // Never a checkpoint into the damaged file.
        sqlite3_db_config (source->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Belongs inside the try: SQLite opens a file without reading its content, so an
        // unreadable schema shows only at this first query.
        sourceTables = tablesOf (*source);
    }
    catch (const std::exception&)
    {
        return outcome; // not even its schema can be read
    }

    std::set<std::string> targetTables;

    // Stands outside any try: an error in the target's schema goes to the caller, unlike one in
    // the source's.
    for (const auto& table : tablesOf (target))
        targetTables.insert (table);

    for (const auto& table : sourceTables)
    {
        if (targetTables.count (table) == 0)
            continue;

        // Kept in the source's column order. The same list builds the select, the insert and the
        // comparison, so one index fits all three.
        std::vector<std::string> shared;

        try
        {
            const auto had = columnsOf (target, table);

            for (const auto& column : columnsOf (*source, table))
                if (std::find (had.begin(), had.end(), column) != had.end())
                    shared.push_back (column);
        }
        catch (const std::exception&)
        {
            // Counted here because the continue passes over the totals at the end of the loop.
            ++outcome.damagedTables;
            continue;
        }

        if (shared.empty())
            continue;

        std::string list;

        // For columns id and name this gives "id", "name", and the marks below become ?, ?.
        for (const auto& column : shared)
            list += (list.empty() ? "" : ", ") + quoted (column);

        std::string marks;

        for (size_t i = 0; i < shared.size(); ++i)
            marks += i == 0 ? "?" : ", ?";

        int rowsOfTable = 0;
        bool damaged = false;

        try
        {
            // Declared before the statements, so they are finalised before it is destroyed.
            // Leaving without the commit rolls this table back; tables committed earlier stay.
            SQLite::Transaction transaction (target);
            SQLite::Statement insert (target, "INSERT OR IGNORE INTO " + quoted (table) + " (" + list + ") VALUES (" + marks + ")");
            std::string sameRow;

            // IS rather than =, because NULL = NULL is not true in SQL and a row holding a NULL
            // would never be found again.
            for (const auto& column : shared)
                sameRow += (sameRow.empty() ? "" : " AND ") + quoted (column) + " IS ?";

            SQLite::Statement already (target, "SELECT 1 FROM " + quoted (table) + " WHERE " + sameRow + " LIMIT 1");
            std::set<ReadRow> seen;

            // One row read: into the new table, or there already, or left out.
            const auto carry = [&] (SQLite::Statement& read)
            {
                // Also remembers rows that were left out, so a later pass that meets one again
                // doesn't count it twice.
                if (! seen.insert (readRowOf (read, (int) shared.size())).second)
                    return;

                for (int c = 0; c < (int) shared.size(); ++c)
                    bindValue (insert, c + 1, read.getColumn (c + 1));

                bool carried = false;

                try
                {
                    carried = insert.exec() > 0;
                }
                catch (const SQLite::Exception&)
                {
                }

                insert.reset();
                insert.clearBindings();

                if (carried)
                {
                    ++rowsOfTable;
                    return;
                }

                // No change from the insert can mean a duplicate or a refusal, and this query
                // tells them apart. If the target holds (7, 'a'), reading (7, 'a') counts as
                // nothing; if it holds (7, 'b') under the same key, the row read counts as left
                // out.
                for (int c = 0; c < (int) shared.size(); ++c)
                    bindValue (already, c + 1, read.getColumn (c + 1));

                bool there = false;

                try
                {
                    there = already.executeStep();
                }
                catch (const SQLite::Exception&)
                {
                }

                already.reset();
                already.clearBindings();
                outcome.leftOut += there ? 0 : 1;
            };

            // First the whole table as SQLite walks it. A row whose record is
            // damaged stops the walk: it goes on from the row after it (an
            // offset is counted without reading the rows it passes over).
            // When the walk itself can't get past the damage, again by rowid
            // from beyond the last row read.
            const auto walk = "SELECT rowid, " + list + " FROM " + quoted (table);
            juce::int64 position = 0;
            bool walkedThrough = false;
            int stuck = 0;

            for (int restart = 0; restart <= maxWalkRestarts && ! walkedThrough; ++restart)
            {
                const auto before = position;

                try
                {
                    // SQLite takes an OFFSET only after a LIMIT, and -1 means no limit.
                    SQLite::Statement read (*source, walk + " LIMIT -1 OFFSET ?");
                    read.bind (1, (int64_t) position);

                    while (read.executeStep())
                    {
                        // Counted before the row is carried, so the position is past this row
                        // whatever becomes of it.
                        ++position;
                        carry (read);
                    }

                    walkedThrough = true;
                }
                catch (const SQLite::Exception&)
                {
                    damaged = true;
                }

                // Past the damaged row, or further each time nothing was read.
                stuck = position == before ? stuck + 1 : 0;

                if (stuck > maxStuckRestarts)
                    break;

                // If ten rows were read before the error, position is 10, stuck is 0 and the next
                // walk starts at 11, past the bad row. If that reads nothing, stuck becomes 1 and
                // the steps grow to 4, 16, 64 and so on up to 4096; the next empty walk ends the
                // loop.
                position += (juce::int64) 1 << (2 * stuck);
            }

            const auto select = walk + " WHERE rowid > ? ORDER BY rowid";
            // Starts beyond the highest rowid the first walk reached, or at 0 if it read nothing.
            // Gaps below that are left to the lookups further down.
            juce::int64 after = lastRowidRead (seen);
            juce::int64 skip = 1;

            for (int attempt = 0; attempt <= maxSkipsPerTable && ! walkedThrough; ++attempt)
            {
                bool finished = false;

                try
                {
                    SQLite::Statement read (*source, select);
                    read.bind (1, (int64_t) after);

                    while (read.executeStep())
                    {
                        // Damage can return rowids out of order; taking the larger keeps the
                        // search from moving backwards and looping over the same pages.
                        after = std::max<juce::int64> (after, read.getColumn (0).getInt64());
                        skip = 1;
                        carry (read);
                    }

                    finished = true;
                }
                catch (const SQLite::Exception&)
                {
                    damaged = true;
                }

                if (finished)
                    break;

                // Past the damaged pages: further each time.
                after += skip;
                // From rowid 100, failures in a row continue after 101, 105 and 121. A row read
                // sets the step back to 1.
                skip = std::min<juce::int64> (skip * 4, (juce::int64) 1 << 40);
            }

            // The rowids stepped over, each asked for alone: a lookup takes
            // its own way down the tree and may reach rows a walk could not.
            if (damaged)
            {
                // Fixed before the loop, so rows found by the lookups don't extend the range. With
                // 10000 as the highest rowid, ids up to 14096 are asked for.
                const auto last = lastRowidRead (seen) + probesBeyondLastRow;
                std::unique_ptr<SQLite::Statement> one;
                juce::int64 probes = 0;

                for (juce::int64 id = 1; id <= last && probes < maxProbesPerTable; ++id)
                {
                    // Rowids already read cost no probe, so the limit is spent on the gaps alone.
                    if (anyRowRead (seen, id))
                        continue;

                    ++probes;

                    try
                    {
                        // A lookup that met damage leaves its statement failing: a new one each time.
                        if (one == nullptr)
                            one = std::make_unique<SQLite::Statement> (*source, walk + " WHERE rowid = ?");

                        one->bind (1, (int64_t) id);

                        if (one->executeStep())
                            carry (*one);

                        one->reset();
                    }
                    catch (const SQLite::Exception&)
                    {
                        one.reset();
                    }
                }
            }

            transaction.commit();
        }
        catch (const std::exception&)
        {
            damaged = true;
        }

        // A table whose rows were all in the target already adds nothing to the table count.
        // Damage counts once per table, however many passes met it.
        outcome.rows += rowsOfTable;
        outcome.tables += rowsOfTable > 0 ? 1 : 0;
        outcome.damagedTables += damaged ? 1 : 0;
    }

    return outcome;
}

} // namespace vexa
