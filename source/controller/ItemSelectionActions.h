#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace vexa
{

class Analyser;
class AudioLibraryItem;
class LibraryState;
class LocalDataService;
class MainLog;
class TonalithPluginProcessor;
class VexaModel;

// The road from a chosen sample to a sample that sounds with its stored
// edits: reads the stored markers, makes the item the model's selection,
// copies its edits into the host parameters, loads it into the preview
// engine (or waits for its preview download) and keeps its library's
// missing mark true to the disk. Message thread only.
class ItemSelectionActions : public juce::ChangeListener
{
public:
    ItemSelectionActions (VexaModel& model, LocalDataService& dataService, LibraryState& library, MainLog& log);
    ~ItemSelectionActions() override;

    void setProcessor (TonalithPluginProcessor* processorToUse) noexcept { processor = processorToUse; }
    void setAnalyser (Analyser* analyserToUse) noexcept { analyser = analyserToUse; }

    // Throws ItemSelectionException when the sample cannot be loaded.
    void selectItem (const std::shared_ptr<AudioLibraryItem>& item, bool byUser);
    void libraryItemSelected (const std::shared_ptr<AudioLibraryItem>& item, bool byUser);
    void loadPreviewOrWait (const std::shared_ptr<AudioLibraryItem>& item, bool byUser);
    void applyItemParameters (const AudioLibraryItem& item);

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    bool isWaitingForPreview() const noexcept { return waitingForPreview; }

    static constexpr const char* noKeyToastText =
        "Cannot transpose to a target key when the selected sample has no set key value.";

    // Shows the target-key toast when an editor is open.
    std::function<void (const juce::String& text)> showNoKeyToast;

private:
    void setKeepMissing (int sourceId, bool missing);
    void stopListening();

    VexaModel& model;
    LocalDataService& dataService;
    LibraryState& library;
    MainLog& log;
    TonalithPluginProcessor* processor = nullptr;
    Analyser* analyser = nullptr;
    std::shared_ptr<AudioLibraryItem> listenedItem;
    bool waitingForPreview = false;

    JUCE_DECLARE_NON_COPYABLE (ItemSelectionActions)
};

} // namespace vexa
