/*
 * Carries out the user's tag commands: creating, deleting, putting tags on samples or taking them
 * off, and choosing tags for the search filter. A command generally writes the database, changes
 * the loaded items and the tag tree, and then has the search run again where results may differ.
 * Edits of a single sample meet in addTagToItem and removeTagFromItem, which call each other to
 * keep the Untagged tag right. Edits of the multi-selection run as modal jobs through
 * runSelectionJob. Analysis is stopped before jobs and restarted afterwards, unless the controller
 * went while a job ran; in that case the method returns without touching its members.
 */
#include "controller/TagActions.h"

#include "controller/AddTagToSelectionJob.h"
#include "controller/AppActions.h"
#include "controller/RemoveTagFromSelectionJob.h"
#include "controller/TagDialogs.h"
#include "database/LocalDataService.h"
#include "database/LocalSearchService.h"
#include "platform/MainLog.h"
#include "state/AudioLibraryItem.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/SelectedSampleState.h"
#include "state/SettingsState.h"
#include "state/TagsModel.h"
#include "state/VexaModel.h"

#include <algorithm>

namespace vexa
{

namespace
{
    // Tells whether a tag makes Untagged superfluous on a sample; store tags and Untagged itself
    // do not.
    bool isRealTag (const TagNode::Ptr& tag)
    {
        return tag != nullptr && ! tag->isStoreTag() && ! tag->isUntagged();
    }

