/*
 * Defines the editor's commands and carries them out. A static table gives each command its id,
 * texts and default key; getAllCommands() and getCommandInfo() hand these out, and perform() turns
 * an id into a call on the matching action object. Both getCommandInfo() and perform() ask
 * isEnabled(), which reads the model afresh, so the shown state and the performed action follow
 * the same rules. A new command needs a table row and a case in perform(), plus one in isEnabled()
 * if it isn't available at all times.
 */
#include "ui/editor/EditorCommands.h"

#include "controller/AppActions.h"
#include "controller/ItemSelectionActions.h"
#include "controller/SampleEditActions.h"
#include "controller/SampleSelectionActions.h"
#include "controller/SamplerActions.h"
#include "controller/SearchActions.h"
#include "controller/SelectionJobs.h"
#include "controller/WindowCommands.h"
#include "engine/TonalithPluginProcessor.h"
#include "platform/MainLog.h"
#include "state/AudioLibraryItem.h"
#include "state/FavouritesModel.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/TimestretcherState.h"
#include "state/VexaModel.h"

namespace vexa
{
namespace
{
    // One row of the table. The texts are string literals, so the pointers stay valid for the
    // whole run.
    struct Command
    {
        juce::CommandID id;
        const char* name;
        const char* description;
        const char* category;
        int key; // 0: no default key
        int modifiers;
    };

    constexpr int none = 0;
    // JUCE's command modifier is the Command key on macOS and Ctrl elsewhere, so one table serves
    // all platforms.
    constexpr int ctrl = juce::ModifierKeys::commandModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int alt = juce::ModifierKeys::altModifier;

    // In the order of registration.
    const Command commands[] = {
        { 2, "Play Sample", "Play the current sample", "General", juce::KeyPress::leftKey, none },
        { 46, "Stop Sample", "Stop the current sample", "General", juce::KeyPress::leftKey, shift },
        { 4, "Next sample", "Select the next sample", "General", juce::KeyPress::downKey, none },
        { 3, "Previous Sample", "Select the previous sample", "General", juce::KeyPress::upKey, none },
        { 1, "Toggle Favorite", "Toggle favorite for the selection", "Selected Sample", juce::KeyPress::rightKey,
          none },
        { 7, "Toggle Favorite Search", "Toggle searching for favorites", "General", 'f', none },
        { 44, "Clear Favorites", "Clear all favorites", "General", 'f', ctrl | alt },
        { 8, "Show Tags", "Show the tags A to Z panel", "Views", 't', none },
        { 9, "Show Libraries", "Show the libraries panel", "Views", 'l', none },
        { 11, "Show Settings", "Show the settings panel", "Views", juce::KeyPress::F2Key, none },
        { 10, "Show Account", "Show the account panel", "Views", 'a', shift },
        { 12, "Show About", "Show the about panel", "Views", juce::KeyPress::F1Key, none },
        { 5, "Random Sample", "Choose a random sample from the current list", "General", 'r', none },
        { 6, "Previous Random Sample", "Go back to a previously selected random sample", "General", 'r', ctrl },
        { 40, "Toggle Autoplay", "Turn autoplay on and off", "General", 'a', none },
        { 41, "Show Debug Panel", "Show the debug panel", EditorCommands::debugCategory, juce::KeyPress::F10Key,
          shift },
        { 21, "Next MIDI Mode", "Select the next MIDI mode", "MIDI", 'm', none },
        { 22, "Previous MIDI Mode", "Select the previous MIDI mode", "MIDI", 'm', shift },
        { 24, "Next Sync Mode", "Next sync mode", "MIDI", juce::KeyPress::rightKey, ctrl },
        { 25, "Previous Sync Mode", "Previous sync mode", "MIDI", juce::KeyPress::leftKey, ctrl },
        { 23, "DAW Sync", "Toggle sync to host DAW", "MIDI", juce::KeyPress::downKey, ctrl },
        { 17, "Halve BPM", "Set BPM of selection to half", "Selected Sample", ',', none },
        { 18, "Double BPM", "Set BPM of selection to double", "Selected Sample", '.', none },
        { 19, "Reset BPM", "Reset BPM of selection", "Selected Sample", '/', none },
        { 20, "Toggle Loop Mode", "Toggle loop mode current sample", "Selected Sample", '\'', none },
        { 42, "Load Scala Tuning File", "Load a scala format (.scl) tuning file", EditorCommands::tuningCategory,
          juce::KeyPress::F7Key, ctrl },
        { 43, "Reset Tuning", "Reset tuning back to 12 TET", EditorCommands::tuningCategory, juce::KeyPress::F7Key,
          alt },
        { 47, "Add Library Location", "Add a library of samples to the Tonalith", "Libraries", 'l', ctrl },
        { 48, "Add Multiple Library Locations", "Add each sub-folder as a separate library to the Tonalith",
          "Libraries", 'l', ctrl | shift },
        { 49, "Show loops and one-shots", "Show both loops and one-shots in search results", "Search", '0', ctrl },
        { 50, "Show loops only", "Show only loops in search results", "Search", '1', ctrl },
        { 51, "Show one-shots only", "Show only one-shots in search results", "Search", '2', ctrl },
        { 52, "Show selected only", "Show only selected samples in search results", "Search", 's', shift },
        { 14, "Clear search", "Clear the search bar", "Search", juce::KeyPress::backspaceKey, ctrl },
        { 53, "Start/stop preview", "Start or stop preview of current sample", "General", 0, none },
        { 54, "Toggle sample in selection", "Add or remove the current sample from the multi selection", "General",
          juce::KeyPress::rightKey, alt },
        { 55, "Toggle filters", "Switch on/off the filters for current sample", "Selected Sample", 'f', shift },
        { 56, "Loop preview", "Preview of sample will loop until stop is pressed", "General", juce::KeyPress::leftKey,
          ctrl },
        { 57, "Recent files", "Show the most recent files previewed", "Search", 'r', shift },
        { 58, "Hide duplicates", "Hide duplicate samples from results", "Search", 'h', none },
    };

