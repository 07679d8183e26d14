#pragma once

#include "state/TagNode.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace vexa
{

class AppActions;
class AudioLibraryItem;
class LibraryState;
class LocalDataService;
class LocalSearchService;
class MainLog;
class SampleListModel;
class SelectionTaggingJob;
class SettingsState;
class TagDialogs;
class TagsModel;
class VexaModel;

// The tag operations of one instance: user tags made, promoted from an
// alternative name and deleted; tags put on and taken off the selected sample
// or the whole multi-selection, keeping Untagged for samples left without a
// real tag; tags, keys and words put into the search; the two tag prompts.
// Message thread.
class TagActions
{
public:
    TagActions (AppActions& controller, VexaModel& model, SampleListModel& list, LocalSearchService& search,
                LocalDataService& data, TagsModel& tags, LibraryState& library, SettingsState& settings, MainLog& log);
    ~TagActions();

    // Creating and deleting tags
    TagNode::Ptr createUserTag (const juce::String& name, TagNode::TagType type, bool addToItem, bool applyToExisting,
                                bool promotedFromAlias);
    // The tag an alternative name stands for, made a user tag of its own; a
    // tag's own name gives that tag back unchanged.
    TagNode::Ptr promoteAliasToTag (const juce::String& name, TagNode::TagType type);
    // The tag whose own name (not an alternative one) this is, trimmed and in any case.
    TagNode::Ptr findTagNamed (const juce::String& name) const;
    // A typed name put on the selected sample or the multi-selection: an
    // existing tag is added, an alternative name is promoted first, a new name
    // becomes a new user tag; a blank name does nothing.
    void addTagByName (const juce::String& name, TagNode::TagType type, bool forSelection);
    void askRemoveTag (const TagNode::Ptr& tag);
    void deleteTag (const TagNode::Ptr& tag);

    // Tags of samples
    void addTagToSelectedItem (const TagNode::Ptr& tag);
    void removeTagFromSelectedItem (const TagNode::Ptr& tag);
    void addTagToItem (const std::shared_ptr<AudioLibraryItem>& item, const TagNode::Ptr& tag);
    void removeTagFromItem (const std::shared_ptr<AudioLibraryItem>& item, const TagNode::Ptr& tag);
    void itemTagsChanged (const std::shared_ptr<AudioLibraryItem>& item, const TagNode::Ptr& tag);
    void addTagToSelection (const TagNode::Ptr& tag);
    void createTagAndAddToSelection (const juce::String& name, TagNode::TagType type);
    void removeTagFromSelection (const TagNode::Ptr& tag);

    // Search tags
    void selectTag (const TagNode::Ptr& tag);
    void clearKeyTags();
    void selectKey (int keyIndex);
    void addTextTag (const juce::String& text);

    // Prompts
    void askForTagToAdd (bool forSelection);
    void askForNewTagName();
    // The new-tag prompt's answer: nothing for an empty name, a message for a
    // name already used by a tag or an alternative name, else a new user tag.
    void newTagNameEntered (const juce::String& name, int type, bool applyToExisting);

    // True when the name, trimmed and lower-cased, already names a tag or an
    // alternative name of one, of any type.
    bool isTagNameTaken (const juce::String& name) const;

    static constexpr int addCustomTagEvent = 11;
    static constexpr int tagDeleteWithoutAsking = 1;
    static constexpr int tagDeleteAsk = 3;
    static constexpr int warningIconFlag = 0x10;
    static constexpr const char* removeTagTitle = "Remove tag?";
    static constexpr const char* removeTagBody =
        "Are you sure you want to remove the tag \"[tagname]\" from your available tag list?\n\nThis operation cannot be undone.";
    static constexpr const char* tagExistsTitle = "Tag already exists";
    static constexpr const char* tagExistsBody = "\"[tag]\" already exists in the database.";

private:
    bool isSearchTag (const TagNode::Ptr& tag) const;
    bool runSelectionJob (SelectionTaggingJob& job);
    void resetSavedSearchSelection();
    void sendAddCustomTagEvent (const juce::String& name, TagNode::TagType type, bool promotedFromAlias);
    TagDialogs* getDialogs() const;

    AppActions& controller;
    VexaModel& model;
    SampleListModel& list;
    LocalSearchService& search;
    LocalDataService& data;
    TagsModel& tags;
    LibraryState& library;
    SettingsState& settings;
    MainLog& log;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TagActions)
    JUCE_DECLARE_NON_COPYABLE (TagActions)
};

} // namespace vexa