    // Types without a name here give an empty string, and the usage event then leaves its tagType
    // out.
    juce::String tagTypeName (TagNode::TagType type)
    {
        switch (type)
        {
            case TagNode::standardTag: return "Standard";
            case TagNode::genreTag:    return "Genre";
            case TagNode::labelTag:    return "Label";
            default:                   return {};
        }
    }
}

TagActions::TagActions (AppActions& c, VexaModel& m, SampleListModel& l, LocalSearchService& s, LocalDataService& d,
                        TagsModel& t, LibraryState& lib, SettingsState& st, MainLog& lg)
    : controller (c), model (m), list (l), search (s), data (d), tags (t), library (lib), settings (st), log (lg)
{
}

TagActions::~TagActions() = default;

//==============================================================================
TagDialogs* TagActions::getDialogs() const
{
    return controller.getTagDialogs();
}

void TagActions::resetSavedSearchSelection()
{
    auto& filter = *model.getSearchFilterState();
    // Goes through the filter's undo manager, so dropping the saved search can be undone with
    // other filter changes.
    filter.getState().removeProperty (SearchFilterState::Ids::selectedSavedSearch, filter.getUndoManager());
}

bool TagActions::isSearchTag (const TagNode::Ptr& tag) const
{
    const auto& searchTags = model.getSearchTags();
    // Compares pointers, not ids or names: the tag must be the same node that the filter holds.
    return std::find (searchTags.begin(), searchTags.end(), tag) != searchTags.end();
}

bool TagActions::isTagNameTaken (const juce::String& name) const
{
    // Looks across all tag types, so a genre cannot take the name of a label. A blank name counts
    // as not taken, which is why callers test for blank themselves.
    const auto trimmed = name.trim();
    return trimmed.isNotEmpty() && tags.isTagNameTaken (trimmed, TagsModel::anyType);
}

void TagActions::sendAddCustomTagEvent (const juce::String& name, TagNode::TagType type, bool promotedFromAlias)
{
    auto event = std::make_unique<juce::DynamicObject>();
    event->setProperty ("tagName", name);

    if (const auto typeName = tagTypeName (type); typeName.isNotEmpty())
        event->setProperty ("tagType", typeName);

    event->setProperty ("promotedFromAlias", promotedFromAlias);
    // The var takes over the released object and frees it with its last reference.
    controller.logUsageEvent (addCustomTagEvent, juce::var (event.release()));
}

//==============================================================================
TagNode::Ptr TagActions::createUserTag (const juce::String& name, TagNode::TagType type, bool addToItem,
                                        bool applyToExisting, bool promotedFromAlias)
{
    log.log ("AppActions:: Create user tag " + name);
    // Paused before the name checks, so each way out with a living controller must pass
    // runAnalysisIfRequired below.
    controller.stopAnalysis();

    const auto trimmed = name.trim();
    TagNode::Ptr tag;

    // A blank name, or one a tag already answers to, would make a tag nobody can
    // tell apart: refused before anything is stored.
    if (trimmed.isEmpty())
        log.log ("AppActions:: A tag needs a name");
    else if (isTagNameTaken (trimmed))
        log.log ("AppActions:: " + trimmed + " already exists in the database.");
    else
    {
        // The controller runs the matching job, so closing the editor takes its
        // box away; when the controller goes meanwhile, nothing here is touched again.
        bool controllerGone = false;
        // The callback returns true only for a job that ran to its end. It also notes a vanished
        // controller in a local variable, which stays valid even if this TagActions has been
        // destroyed.
        tag = data.tags().createUserTag (trimmed, type, applyToExisting, controller.getModals(),
                                  [&controllerGone, &c = controller] (ThreadWithModal& job)
                                  {
                                      const auto end = c.runJob (job);
                                      controllerGone = end == AppActions::JobEnd::controllerGone;
                                      return end == AppActions::JobEnd::finished;
                                  });

        // Uses only the local flag, since this object may have gone with the controller.
        if (controllerGone)
            return {};
    }

    if (tag != nullptr)
    {
        // addTagToItem sends the tree change itself through itemTagsChanged, so only the other
        // branch has to send one.
        if (addToItem)
        {
            addTagToSelectedItem (tag);
        }
        else
        {
            // Existing samples can have gained the tag only when it was applied to them, so
            // otherwise the search results still stand.
            if (applyToExisting && search.isOpen())
                search.getMatchingSamples (0, true, false);

            model.setLastCreatedTag (tag);
            tags.sendTreeStructureChanged();
        }
    }

    // Also after a refusal: analysis must not stay paused until something else restarts it.
    controller.runAnalysisIfRequired();

    sendAddCustomTagEvent (trimmed, type, promotedFromAlias);
    return tag;
}

TagNode::Ptr TagActions::promoteAliasToTag (const juce::String& name, TagNode::TagType type)
{
    const auto lower = name.trim().toLowerCase();

    // A tag's own name is no alias: promoting it would drop the name from the
    // tag and store a second tag of the same name.
    if (auto existing = findTagNamed (name))
        return existing;

    // The alias has to leave both the database and the tags in memory before createUserTag runs,
    // which would refuse a name that is still taken. The stored form is trimmed and lower case: "
    // Kick " is deleted as "kick".
    data.tags().deleteTagName (lower);
    tags.removeTagName (lower);
    return createUserTag (name, type, false, false, true);
}

TagNode::Ptr TagActions::findTagNamed (const juce::String& name) const
{
    const auto trimmed = name.trim();
    auto tag = tags.getTagForKeyword (trimmed.toLowerCase());
    // A keyword may lead to a tag that has another name. If "bd" finds the tag "Bass Drum", the
    // names differ and the result is null; "bass drum" does return it, as case is ignored.
    return tag != nullptr && tag->getName().trim().equalsIgnoreCase (trimmed) ? tag : nullptr;
}

void TagActions::addTagByName (const juce::String& name, TagNode::TagType type, bool forSelection)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return;

    const auto addTag = [this, forSelection] (const TagNode::Ptr& tag)
    {
        if (tag == nullptr)
            return;
        if (forSelection)
            addTagToSelection (tag);
        else
            addTagToSelectedItem (tag);
    };

    // The order of the cases matters. A tag with this very name is used as it is; a name taken in
    // another way is an alias and is promoted to a tag of its own; only a free name creates a new
    // tag. Testing isTagNameTaken first would send existing tags to the promotion.
    if (auto existing = findTagNamed (trimmed))
        addTag (existing);
    else if (isTagNameTaken (trimmed))
        addTag (promoteAliasToTag (trimmed, type));
    else if (forSelection)
        createTagAndAddToSelection (trimmed, type);
    else
        createUserTag (trimmed, type, true, false, false);
}

