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
#include "ui/shell/Modals.h"
#include "ui/shell/Notifications.h"
#include "ui/sampleview/PlaybackControls.h"
#include "ui/shell/VexaWaveEditor.h"

#include <iostream>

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
    }

    {
        juce::SharedResourcePointer<LocalDataService> data;
        test::TempFolder samples;
        test::GeneratedLibrary generated (samples.get(), librarySize);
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
    }

    return ok ? 0 : 1;
}
