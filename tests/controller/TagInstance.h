#pragma once

#include "controller/SeededInstance.h"
#include "database/LocalSearchService.h"
#include "state/AudioLibraryItem.h"
#include "state/SourceStatus.h"
#include "state/TagsModel.h"

#include <map>
#include <vector>

namespace vexa::test
{

// A started instance on the generated library, with its data loaded, its
// window open and the stored tag counts equal to a recount.
struct TagInstance : SeededInstance
{
    RecordingEditor* window = nullptr;
    juce::SharedResourcePointer<TagsModel> tags;

    void SetUp() override
    {
        // The tree of an earlier test's database must not stand in for this one's.
        tags->resetTree();
        SeededInstance::SetUp();
        ASSERT_NE (processor, nullptr);

        // Again, with a window that answers the tag dialogs.
        processor.reset();
        processor = std::make_unique<TonalithPluginProcessor> (
            [] (TonalithPluginProcessor&) { return std::make_unique<AppActions> (nullptr); },
            [] (TonalithPluginProcessor& p) { return new RecordingEditor (p); });
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! processor->getController()->isStartingUp(); }));
        ASSERT_TRUE (flushMessages());

        actions().loadData();
        actions().stopAnalysis();

        // The generated rows were written beside the writer, with stand-in hashes
        // and no counts: given the real ones, as the tagger would have stored them.
        {
            auto direct = openDirectly (getDatabaseFile());
            direct.exec ("UPDATE file_tags SET tag_hash = (SELECT tag_hash FROM tags WHERE tags.id = file_tags.tag_id)");
            direct.exec ("UPDATE tags SET use_count = (SELECT COUNT(tag_id) FROM file_tags WHERE tags.id = file_tags.tag_id)");
        }

        for (const auto& source : library->getSources())
            library->setSourceStatus (source->getId(), SourceStatus::UpToDate, false);

        window = vexa::test::openEditor (*processor);
        ASSERT_NE (window, nullptr);
        ASSERT_TRUE (flushMessages());
    }

    void TearDown() override
    {
        delete window;   // tells the controller and the processor itself
        window = nullptr;
        SeededInstance::TearDown();
        tags->resetTree();
    }

    juce::File db() const { return getDatabaseFile(); }

    int queryInt (const std::string& sql) const { return std::stoi ("0" + queryText (db(), sql)); }

    // Tags whose stored use count differs from the rows that carry them.
    std::vector<std::string> countsDifferingFromARecount() const
    {
        return queryRows (db(), "SELECT t.id || ': ' || IFNULL(t.use_count, 0) || ' != ' || "
                                "(SELECT COUNT(*) FROM file_tags f WHERE f.tag_id = t.id) FROM tags t "
                                "WHERE t.deleted = 0 AND IFNULL(t.use_count, 0) != (SELECT COUNT(*) FROM file_tags f WHERE f.tag_id = t.id)");
    }

    // Files with neither a tag that counts as one nor the Untagged row.
    int filesWithoutATagOrUntagged() const
    {
        return queryInt ("SELECT COUNT(*) FROM files WHERE NOT EXISTS (SELECT 1 FROM file_tags ft LEFT JOIN tags t ON t.id = ft.tag_id "
                         "WHERE ft.file_id = files.id AND (ft.tag_id = 0 OR IFNULL(t.type, 0) != 7))");
    }

    std::vector<int> tagIdsOfFile (int fileId) const
    {
        std::vector<int> ids;
        for (const auto& row : queryRows (db(), "SELECT tag_id FROM file_tags WHERE file_id = " + std::to_string (fileId) + " ORDER BY tag_id"))
            ids.push_back (std::stoi (row));
        return ids;
    }

    std::shared_ptr<AudioLibraryItem> loadItem (int fileId) { return actions().getSearchService().getItem (fileId); }

    // The first generated file that matches.
    template <typename Predicate>
    const GeneratedLibrary::File& firstFile (Predicate&& predicate) const
    {
        return *std::find_if (generated.files.begin(), generated.files.end(), predicate);
    }
};

} // namespace vexa::test