void TagActions::askRemoveTag (const TagNode::Ptr& tag)
{
    if (tag == nullptr)
        return;

    // Set by an earlier answer to the question below; the tag then goes at once, even with no
    // dialogs to ask through.
    if (settings.tagDeleteAlways.get() == tagDeleteWithoutAsking)
    {
        deleteTag (tag);
        return;
    }

    auto* dialogs = getDialogs();

    if (dialogs == nullptr)
        return;

    ToggleQuestion question;
    question.title = juce::translate (removeTagTitle);
    question.body = juce::translate (removeTagBody).replace ("[tagname]", tag->getName());
    question.withToggle = true;
    // The answer may come after this object has gone, hence the weak reference. The captured tag
    // pointer keeps the node alive until then.
    question.onClose = [weakThis = juce::WeakReference<TagActions> (this), tag] (bool ok, bool toggleOn)
    {
        auto* self = weakThis.get();

        if (self == nullptr)
            return;

        if (ok)
            self->deleteTag (tag);

        // A toggle that is off means not to ask again; saving makes the choice last beyond this
        // session.
        if (! toggleOn)
        {
            self->settings.tagDeleteAlways = tagDeleteWithoutAsking;
            self->settings.save();
        }
    };

    dialogs->ask (question);
}

void TagActions::deleteTag (const TagNode::Ptr& tag)
{
    // Untagged, keys and words are not the user's to delete: files rely on Untagged.
    if (tag == nullptr || tag->getId() <= TagNode::untaggedId)
        return;

    log.log ("AppActions:: delete tag id " + juce::String (tag->getId()));
    // Taken out of the filter first, so the search at the end no longer asks for a deleted tag.
    model.removeSearchTag (tag);
    data.tags().deleteTag (tag->getId());
    // The children move up one level instead of being left under a missing parent. If tag 12 under
    // parent 5 has children 20 and 21, both get parent 5. The links are read here, while the tag
    // is still in the tree.
    data.tags().setTagParents (tag->getChildren(), tag->getParentId());

    if (auto* selected = model.getSelectedSampleState())
    {
        // Works on a copy and sets it back whole, so the change goes through setTags.
        auto selectedTags = selected->getTags();
        selectedTags.erase (std::remove (selectedTags.begin(), selectedTags.end(), tag), selectedTags.end());
        selected->setTags (selectedTags);
    }

    // The selected sample's cached item holds its own tag list, apart from the selected state
    // changed above.
    if (const auto selectedItem = model.getSelectedItem())
        if (auto cached = list.getCachedItem (selectedItem->getListId()))
            cached->removeTag (tag);

    tags.removeTag (tag);
    tags.sendTreeStructureChanged();

    // Samples found through the tag may no longer match, so an open search starts again from the
    // first result.
    if (search.isOpen())
        search.getMatchingSamples (0, true, false);
}

//==============================================================================
void TagActions::addTagToSelectedItem (const TagNode::Ptr& tag)
{
    const auto item = model.getSelectedItem();

    if (item == nullptr)
    {
        log.log ("AppActions::addTagToSelectedItem No item selected, so can't add tag");
        return;
    }

    addTagToItem (item, tag);
}

void TagActions::removeTagFromSelectedItem (const TagNode::Ptr& tag)
{
    const auto item = model.getSelectedItem();

    if (item == nullptr)
    {
        log.log ("AppActions::No item selected, can't remove tag");
        return;
    }

    removeTagFromItem (item, tag);
}

void TagActions::addTagToItem (const std::shared_ptr<AudioLibraryItem>& item, const TagNode::Ptr& tag)
{
    if (item == nullptr || tag == nullptr)
        return;

    log.log ("AppActions:: Add tag from library item " + item->getName() + " : " + tag->getName());

    // Keys, words and the chip have no rows: the sample would show a tag it doesn't have.
    if (tag->getId() < 0)
    {
        log.log ("AppActions:: " + tag->getName() + " is not a stored tag");
        return;
    }

    // The new tag goes on before Untagged comes off. In the other order removeTagFromItem would
    // find the sample without tags and put Untagged straight back.
    item->addTag (tag, true);
    data.fileTags().addTagToFile (*item, tag);

    const auto untagged = tags.getTagById (TagNode::untaggedId);
    const auto& held = item->getTags();

    // The calls cannot go round in circles: removing Untagged finds the new tag on the sample and
    // adds nothing, and adding Untagged fails isRealTag and removes nothing.
    if (isRealTag (tag) && untagged != nullptr && std::find (held.begin(), held.end(), untagged) != held.end())
        removeTagFromItem (item, untagged);

    // Comes last, so the selected sample's state receives the list after Untagged has been dealt
    // with.
    itemTagsChanged (item, tag);
}

