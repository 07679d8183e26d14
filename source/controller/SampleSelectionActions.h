#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace vexa
{

class AppActions;
class AudioLibraryItem;
class ItemSelectionActions;
class LibraryState;
class LocalDataService;
class LocalSearchService;
class MainLog;
class SampleListModel;
struct Question;
class VexaModel;

// Which sample of the list is selected: by row, at random, the previous or
// next one, or an item given; and what the user is asked when a selected
// sample cannot be read (download it again, or remove it from the library).
// Message thread.
class SampleSelectionActions
{
public:
    SampleSelectionActions (AppActions& controller, VexaModel& model, SampleListModel& list, LocalSearchService& search,
                            LocalDataService& data, LibraryState& library, MainLog& log,
                            ItemSelectionActions& itemSelection);
    ~SampleSelectionActions();

    void selectRandomSample();
    void selectPreviousRandomSample();
    // Loads the row's page when it is not loaded yet.
    void selectRow (int row);
    void selectItemAtRow (int row);
    void selectPreviousSample();
    void selectNextSample();
    // Selects the item; a failure becomes a question to the user, never an exception.
    void selectItem (const std::shared_ptr<AudioLibraryItem>& item, bool byUser);
    void askToDownloadAgain (const std::shared_ptr<AudioLibraryItem>& item);
    void askToRemoveFromDatabase (const juce::String& message, const juce::File& file, int fileId, int sourceId);

    // The store's download of a sample again; null until the online services exist.
    std::function<void (const std::shared_ptr<AudioLibraryItem>&)> onDownloadAgain;

private:
    void askQuestion (Question question);
    void removeSampleFromDatabase (const juce::File& file, int fileId, int sourceId);

    AppActions& controller;
    VexaModel& model;
    SampleListModel& list;
    LocalSearchService& search;
    LocalDataService& data;
    LibraryState& library;
    MainLog& log;
    ItemSelectionActions& itemSelection;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SampleSelectionActions)
    JUCE_DECLARE_NON_COPYABLE (SampleSelectionActions)
};

} // namespace vexa
