// Renders the editor's named states to PNG files, one per state, from a
// private data folder with a generated library. Run it through
// scripts/screenshots, which gives it a private HOME.
//
// Usage: vexa_screenshots <output folder>

#include "controller/AppActions.h"
#include "controller/HelpDocumentWindow.h"
#include "controller/WindowCommands.h"
#include "database/LocalDataService.h"
#include "engine/TonalithPluginProcessor.h"
#include "state/DataFolder.h"
#include "state/LayoutState.h"
#include "state/LibraryState.h"
#include "state/VexaModel.h"
#include "support/DatabaseTestHelpers.h"
#include "support/GeneratedLibrary.h"
#include "support/QuietXErrors.h"
#include "support/TestHelpers.h"
#include "controller/ScanReport.h"
#include "controller/SearchActions.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "ui/browser/LibraryTableView.h"
#include "ui/browser/RightPanelView.h"
#include "controller/SampleSelectionActions.h"
#include "controller/TagActions.h"
#include "controller/WindowCommands.h"
#include "ui/online/UpdateContent.h"
#include "ui/shell/AboutContent.h"
#include "ui/shell/AskForTagComponent.h"
#include "ui/shell/EditorDialogs.h"
#include "ui/browser/SearchView.h"
#include "ui/browser/TagButtonCollection.h"
#include "controller/TagActions.h"
#include "state/TagsModel.h"
#include "ui/shell/Modals.h"
#include "ui/sidepanel/AddTagSelector.h"
#include "ui/shell/ToolbarView.h"
#include "ui/shell/Notifications.h"
#include "ui/sampleview/PlaybackControls.h"
#include "ui/shell/VexaWaveEditor.h"
#include "ui/sidepanel/DropTargetOverlay.h"
#include "controller/LibraryActions.h"
#include "controller/SampleSelectionActions.h"
#include "controller/SearchActions.h"
#include "engine/HostParameters.h"
#include "state/SampleListModel.h"
#include "state/SelectedSampleState.h"
#include "ui/browser/RightPanelView.h"
#include "ui/sampleview/SampleView.h"

#include <iostream>
#include <tuple>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using namespace vexa;

constexpr int librarySize = 5000;

struct Instance
{
    std::unique_ptr<TonalithPluginProcessor> processor { dynamic_cast<TonalithPluginProcessor*> (createPluginFilter()) };
    std::unique_ptr<VexaWaveEditor> editor;

    AppActions& actions() { return *dynamic_cast<AppActions*> (processor->getController()); }

    VexaWaveEditor& open (bool waitUntilBuilt)
    {
        editor.reset (dynamic_cast<VexaWaveEditor*> (processor->createEditorIfNeeded()));
        if (waitUntilBuilt)
            test::runMessageLoopUntil ([this]
                                       { return editor->isContentBuilt(); },
                                       20000);
        test::flushMessages();
        return *editor;
    }

    ~Instance()
    {
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
        processor.reset();
        test::flushMessages();
    }
};

bool save (juce::Component& view, const juce::File& folder, const juce::String& state)
{
    const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    const auto file = folder.getChildFile (state + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const auto ok = out.openedOk() && png.writeImageToStream (image, out);
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << std::endl;
    return ok;
}

// A loop of real audio, for the waveform.
juce::File writeLoop (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    constexpr double rate = 44100.0;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (new juce::FileOutputStream (file));
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 16, {}, 0));
    stream.release();
    juce::AudioBuffer<float> buffer (2, (int) (rate * 4.0));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto beat = std::fmod (i / rate, 0.5);
        const auto level = (float) (0.9 * std::exp (-beat * 9.0));
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, level * (float) std::sin (i * (c == 0 ? 0.031 : 0.029)));
    }
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