void TagActions::removeTagFromItem (const std::shared_ptr<AudioLibraryItem>& item, const TagNode::Ptr& tag)
{
    if (item == nullptr || tag == nullptr)
        return;

    log.log ("AppActions:: Remove tag from library item");
    item->removeTag (tag);

    // The answer covers all files, not just this one: false means that no file has the tag any
    // more.
    const auto inUse = data.fileTags().removeTagFromFile (item->getListId(), tag->getId());

    if (! inUse && isSearchTag (tag))
    {
        log.log ("AppActions:: Tag is no longer in use AND is in the search filter");
        // The tag is in the filter, so selecting it toggles it off; left there, it would ask for a
        // tag that no file has.
        selectTag (tag);
    }

    const auto& held = item->getTags();
    const auto hasTag = std::any_of (held.begin(), held.end(), [] (const TagNode::Ptr& t)
    {
        // Store tags do not count, so a sample left with nothing else still gets Untagged. A
        // sample whose only tag was "Kick" has none after the removal and becomes Untagged.
        return t != nullptr && ! t->isStoreTag();
    });

    if (! hasTag)
    {
        log.log ("AppActions:: No more tags, adding the NoTag");

        if (auto untagged = tags.getTagById (TagNode::untaggedId))
            addTagToItem (item, untagged);
    }

    itemTagsChanged (item, tag);
}

void TagActions::itemTagsChanged (const std::shared_ptr<AudioLibraryItem>& item, const TagNode::Ptr& tag)
{
    const auto selectedItem = model.getSelectedItem();

    // Compares list ids, because the selected item may be another object than the one just
    // changed.
    if (item != nullptr && selectedItem != nullptr && item->getListId() == selectedItem->getListId())
        if (auto* selected = model.getSelectedSampleState())
            selected->setTags (item->getTags());

    tags.sendTreeStructureChanged();

    // Results depend only on tags in the filter; for other tags the search is left alone.
    if (isSearchTag (tag))
        controller.rerunSearch (false);
}

// False when the controller went while the job ran: nothing may be touched then.
bool TagActions::runSelectionJob (SelectionTaggingJob& job)
{
    if (controller.runJob (job) == AppActions::JobEnd::controllerGone)
        return false;

    // Also called for a job that was stopped early; without a completed write it changes nothing.
    job.applyToModels();
    return true;
}

void TagActions::addTagToSelection (const TagNode::Ptr& tag)
{
    if (tag == nullptr || tag->getId() < 0)
        return;

    controller.stopAnalysis();

    {
        // The inner block destroys the job, and with it ends its thread, before analysis starts
        // again.
        AddTagToSelectionJob job (tag, model, data, tags, library, controller.getModals());

        if (! runSelectionJob (job))
            return;
    }

    controller.runAnalysisIfRequired();
}

void TagActions::createTagAndAddToSelection (const juce::String& name, TagNode::TagType type)
{
    const auto trimmed = name.trim();

    // Checked before analysis is paused, so a refusal has nothing to restart.
    if (trimmed.isEmpty() || isTagNameTaken (trimmed))
    {
        log.log ("AppActions:: Can't create the tag \"" + trimmed + "\"");
        return;
    }

    controller.stopAnalysis();

    // No matching against existing samples is asked for here, as the selection itself says which
    // samples get the tag. A null result skips the job but still reaches the steps below, so
    // analysis resumes.
    if (auto tag = data.tags().createUserTag (trimmed, type, false, controller.getModals()))
    {
        AddTagToSelectionJob job (tag, model, data, tags, library, controller.getModals());

        if (! runSelectionJob (job))
            return;
    }

    controller.rerunSearch (false);
    tags.sendTreeStructureChanged();
    controller.runAnalysisIfRequired();
}