    // Null for an id that is not in the table; callers use this to tell foreign ids from their
    // own. The pointer refers to the static table and needs no release.
    const Command* find (juce::CommandID id)
    {
        for (const auto& command : commands)
            if (command.id == id)
                return &command;
        return nullptr;
    }
} // namespace

EditorCommands::EditorCommands (AppActions& a, TonalithPluginProcessor& p)
    : actions (a),
      processor (p)
{
}

void EditorCommands::getAllCommands (juce::Array<juce::CommandID>& ids)
{
    // The array is appended to, not cleared, so ids already in it are kept.
    for (const auto& command : commands)
        ids.add (command.id);
}

// Describes a command as it stands at the moment of the call. The active flag and the filter
// command's name are snapshots: after a change of selection they are right again only when the
// info is asked for anew.
void EditorCommands::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) const
{
    const auto* command = find (id);
    // An unknown id leaves the info untouched.
    if (command == nullptr)
        return;

    juce::String name = command->name, description = command->description;
    if (id == toggleFilters)
    {
        // Named after what it will do to the selected sample.
        auto& model = actions.getModel();
        const auto item = model.getSelectedItem();
        const auto* selection = model.getMultipleSelectionModel();
        // The specific name is used only for a single sample. With no sample, or with a
        // multi-selection, the table's neutral "Toggle filters" stays, as there is no one state to
        // name.
        if (item != nullptr && (selection == nullptr || selection->isEmpty()))
        {
            const auto on = item->getUseFilters() != 0;
            name = on ? "Disable filters" : "Enable filters";
            description = on ? "Switch off the filters for current sample" : "Switch on the filters for current sample";
        }
    }

    info.setInfo (name, description, command->category, 0);
    // A key of 0 means no default shortcut, as for "Start/stop preview", which the user can still
    // assign a key to if the host offers key mapping.
    if (command->key != 0)
        info.addDefaultKeypress (command->key, juce::ModifierKeys (command->modifiers));
    info.setActive (isEnabled (id));
}

