#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <set>
#include <string>

namespace vexa::damage
{

// Seeded damaged data folders, by class: databases damaged in a chosen kind of
// page (header, schema, a table's interior or leaf pages, an index, the free
// list, overflow pages), cut short or with garbage after them, with a
// write-ahead log, its index or a rollback journal left by a crash, damaged or
// hostile (garbage pages whose checksums are right); folders, pipes and links
// named like the database or its companions, like the set-aside name;
// folders of the user's linked into the data folder; a database moved by the marker file; an
// older schema whose rows the new one refuses; the product's small files
// damaged. Case i of a seed is the same folder on every machine.
enum FolderClass
{
    headerPage,
    schemaPage,
    tableInteriorPage,
    tableLeafPage,
    indexPage,
    freelistPage,
    overflowPage,
    truncated,
    garbageAppended,
    logLeftByCrash,
    logDamaged,
    logHostile,
    logIndexGarbage,
    journalLeftByCrash,
    journalDamaged,
    journalHostile,
    olderSchemaDamaged,
    notARegularFile,
    linkedUserFolder,
    linkAtSetAsideName,
    movedByMarker,
    ownFilesDamaged,
    numFolderClasses
};

const char* folderClassName (int folderClass);

// The files of the kind of library a user has: every table filled, a few
// thousand files, saved searches long enough to need overflow pages, pages on
// the free list. Written once per run by the product's own database service.
struct BaseDatabase
{
    juce::File file;                                       // write-ahead mode, checkpointed, no log
    std::map<std::string, std::set<juce::int64>> rowids;   // every row of every table, by rowid
};

BaseDatabase makeBaseDatabase (const juce::File& file);

struct FolderCase
{
    int index = 0;
    int folderClass = 0;
    juce::String description;
    // True when the instance must refuse to start ("database" or "data folder").
    bool mustRefuse = false;
    bool mustSetAside = false;
    juce::File databaseFile; // where the product looks for its database
};

// Builds case `index` of `seed` below home (its data folder is
// home/.config/Vexa); `userFolder` is outside it, for what links point to.
FolderCase makeFolderCase (juce::int64 seed, int index, const BaseDatabase& base, const juce::File& home, const juce::File& userFolder);

} // namespace vexa::damage