void TagActions::removeTagFromSelection (const TagNode::Ptr& tag)
{
    if (tag == nullptr || tag->getId() < 0)
        return;

    controller.stopAnalysis();

    {
        RemoveTagFromSelectionJob job (tag, model, data, tags, library, controller.getModals());

        // Analysis is not restarted here, because the controller that would do it has gone.
        if (! runSelectionJob (job))
            return;
    }

    // Samples that lost the tag may no longer belong in results filtered by it.
    controller.rerunSearch (false);
    controller.runAnalysisIfRequired();
}

//==============================================================================
void TagActions::selectTag (const TagNode::Ptr& tag)
{
    if (tag == nullptr)
        return;

    log.log ("AppActions:: Tag Selected " + tag->getName());
    // Choosing a tag leaves the recent files view, even when the toggle below changes nothing.
    model.getSearchFilterState()->showRecentFiles = false;

    if (model.toggleSearchTag (tag, false))
        controller.rerunSearch (true);

    // The filter no longer matches the saved search that was chosen, so its mark is dropped.
    resetSavedSearchSelection();
}

void TagActions::clearKeyTags()
{
    log.log ("AppActions:: clear key tags.");

    // Each of these tags is in the filter, so toggling takes it out. The search runs once after
    // the loop, not once for each key.
    for (const auto& tag : model.getSearchFilterState()->getTags (TagNode::keyTag))
        model.toggleSearchTag (tag, false);

    controller.rerunSearch (true);
}

void TagActions::selectKey (int keyIndex)
{
    log.log ("AppActions:: select key : " + juce::String (keyIndex));

    // An index without a key tag leaves the filter as it was.
    if (auto tag = tags.getKeyTag (keyIndex))
        model.toggleSearchTag (tag, false);

    controller.rerunSearch (true);
}

void TagActions::addTextTag (const juce::String& text)
{
    log.log ("AppActions:: add text tag : " + text);

    const auto word = text.trim();

    if (word.isEmpty())
        return;

    // Asking for an existing text tag first lets the same word reuse its node, which matters as
    // filter tags are compared by pointer.
    model.toggleSearchTag (tags.getOrCreateTextTag (word), false);
    controller.rerunSearch (false);
    resetSavedSearchSelection();
}

//==============================================================================
void TagActions::askForTagToAdd (bool forSelection)
{
    log.log ("AppActions:: asking user with modal tag to be added to item");

    if (auto* dialogs = getDialogs())
        dialogs->showAddTagPrompt (forSelection);
}

void TagActions::askForNewTagName()
{
    log.log ("AppActions:: asking user with modal for new tag name");

    // The prompt is answered later, perhaps after this object has gone, so the callback checks the
    // weak reference first.
    if (auto* dialogs = getDialogs())
        dialogs->showNewTagPrompt ([weakThis = juce::WeakReference<TagActions> (this)] (const juce::String& name, int type,
                                                                                       bool applyToExisting)
        {
            if (auto* self = weakThis.get())
                self->newTagNameEntered (name, type, applyToExisting);
        });
}

void TagActions::newTagNameEntered (const juce::String& name, int type, bool applyToExisting)
{
    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
        return;

    // createUserTag would refuse the name as well, but only in the log; checking here lets the
    // user see a box.
    if (isTagNameTaken (trimmed))
    {
        if (auto* modals = controller.getModals())
            modals->show (juce::translate (tagExistsTitle), juce::translate (tagExistsBody).replace ("[tag]", trimmed),
                          ThreadWithModal::okButtonFlag | warningIconFlag, true, {}, {},
                          ThreadWithModal::overlayWidth, ThreadWithModal::overlayMinHeight);
        return;
    }

    // The tag is stored without being put on the selected sample; applyToExisting decides whether
    // samples already in the library are matched. The type from the prompt must be a TagType
    // value, as the cast does not check it.
    createUserTag (trimmed, static_cast<TagNode::TagType> (type), false, applyToExisting, false);
}

} // namespace vexa