// Tells whether a command makes sense for the current model state. The list, filter and selection
// models may each be null: a missing selection counts as empty, and a missing list or filter
// disables the commands that depend on it.
bool EditorCommands::isEnabled (juce::CommandID id) const
{
    auto& model = actions.getModel();
    const auto hasSelected = model.getSelectedItem() != nullptr;
    const auto* selection = model.getMultipleSelectionModel();
    const auto selectionEmpty = selection == nullptr || selection->isEmpty();
    const auto* list = model.getSampleListModel();
    const auto* filter = model.getSearchFilterState();
    juce::SharedResourcePointer<FavouritesModel> favourites;

    switch (id)
    {
        case toggleFavourite:
        case halveBpm:
        case doubleBpm:
        case toggleLoopMode:
            // A selected sample is required even when perform() will then work on the
            // multi-selection.
            return hasSelected;
        case resetBpm:
        case toggleFilters:
            // These two act on one sample only, so a multi-selection disables them. perform()
            // relies on this and does not look at the selection again for them.
            return hasSelected && selectionEmpty;
        case randomSample:
            // Depends on the size of the current list, so an empty search result disables the
            // random choice.
            return list != nullptr && list->getTotalSize() > 0;
        case previousRandomSample:
            return list != nullptr && list->hasRandomHistory();
        case toggleFavouriteSearch:
            // Needs at least one favourite, and is off while the recent files are shown.
            return ! favourites->isEmpty() && filter != nullptr && ! filter->showRecentFiles.get();
        case clearSearch:
            return ! model.isSearchEmpty();
        case clearFavourites:
            return filter != nullptr && filter->anyFavouritesInLibrary.get();
        case showSelectedOnly:
            return ! selectionEmpty;
        default:
            // Covers ids without a rule of their own, unknown ones included, so this alone does
            // not prove that a command exists; perform() checks the table first. Next and previous
            // sample land here as well, and their row limits are tested in perform().
            return true;
    }
}