// The selected-sample panel in each size class, zoomed, and with fades.
bool sampleViewShots (const juce::File& out)
{
    juce::SharedResourcePointer<LocalDataService> data;
    data->close();
    getDatabaseFile().deleteFile();
    juce::SharedResourcePointer<LibraryState>()->clear();
    test::TempFolder samples;
    const auto loops = samples / "Loops";
    writeLoop (loops.getChildFile ("Drum Loop 120.wav"));

    Instance instance;
    auto& editor = instance.open (true);
    auto& actions = instance.actions();
    actions.getLibraryActions().addSource (loops, {});
    actions.getSearchActions().setSearchText ({});
    test::runMessageLoopUntil ([&actions] { return actions.getSampleList().getTotalSize() == 1; }, 20000);
    actions.getSampleSelection().selectItem (actions.getSampleList().getItem (0), true);

    // The scan's report is answered, as the user would, before the view is shown.
    if (auto* box = dynamic_cast<Modals*> (editor.getServices().modals))
    {
        test::runMessageLoopUntil ([box] { return box->getTitleText() == ScanReport::title; }, 10000);
        box->clickOk();
        test::flushMessages();
    }

    RightPanelView* panel = nullptr;
    for (auto* child : editor.getChildren())
        if (auto* p = dynamic_cast<RightPanelView*> (child))
            panel = p;
    auto* view = panel != nullptr ? dynamic_cast<SampleView*> (&panel->getSampleView()) : nullptr;
    if (view == nullptr)
        return false;
    test::runMessageLoopUntil ([view] { return view->getWaveform().getThumbnail().isFullyLoaded()
                                               && view->getWaveform().getThumbnail().getNumChannels() == 2; },
                               20000);

    // Heights as the user drags the handle.
    const auto setHeight = [panel, view] (int height)
    {
        auto& handle = panel->getResizeHandle();
        for (int attempt = 0; attempt < 4 && view->getHeight() != height; ++attempt)
        {
            const juce::Point<float> start { 20.0f, 5.0f };
            const auto end = start.translated (0.0f, (float) (view->getHeight() - height));
            const auto now = juce::Time::getCurrentTime();
            const auto event = [&] (juce::Point<float> at)
            {
                return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                                         juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &handle, &handle, now, start,
                                         now, 1, false);
            };
            panel->mouseDown (event (start));
            panel->mouseDrag (event (end));
            test::flushMessages();
        }
    };

    bool ok = true;
    const struct
    {
        int height;
        const char* name;
    } classes[] = { { 120, "sample-view-smallest" }, { 150, "sample-view-small" }, { 200, "sample-view-medium" }, { 260, "sample-view-large" } };
    for (const auto& c : classes)
    {
        setHeight (c.height);
        ok &= save (editor, out, c.name);
    }

    auto& layout = *actions.getModel().getLayoutState();
    layout.setWaveformViewRange (0.2, 0.45);
    test::flushMessages();
    ok &= save (editor, out, "sample-view-zoomed");
    layout.setWaveformViewRange (0.0, 1.0);
    test::flushMessages();

    auto& parameters = instance.processor->getParameterState();
    for (const auto& [id, value] : { std::pair<juce::String, float> { HostParameters::fadeIn, 0.15f }, { HostParameters::fadeOut, 0.2f } })
        if (auto* parameter = parameters.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    auto& selected = *actions.getModel().getSelectedSampleState();
    selected.startPoint = 0.1f;
    selected.endPoint = 0.85f;
    selected.sendSynchronousChangeMessage();
    // The fade overlays follow on their own timer.
    test::runMessageLoopUntil ([view]
                               {
                                   auto* overlay = view->getMarkerOverlay();
                                   return overlay != nullptr && overlay->getFadeInOverlay().getWidth() > 0
                                       && overlay->getFadeOutOverlay().getWidth() > 0;
                               },
                               5000);
    ok &= save (editor, out, "sample-view-fades");
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vexa_screenshots <output folder>" << std::endl;
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    test::installQuietXErrorHandler();
    const juce::File out { juce::String (juce::CharPointer_UTF8 (argv[1])) };
    out.createDirectory();
    bool ok = true;

    {
        // No library yet: the first-run screen.
        Instance fresh;
        auto& editor = fresh.open (false);
        ok &= save (editor, out, "startup");
        test::runMessageLoopUntil ([&editor]
                                   { return editor.isContentBuilt(); },
                                   20000);
        ok &= save (editor, out, "intro");

        // Behind the first-run screen, the table asks for a library half a second on.
        for (auto* child : editor.getChildren())
        {
            if (juce::String (typeid (*child).name()).contains ("IntroScreen"))
                child->setVisible (false);
            if (auto* panel = dynamic_cast<RightPanelView*> (child))
                test::runMessageLoopUntil ([panel]
                                           { return panel->getTable().getEmptyLibraryLabel().isVisible(); },
                                           5000);
        }
        ok &= save (editor, out, "empty-library");
    }

    {
        juce::SharedResourcePointer<LocalDataService> data;
        test::TempFolder samples;
        test::GeneratedLibrary generated (samples.get(), librarySize);
        generated.keepLocalSourcesMissing();
        data->close();
        getDatabaseFile().deleteFile();
        if (! data->open (getDatabaseFile(), true))
            return 1;
        {
            auto db = test::openDirectly (getDatabaseFile());
            generated.writeTo (db);
        }
        data->close();
        juce::SharedResourcePointer<LibraryState>()->clear();

        Instance library;
        auto& editor = library.open (true);

        // The generated rows lack some analysis: the start-up says so in the modal box.
        if (auto* box = dynamic_cast<juce::Component*> (editor.getServices().modals); box != nullptr && box->isVisible())
        {
            ok &= save (editor, out, "modal-notice");
            for (auto* child : box->getChildren())
                if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isVisible())
                {
                    button->triggerClick();
                    break;
                }
            test::flushMessages();
        }
        ok &= save (editor, out, "results");

        auto& layout = *library.actions().getModel().getLayoutState();
        layout.leftPanelOpen = false;
        layout.sendSynchronousChangeMessage();
        ok &= save (editor, out, "side-panel-closed");
        layout.leftPanelOpen = true;
        layout.sendSynchronousChangeMessage();

        // The tags page on its genre tab (the results above show the tag tab).
        layout.leftPanelContent = "TagsView";
        library.actions().getSearchActions().setTagPanelContent (5);
        test::flushMessages();
        ok &= save (editor, out, "tags-page");
        library.actions().getSearchActions().setTagPanelContent (0);
        test::flushMessages();

        {
            // Three rows marked for a batch change; the multi-selection's panel takes the sample's place.
            auto& actions = library.actions();
            auto& selection = *actions.getModel().getMultipleSelectionModel();
            for (int row : { 1, 2, 4 })
                selection.addItem (actions.getSampleList().getItem (row));
            selection.sendSynchronousChangeMessage();
            test::flushMessages();
            ok &= save (editor, out, "multi-selection");
            selection.clear();
            selection.sendSynchronousChangeMessage();

            // A search that finds nothing: the suggestions replace the rows.
            actions.getSearchActions().setSearchText ("no such sample anywhere");
            test::flushMessages();
            ok &= save (editor, out, "no-results");
            actions.getSearchActions().setSearchText ({});
            test::flushMessages();
        }

        // The side panel's pages, each as its page id shows it.
        for (const auto& [id, general, state] :
             { std::tuple<const char*, bool, const char*> { "SettingsView", true, "side-panel-settings-general" },
               { "SettingsView", false, "side-panel-settings-database" },
               { "DebugView", true, "side-panel-debug" },
               { "TagsView", true, "side-panel-tags" } })
        {
            layout.leftPanelContent = id;
            layout.settingsOrHelp = general;
            test::flushMessages();
            ok &= save (editor, out, state);
        }

        // The libraries page while one library is scanned and analysed and
        // another is missing, then the saved searches.
        {
            juce::SharedResourcePointer<LibraryState> sources;
            const auto all = sources->getSources();
            if (all.size() >= 2)
            {
                const auto busy = all[0]->getStatus(), kept = all[1]->getStatus();
                all[0]->setFileCount (456);
                all[0]->setAnalysedCount (123);
                sources->setSourceStatus (all[0]->getId(), SourceStatus::Analysing | SourceStatus::BeingAnalysed, true);
                sources->setSourceStatus (all[1]->getId(), kept | SourceStatus::KeepMissing, true);
                layout.leftPanelContent = "LocationsView";
                test::flushMessages();
                ok &= save (editor, out, "side-panel-libraries");
                sources->setSourceStatus (all[0]->getId(), busy, true);
                sources->setSourceStatus (all[1]->getId(), kept, true);
                test::flushMessages();
            }
            library.actions().getSearchActions().setSearchText ("kick");
            library.actions().getSearchActions().saveSearch ("Kicks");
            layout.leftPanelContent = "SavedSearchView";
            test::flushMessages();
            ok &= save (editor, out, "side-panel-saved-searches");
            library.actions().getSearchActions().setSearchText ({});
            test::flushMessages();
        }

        for (auto* child : editor.getChildren())
            if (auto* overlay = dynamic_cast<DropTargetOverlay*> (child))
            {
                overlay->setVisible (true);
                ok &= save (editor, out, "drop-overlay");
                overlay->setVisible (false);
                break;
            }

        {
            // The search bar: suggestions open under typed letters, then the saved-search panel.
            auto& actions = library.actions();
            SearchView* bar = nullptr;
            for (auto* child : editor.getChildren())
                if (auto* view = dynamic_cast<SearchView*> (child))
                    bar = view;
            if (bar != nullptr)
            {
                auto& field = bar->getSearchField();
                field.getEditor().setText ("S", true);
                test::flushMessages();
                field.getEditor().setText ("Sn", true);
                test::runMessageLoopUntil ([&]
                                           { return ! field.isWaitingForPause(); },
                                           2000);
                test::flushMessages();
                ok &= save (editor, out, "search-suggestions");
                field.closeList();
                actions.getSearchActions().clearSearch (false);
                test::flushMessages();

                actions.getTagActions().addTextTag ("kick");
                test::flushMessages();
                actions.getSearchActions().saveSearch ("Kicks");
                test::flushMessages();
                bar->getSavedSearches().setOpen (true);
                test::flushMessages();
                ok &= save (editor, out, "saved-searches");
                bar->getSavedSearches().setOpen (false);
                actions.getSearchActions().clearSearch (false);
                test::flushMessages();
            }

            // The chip row wrapping onto more lines, and stopping at an overflow button.
            juce::SharedResourcePointer<TagsModel> tags;
            std::vector<TagNode::Ptr> chips;
            for (int id = test::GeneratedLibrary::firstTagId; id < test::GeneratedLibrary::firstTagId + 8; ++id)
                if (auto tag = tags->getTagById (id))
                    chips.push_back (tag);
            for (auto mode : { TagButtonCollection::LayoutMode::wrap, TagButtonCollection::LayoutMode::overflow })
            {
                TagButtonCollection row;
                row.setOpaque (false);
                row.setBounds (0, 0, 260, mode == TagButtonCollection::LayoutMode::wrap ? 120 : 24);
                row.setLayoutMode (mode);
                row.setTags (chips, true);
                juce::Component backdrop;
                backdrop.setBounds (0, 0, 270, row.getHeight() + 10);
                backdrop.addAndMakeVisible (row);
                row.setTopLeftPosition (5, 5);
                ok &= save (backdrop, out, mode == TagButtonCollection::LayoutMode::wrap ? "chips-wrap" : "chips-overflow");
            }
        }

        if (auto* modals = dynamic_cast<Modals*> (editor.getServices().modals))
        {
            Question question;
            question.title = "Remove library";
            question.body = "Remove the library and every tag given to its samples?\nThe files stay on disk.";
            modals->ask (question);
            ok &= save (editor, out, "modal-question");
            modals->clickCancel();
            test::flushMessages();
        }

        if (auto* toasts = dynamic_cast<Notifications*> (editor.getServices().toasts))
        {
            ToastMessage toast;
            toast.type = ToastMessage::warning;
            toast.text = "The contents of one or more libraries has changed, would you like to refresh?";
            toast.flags = ToastMessage::firstButtonFlag | ToastMessage::secondButtonFlag;
            toast.firstButtonText = "Yes";
            toast.secondButtonText = "No";
            toasts->showToast (toast);
            toast.type = ToastMessage::success;
            toast.text = "Library added.";
            toast.flags = ToastMessage::autoCloseFlag;
            toasts->showToast (toast);
            for (int i = 0; i < 20; ++i)
                toasts->step();
            ok &= save (editor, out, "toast");
        }

        {
            // The playback bar on the window's background, wide and narrow.
            struct Backdrop : juce::Component
            {
                void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff0a0a0a)); }
            } backdrop;
            PlaybackControls bar;
            ActionComponent::setActionsAndInit (bar, &library.actions());
            backdrop.addAndMakeVisible (bar);
            test::flushMessages();
            for (const auto& [state, width] : { std::pair<const char*, int> { "playback-bar-wide", 900 },
                                                std::pair<const char*, int> { "playback-bar-narrow", 700 } })
            {
                backdrop.setSize (width, 48);
                bar.setSize (width, 48);
                test::flushMessages();
                ok &= save (backdrop, out, state);
            }
        }

        {
            // The help window beside the editor, its page showing the context help.
            auto& commands = library.actions().getWindowCommands();
            commands.toggleHelpWindow (true);
            layout.helpParameter = "Sample Gain";
            layout.helpText = "Increase or decrease the gain of the sample before it reaches the effects and the output.";
            test::flushMessages();
            if (auto* window = commands.getHelpWindow(); window != nullptr && window->getContentComponent() != nullptr)
                ok &= save (*window->getContentComponent()->getParentComponent(), out, "help-view");
            else
                ok = false;
            commands.toggleHelpWindow (true);
        }

        if (auto* modals = dynamic_cast<Modals*> (editor.getServices().modals))
        {
            auto& commands = *editor.getCommandManager().getKeyMappings();
            commands.keyPressed (juce::KeyPress (juce::KeyPress::F1Key), &editor);
            test::flushMessages();
            // Well into the credits' climb.
            if (auto* about = dynamic_cast<AboutContent*> (modals->getContent()))
            {
                about->getScroller().stopTimer();
                for (int i = 0; i < 110; ++i)
                    about->getScroller().timerCallback();
            }
            ok &= save (editor, out, "about");
            modals->hide();

            library.actions().getWindowCommands().showKeyMappingEditor();
            test::flushMessages();
            ok &= save (editor, out, "key-editor");
            modals->hide();

            {
                UpdateOffer offer;
                offer.versionText = "1.6.0";
                offer.releaseNotes = "Faster scanning of large libraries\nTempo-synced stretch keeps transients\n"
                                     "New A to Z tag view\nDownloads resume after a dropped connection\n"
                                     "Smaller memory use with big libraries\nFixed: previews stopping early\nMore";
                offer.isAutoCheckOn = [] { return true; };
                UpdateContent update (offer);
                modals->showComponent ("An update is available!", &update, 0, 540, 195);
                test::flushMessages();
                ok &= save (editor, out, "update-dialog");
                modals->hide();
            }

            library.actions().getSampleSelection().selectRow (1);
            test::flushMessages();
            library.actions().getTagActions().askForTagToAdd (false);
            if (auto* dialogs = dynamic_cast<EditorDialogs*> (editor.getServices().tagDialogs))
                if (auto* content = dialogs->getAddTagContent())
                    if (auto* field = dynamic_cast<AddTagSelector*> (&content->getPicker()))
                        field->setText ("Dusty Keys");
            test::flushMessages();
            ok &= save (editor, out, "tag-dialog");
            if (auto* dialogs = dynamic_cast<EditorDialogs*> (editor.getServices().tagDialogs))
                if (auto* content = dialogs->getAddTagContent())
                    if (auto* field = dynamic_cast<AddTagSelector*> (&content->getPicker()))
                        field->setText ("s");
            test::flushMessages();
            ok &= save (editor, out, "tag-picker");
            modals->hide();

            library.actions().getTagActions().askForNewTagName();
            test::flushMessages();
            ok &= save (editor, out, "new-tag-dialog");
            modals->hide();

            if (auto* dialogs = editor.getServices().tagDialogs)
                dialogs->showTagManagement ("Tag management", 540, 195, [] (const TagManagementChoice&) {});
            test::flushMessages();
            ok &= save (editor, out, "tag-management");
            modals->hide();
            test::flushMessages();
        }

        {
            ToolbarView toolbar;
            ActionComponent::setActionsAndInit (toolbar, &library.actions());
            toolbar.setSize (52, 540);
            layout.leftPanelContent = "LocationsView";
            layout.updateAvailable = true;
            layout.newContentAvailable = true;
            test::flushMessages();
            ok &= save (toolbar, out, "toolbar");
            layout.updateAvailable = false;
            layout.newContentAvailable = false;
        }
    }

    ok &= sampleViewShots (out);

    return ok ? 0 : 1;
}