// Returns whether the command is one of ours, not whether it had an effect. A disabled command, or
// one that finds nothing to do, still returns true; false is for ids without a table row or
// without a case below.
bool EditorCommands::perform (juce::CommandID id)
{
    if (find (id) == nullptr)
        return false;
    // Checked again here because the state may have changed since the command info was last handed
    // out.
    if (! isEnabled (id))
        return true;

    auto& model = actions.getModel();
    const auto item = model.getSelectedItem();
    auto* selection = model.getMultipleSelectionModel();
    const auto selectionEmpty = selection == nullptr || selection->isEmpty();
    auto* list = model.getSampleListModel();
    auto& search = actions.getSearchActions();
    auto& windows = actions.getWindowCommands();
    auto& sampler = actions.getSamplerActions();
    auto& edits = actions.getSampleEdits();
    auto& jobs = actions.getSelectionJobs();

    switch (id)
    {
        case toggleFavourite:
            if (! selectionEmpty)
            {
                juce::SharedResourcePointer<FavouritesModel> favourites;
                // A mixed selection is cleared rather than completed: with 5 samples selected and
                // 1 of them a favourite, all 5 go through the unfavourite job; only with a count
                // of 0 are they made favourites. The selection pointer can't be null here, since
                // selectionEmpty would then be true.
                if (favourites->countFavouritesIn (selection->getSelectedIds()) == 0)
                    jobs.favouriteSelection();
                else
                    jobs.unfavouriteSelection();
            }
            else
            {
                edits.toggleSelectedFavourite();
            }
            break;
        case playSample:
            processor.startPreview();
            break;
        case stopSample:
            processor.stopPreview();
            break;
        case previousSample:
            // Does not wrap: on row 0 the command has no effect.
            if (list != nullptr && list->getTotalSize() > 0 && list->getCurrentRow() > 0)
                actions.getSampleSelection().selectRow (list->getCurrentRow() - 1);
            break;
        case nextSample:
            // The last valid row is the total less one, so in a list of 10 samples the command
            // stops at row 9.
            if (list != nullptr && list->getTotalSize() > 0 && list->getCurrentRow() < list->getTotalSize() - 1)
                actions.getSampleSelection().selectRow (list->getCurrentRow() + 1);
            break;
        case randomSample:
            actions.selectRandomSample();
            break;
        case previousRandomSample:
            actions.selectPreviousRandomSample();
            break;
        case toggleFavouriteSearch:
            search.toggleShowFavourites();
            break;
        case showTags:
            windows.showTags();
            break;
        case showLibraries:
            search.showLocations();
            break;
        case showAccount:
            windows.showAccountPanel();
            break;
        case showSettings:
            // Takes two steps: the search side shows the settings, then the window side selects
            // the settings page.
            search.showSettings();
            windows.selectSettingsPage();
            break;
        case showAbout:
            windows.showAbout();
            break;
        case clearSearch:
            search.clearSearch (false);
            break;
        case halveBpm:
            // A multi-selection takes precedence over the single selected sample, here and for
            // doubling.
            if (! selectionEmpty)
                jobs.halveBpmForSelection();
            else
                edits.halveItemBpm (item);
            // The item can't be null: isEnabled() has already turned the command down when no
            // sample is selected.
            break;
        case doubleBpm:
            if (! selectionEmpty)
                jobs.doubleBpmForSelection();
            else
                edits.doubleItemBpm (item);
            break;
        case resetBpm:
            edits.resetItemBpm (item);
            break;
        case toggleLoopMode:
            edits.toggleItemLoop (item);
            break;
        case nextMidiMode:
            sampler.nextMidiMode();
            break;
        case previousMidiMode:
            sampler.previousMidiMode();
            break;
        case dawSync:
            // Passes the opposite of the current stretch state. Without a stretcher state there is
            // nothing to invert, so nothing happens.
            if (auto* stretch = model.getTimestretcherState())
                sampler.setStretchToHost (! stretch->stretchEnabled.get());
            break;
        case nextSyncMode:
            sampler.nextStretchPreset();
            break;
        case previousSyncMode:
            sampler.previousStretchPreset();
            break;
        case toggleAutoplay:
            windows.toggleAutoPlay();
            break;
        case showDebugPanel:
            windows.toggleDiagnostic();
            break;
        case loadTuningFile:
            sampler.chooseTuningFile();
            break;
        case resetTuning:
            sampler.resetTuning();
            break;
        case clearFavourites:
            search.clearFavourites();
            break;
        case addLibrary:
            actions.getLibraryActions().addLibrary();
            break;
        case addMultipleLibraries:
            actions.getLibraryActions().addMultipleLibraries();
            break;
        case showLoopsAndOneShots:
            // The loop states are 0 for both kinds, 1 for one-shots only and 2 for loops only;
            // note that they don't follow the order of the shortcuts Ctrl+0, Ctrl+1 and Ctrl+2.
            search.showLoopState (0);
            break;
        case showLoopsOnly:
            search.showLoopState (2);
            break;
        case showOneShotsOnly:
            search.showLoopState (1);
            break;
        case showSelectedOnly:
            search.toggleShowSelectedOnly();
            break;
        case startStopPreview:
            sampler.togglePreview (true);
            break;
        case toggleInSelection:
            jobs.toggleSelectedInMultiSelection();
            break;
        case toggleFilters:
            if (item != nullptr)
            {
                juce::SharedResourcePointer<MainLog>()->log ("AppActions:: toggleFiltersForSelectedItem");
                // Only the on/off flag changes: filters at 0 become on, any other value becomes
                // off. Cutoffs and resonances are passed back as they are, and the slopes are
                // turned into 1 or 0, because the call takes the full set of filter values.
                edits.updateItemFilters (item, item->getUseFilters() == 0, item->getLowPassCutoff(),
                                         item->getLowPassResonance(), item->getLowPassSlope() ? 1 : 0,
                                         item->getHighPassCutoff(), item->getHighPassResonance(),
                                         item->getHighPassSlope() ? 1 : 0);
                // Comes after the edit, so that the parameters are applied from the item once its
                // filters have been switched.
                actions.getItemSelection().applyItemParameters (*item);
            }
            break;
        case loopPreview:
            sampler.toggleLoopPreview();
            break;
        case recentFiles:
            search.showRecentFiles();
            break;
        case hideDuplicates:
            search.toggleHideDuplicates();
            break;
        default:
            // Reached when a table row has no case above, so a command added only to the table is
            // reported as not performed.
            return false;
    }
    return true;
}

} // namespace vexa
