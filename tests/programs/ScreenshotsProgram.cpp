// Renders the editor's named states to PNG files, one per state, from a
// private data folder with a generated library. Run it through
// scripts/screenshots, which gives it a private HOME. Longer than most: it is
// the one list of every named state and how each is reached.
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
#include "state/LocationFilterState.h"
#include "state/SearchFilterState.h"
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
#include "ui/support/Descendants.h"
#include "controller/SampleSelectionActions.h"
#include "controller/TagActions.h"
#include "controller/WindowCommands.h"
#include "ui/online/UpdateContent.h"
#include "controller/StoreServices.h"
#include "state/FileSource.h"
#include "state/SourceStatus.h"
#include "ui/online/CoverCache.h"
#include "ui/online/CoverLoader.h"
#include "ui/kit/FloatingWindowOverlay.h"
#include "ui/editor/AboutContent.h"
#include "ui/editor/AskForTagComponent.h"
#include "ui/editor/EditorDialogs.h"
#include "ui/browser/SearchView.h"
#include "ui/kit/TagButtonCollection.h"
#include "controller/TagActions.h"
#include "state/TagsModel.h"
#include "ui/kit/Modals.h"
#include "ui/sidepanel/AddTagSelector.h"
#include "ui/sidepanel/TagViewSelector.h"
#include "ui/sidepanel/ToolbarView.h"
#include "ui/editor/Notifications.h"
#include "ui/sampleview/PlaybackControls.h"
#include "ui/editor/VexaWaveEditor.h"
#include "ui/sidepanel/DropTargetOverlay.h"
#include "controller/LibraryActions.h"
#include "controller/ProductActions.h"
#include "controller/SampleSelectionActions.h"
#include "controller/SearchActions.h"
#include "engine/HostParameters.h"
#include "state/SampleListModel.h"
#include "state/SelectedSampleState.h"
#include "ui/browser/RightPanelView.h"
#include "ui/sampleview/ControlsDropdown.h"
#include "ui/sampleview/SampleView.h"
#include "online/ProductDownloadService.h"
#include "platform/MainLog.h"
#include "ui/online/CurrentDownloadsView.h"

#include <iostream>
#include <tuple>

// Brings up the plug-in and its editor inside one process, steers them into a state through shared
// state objects, actions or direct calls, delivers the pending messages, and hands a component to
// save, which paints it to a PNG. main runs the sections in order: a start without a library, a
// long run on one generated library ending in storeShots, then emptyPackShots and sampleViewShots.
// The sections share one database file and the SharedResourcePointer objects, so an Instance must
// be gone before the next section replaces the database. Within a section a state is usually
// undone after its picture, because the next one builds on what is left.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using namespace vexa;

// Size given to the GeneratedLibrary behind the long run of pictures in main. emptyPackShots
// passes 0 instead, and sampleViewShots works from five real audio files.
constexpr int librarySize = 5000;

// One running plug-in with its editor, playing the host's part: it creates the processor at
// construction, the editor in open, and takes both down in the order the framework requires. Only
// one is alive at a time here, since the database and library state behind it are shared by the
// whole process.
struct Instance
{
    // Takes ownership of the raw pointer the plug-in's factory returns. The methods below use it
    // without a null check, so the factory has to return a TonalithPluginProcessor.
    std::unique_ptr<TonalithPluginProcessor> processor { dynamic_cast<TonalithPluginProcessor*> (createPluginFilter()) };
    std::unique_ptr<VexaWaveEditor> editor;

    // Casts on each call and dereferences the result, so it may only be used while the processor
    // lives and its controller is an AppActions.
    AppActions& actions() { return *dynamic_cast<AppActions*> (processor->getController()); }

    // Creates the editor and returns a reference that stays valid until this Instance is
    // destroyed. With waitUntilBuilt false it returns after a single delivery of messages, which
    // lets main catch the screen shown before the content exists; with true it runs the message
    // loop until the content is built, or for 20 seconds at most. Running out of time is not
    // reported, so the caller then goes on with whatever is there.
    VexaWaveEditor& open (bool waitUntilBuilt)
    {
        // The processor remembers the editor it hands out as its active one, but deleting it is
        // the caller's job. That is why the pointer is kept here and the destructor has to
        // announce the deletion.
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
        // The framework expects this call before an editor is deleted: it makes the processor
        // forget its active editor, which would otherwise be left as a dangling pointer. There is
        // no editor if open was never called.
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        // The editor refers to its processor, so it has to go first.
        editor.reset();
        processor.reset();
        // Delivers what the teardown posted now, before the next section closes and replaces the
        // database and library state.
        test::flushMessages();
    }
};

// Paints view with its children at one pixel per unit and writes the result as <state>.png in
// folder, replacing an earlier picture. The view need not be on the desktop, which is why bare
// components on a backdrop work too. It returns false when the file can't be opened or written;
// callers gather that with ok &=, so one failed picture doesn't stop the later ones but still
// makes the program's exit code 1.
bool save (juce::Component& view, const juce::File& folder, const juce::String& state)
{
    const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    const auto file = folder.getChildFile (state + ".png");
    // A FileOutputStream opened on an existing file continues at its end, so an old picture has to
    // be removed or the new data would be appended to it.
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
    // The output stream can't create missing folders, so the parent has to exist before the file
    // is opened.
    file.getParentDirectory().createDirectory();
    constexpr double rate = 44100.0;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (new juce::FileOutputStream (file));
    // Stereo, 16 bits. The writer owns the stream once it has been created, so the unique_ptr lets
    // go of it on the next line; otherwise both would delete it.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 16, {}, 0));
    stream.release();
    // Four seconds at 44100 samples a second, so 176400 samples per channel.
    juce::AudioBuffer<float> buffer (2, (int) (rate * 4.0));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Time since the last hit, which restarts every half second: eight hits in the four
        // seconds, or 120 a minute.
        const auto beat = std::fmod (i / rate, 0.5);
        // The envelope starts each hit at 0.9 and decays fast: about 0.095 after a quarter of a
        // second and 0.01 just before the next hit. That gives the waveform clear separate peaks,
        // and it stays below full scale.
        const auto level = (float) (0.9 * std::exp (-beat * 9.0));
        // The channels get slightly different sine steps, about 218 Hz on the left and 203 Hz on
        // the right, so the two halves of a stereo waveform are not identical.
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, level * (float) std::sin (i * (c == 0 ? 0.031 : 0.029)));
    }
    // The WAV header gets its final length when the writer is destroyed on return, so the file is
    // complete by the time the caller uses it.
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

// The selected-sample panel in each size class, zoomed, and with fades.
// A store pack that holds no audio, the only source, with the search filtered to it.
bool emptyPackShots (const juce::File& out)
{
    // These point at the same objects the plug-in uses in this process. Closing the database or
    // clearing the library here therefore acts on what the next Instance will find.
    juce::SharedResourcePointer<LocalDataService> data;
    juce::SharedResourcePointer<LibraryState> library;
    test::TempFolder samples;
    test::GeneratedLibrary generated (samples.get(), 0);
    // Walks a copy of the list, because removeSource changes the generated sources while the loop
    // is running. Only the pack is left, and with a size of 0 it has no samples.
    for (const auto& source : std::vector<test::GeneratedLibrary::Source> (generated.sources))
        if (source.id != test::GeneratedLibrary::packSourceId)
            generated.removeSource (source.id);
    // The order matters: the old file is closed before it is deleted, and opening afterwards
    // provides an empty database for the generated rows to be written into.
    data->close();
    getDatabaseFile().deleteFile();
    if (! data->open (getDatabaseFile(), true))
        return false;
    {
        // A second, direct connection to the file, in its own block so that it is closed before
        // the service closes and the plug-in starts on the same file.
        auto db = test::openDirectly (getDatabaseFile());
        generated.writeTo (db);
    }
    data->close();
    // Drops the sources left from the section before, so the start-up below fills the library from
    // the new database alone.
    library->clear();

    Instance instance;
    auto& editor = instance.open (true);
    auto pack = library->getSource (test::GeneratedLibrary::packSourceId);
    if (pack == nullptr)
        return false;
    pack->setProductId (9003);
    instance.actions().getProductActions().filterByPack (pack->getId());
    // The table shows its empty-pack label only some time after the filter is set, so the message
    // loop runs until it is visible. If it never appears the picture is still taken when the time
    // is up.
    for (auto* child : editor.getChildren())
        if (auto* panel = dynamic_cast<RightPanelView*> (child))
            test::runMessageLoopUntil ([panel]
                                       { return panel->getTable().getEmptyPackLabel().isVisible(); },
                                       test::generousWaitMs);
    return save (editor, out, "empty-pack");
}

// Takes the pictures that need audio that can really be read: waveform, fades, tempo and size
// classes. It writes five loops to a temporary folder and adds them as a library through the
// running plug-in, rather than writing rows to the database. The states run on one Instance and
// undo what would show in the next. It returns false early when the sample view can't be found,
// and otherwise false if a picture failed.
bool sampleViewShots (const juce::File& out)
{
    juce::SharedResourcePointer<LocalDataService> data;
    // Closed before the file is deleted, as in emptyPackShots. No rows are written beforehand
    // here, because the library is filled through addSource once the instance is running.
    data->close();
    getDatabaseFile().deleteFile();
    juce::SharedResourcePointer<LibraryState>()->clear();
    test::TempFolder samples;
    const auto loops = samples / "Loops";
    // The loop the views show first, and a few beside it for the search picture.
    const char* const names[] = { "Drum Loop 120.wav", "Drum Loop 124.wav", "Drum Fill 120.wav", "Perc Loop 120.wav", "Bass Loop 120.wav" };
    for (const auto* name : names)
        writeLoop (loops.getChildFile (name));

    Instance instance;
    auto& editor = instance.open (true);
    auto& actions = instance.actions();
    actions.getLibraryActions().addSource (loops, {});
    // As the add-library and drop paths do after their sources: the library's total is counted again.
    juce::SharedResourcePointer<LibraryState>()->postSourceAction (SourceActionDetails::Added);
    // An empty search matches everything, so the list is ready once it holds all five loops. The
    // selection below takes its first item and needs it to be there.
    actions.getSearchActions().setSearchText ({});
    test::runMessageLoopUntil ([&actions] { return actions.getSampleList().getTotalSize() == 5; }, 20000);
    actions.getSampleSelection().selectItem (actions.getSampleList().getItem (0), true);

    // The scan's report is answered, as the user would, before the view is shown.
    if (auto* box = dynamic_cast<Modals*> (editor.getServices().modals))
    {
        // The report arrives some time after the scan, so it is waited for by its title. Going on
        // without this could let the box open later, over one of the pictures.
        test::runMessageLoopUntil ([box] { return box->getTitleText() == ScanReport::title; }, test::generousWaitMs);
        box->clickOk();
        test::flushMessages();
    }

    RightPanelView* panel = nullptr;
    for (auto* child : editor.getChildren())
        if (auto* p = dynamic_cast<RightPanelView*> (child))
            panel = p;
    // The panel hands out its sample view as a more general type; the cast gives access to the
    // waveform, slots and overlays used below. Without it none of the following states can be
    // reached.
    auto* view = panel != nullptr ? dynamic_cast<SampleView*> (&panel->getSampleView()) : nullptr;
    if (view == nullptr)
        return false;
    // The waveform is read in the background. The channel count is checked as well because a
    // thumbnail with nothing in it yet can already count as fully loaded; the loops are stereo, so
    // 2 means that the real file has arrived.
    test::runMessageLoopUntil ([view] { return view->getWaveform().getThumbnail().isFullyLoaded()
                                               && view->getWaveform().getThumbnail().getNumChannels() == 2; },
                               20000);

    // Heights as the user drags the handle.
    const auto setHeight = [panel, view] (int height)
    {
        auto& handle = panel->getResizeHandle();
        // A single drag may not land on the wanted height, so the remaining difference is dragged
        // again, up to four times. Nothing is sent when the height already fits.
        for (int attempt = 0; attempt < 4 && view->getHeight() != height; ++attempt)
        {
            const juce::Point<float> start { 20.0f, 5.0f };
            // Dragging up makes the view taller, so the distance is the current height minus the
            // wanted one. From 120 to 150 that is -30: the drag ends 30 pixels above its start and
            // the view grows by 30.
            const auto end = start.translated (0.0f, (float) (view->getHeight() - height));
            const auto now = juce::Time::getCurrentTime();
            const auto event = [&] (juce::Point<float> at)
            {
                // The position is relative to the handle, and start is passed as the mouse-down
                // position in both events, so the drag distance the panel works out is exactly end
                // minus start.
                return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                                         juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &handle, &handle, now, start,
                                         now, 1, false);
            };
            // The events go straight to the panel's handlers, so no real mouse and no window on
            // the desktop is needed.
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

    // The README's picture: a search typed, its rows, the selected sample shown large.
    // Once the loops are analysed, so the rows show their tempo.
    test::runMessageLoopUntil ([]
                               {
                                   for (const auto& source : juce::SharedResourcePointer<LibraryState>()->getSources())
                                       if (source->getAnalysedCount() < source->getFileCount())
                                           return false;
                                   return true;
                               },
                               30000);
    // Three of the five file names contain the word (two drum loops and the drum fill), which is
    // the count the next line waits for.
    actions.getSearchActions().setSearchText ("Drum");
    test::runMessageLoopUntil ([&actions] { return actions.getSampleList().getTotalSize() == 3; }, 20000);
    // Selected as a click on its row selects it, so the table shows the row selected.
    actions.getSampleSelection().selectRow (1);
    // Selecting another row loads another file, so the waveform has to be waited for again.
    test::runMessageLoopUntil ([view] { return view->getWaveform().getThumbnail().isFullyLoaded()
                                               && view->getWaveform().getThumbnail().getNumChannels() == 2; },
                               20000);
    test::flushMessages();
    ok &= save (editor, out, "search-with-sample");
    // Back to the full list, since the multi-selection further down takes its real item from the
    // first row.
    actions.getSearchActions().setSearchText ({});
    test::runMessageLoopUntil ([&actions] { return actions.getSampleList().getTotalSize() == 5; }, 20000);

    // The small class's tag dropdown opened: its menu window drawn over the editor.
    setHeight (150);
    if (auto* dropdown = view->getSlot (SampleView::Slot::tagsDropdown))
    {
        const auto now = juce::Time::getCurrentTime();
        // The dropdown reacts to the mouse button being let go, so a mouse-up alone, sent directly
        // to it, opens the menu.
        dropdown->mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                             juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure, 0.0f,
                                             0.0f, 0.0f, 0.0f, dropdown, dropdown, now, { 5.0f, 5.0f }, now, 1, false));
        test::flushMessages();
        // An open menu is a desktop window of its own and not a child of the editor, so an
        // ordinary snapshot of the editor would miss it. The editor is painted first, and the
        // other visible desktop windows are then drawn on top of that image.
        auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != nullptr && window != &editor && window->isVisible())
            {
                juce::Graphics g (image);
                // Turns the window's place on the screen into a place in the picture. A menu at
                // (310, 420) over an editor at (10, 20) is drawn at (300, 400).
                const auto at = window->getScreenPosition() - editor.getScreenPosition();
                g.drawImageAt (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), at.x, at.y);
            }
        const auto file = out.getChildFile ("tag-dropdown.png");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        ok &= stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
        std::cout << "wrote " << file.getFullPathName() << std::endl;
        // An open menu would stay up during the states that follow.
        juce::PopupMenu::dismissAllActiveMenus();
        test::flushMessages();
    }

    auto& layout = *actions.getModel().getLayoutState();
    // The range is in fractions of the sample, with 0 to 1 being the whole of it, as it is set
    // back to below. 0.2 to 0.45 is a quarter of the four-second loop, from 0.8 to 1.8 seconds.
    layout.setWaveformViewRange (0.2, 0.45);
    test::flushMessages();
    ok &= save (editor, out, "sample-view-zoomed");
    layout.setWaveformViewRange (0.0, 1.0);
    test::flushMessages();

    auto& parameters = instance.processor->getParameterState();
    // The values are in the parameters' own units, while the host-side setter expects 0 to 1,
    // hence the conversion. Setting them the way a host does also informs the parameters'
    // listeners.
    for (const auto& [id, value] : { std::pair<juce::String, float> { HostParameters::fadeIn, 0.15f }, { HostParameters::fadeOut, 0.2f } })
        if (auto* parameter = parameters.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    auto& selected = *actions.getModel().getSelectedSampleState();
    // Moves the sample's start and end inwards as fractions of its length. The synchronous message
    // below makes the listeners follow before the wait for the fade overlays begins.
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
                               test::generousWaitMs);
    ok &= save (editor, out, "sample-view-fades");

    // Many samples selected together: the real loop among ids the library mostly lacks.
    {
        auto& selection = *actions.getModel().getMultipleSelectionModel();
        FileIdSet ids;
        if (auto item = actions.getSampleList().getItem (0))
            ids.insert (item->getListId());
        // Fills the set up to exactly 1234 ids. With the real item in it, 1233 invented ids are
        // added, from 100000 to 101232; an id that is already present doesn't count twice, because
        // the loop tests the size of the set and not the number of rounds.
        for (int id = 100000; (int) ids.size() < 1234; ++id)
            ids.insert (id);
        selection.replaceSelection (ids);
        test::flushMessages();
        ok &= save (editor, out, "multi-selection");
        // Without this the multi-selection would keep the place of the sample view, which the next
        // pictures need.
        selection.clear();
        test::flushMessages();
    }

    // The knob row in the largest size class, with a gain and the filters on.
    setHeight (260);
    for (const auto& [id, value] : { std::pair<juce::String, float> { HostParameters::gain, 0.5f }, { HostParameters::filtersEnabled, 1.0f },
                                     { HostParameters::lowPassCutoff, 100.0f }, { HostParameters::highPassCutoff, 30.0f } })
        if (auto* parameter = parameters.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    test::flushMessages();
    // Only the sample view is painted here, not the whole editor, so the row of knobs fills more
    // of the picture.
    ok &= save (*view, out, "knob-row");

    // The FX call-out of the smallest size class, opened by its button.
    setHeight (120);
    if (auto* fx = dynamic_cast<ControlsDropdown*> (view->getSlot (SampleView::Slot::controlsDropdown)))
    {
        fx->openCallOut();
        // The call-out opens by itself on the message loop and is a component apart from the
        // editor, so it is waited for and then saved alone. It is asked for again after the wait,
        // because the pointer is null if it never opened.
        test::runMessageLoopUntil ([fx] { return fx->getCallOut() != nullptr && fx->getCallOut()->isShowing(); }, test::generousWaitMs);
        test::flushMessages();
        if (auto* box = fx->getCallOut())
            ok &= save (*box, out, "fx-call-out");
        else
            ok = false;
    }
    return ok;
}

// The store's pages: signing in, the packs as a list and as covers, and the
// strip of the chosen pack above the table. The account is filled in place
// and the covers wait in their cache, so nothing is fetched.
bool storeShots (Instance& instance, VexaWaveEditor& editor, const juce::File& out)
{
    // Works on the Instance that main has been using and puts back at the end what it hid or
    // switched. The login page has to come first, while the account still holds no login.
    bool ok = true;
    juce::SharedResourcePointer<StoreServices> store;
    juce::SharedResourcePointer<CoverLoader> covers;
    auto& account = store->getAccount().getAccount();
    auto& layout = *instance.actions().getModel().getLayoutState();

    // The earlier states' dropdown and toasts stay out of these pictures, and
    // no library is busy (which would block signing in).
    juce::Component* floating = editor.getServices().floatingOverlay;
    auto* toasts = dynamic_cast<juce::Component*> (editor.getServices().toasts);
    for (auto* c : std::initializer_list<juce::Component*> { floating, toasts })
        if (c != nullptr)
            c->setVisible (false);
    instance.actions().stopAnalysis();
    juce::SharedResourcePointer<LibraryState> sources;
    // Clears only the busy bits and leaves the other status bits as they are. The change message
    // sent after the loop reaches its listeners in the flush below.
    for (auto& source : sources->getSources())
        source->setStatusBits (SourceStatus::busyMask, false);
    sources->sendChangeMessage();

    layout.leftPanelContent = "AccountView";
    layout.leftPanelOpen = true;
    test::flushMessages();
    ok &= save (editor, out, "login-page");

    // The titles and colours are paired by index, and the loop's length comes from the titles
    // alone, so a new title needs a colour as well.
    const char* titles[] = { "Analog Drum Machines", "Deep House Chords", "Lo-Fi Keys", "Modular Textures",
                             "Trap Essentials", "Vocal Chops Vol. 2", "Cinematic Hits" };
    const juce::uint32 colours[] = { 0xff3355aa, 0xffaa5533, 0xff44aa66, 0xff8844aa, 0xffaa3366, 0xff33aaaa, 0xffaaaa33 };
    std::vector<std::shared_ptr<Product>> products;
    for (size_t i = 0; i < std::size (titles); ++i)
    {
        auto product = std::make_shared<Product>();
        // The ids run from 9001 to 9007 in the order of the titles. The pack strip below uses
        // 9002, the second title, which is also the one product with two genres.
        product->id = 9001 + (juce::int64) i;
        product->title = titles[i];
        // The remainders vary the rows: titles 1, 4 and 7 get the first vendor, and the genre
        // changes from one title to the next.
        product->vendors = { { i % 3 == 0 ? "Vexa Originals" : "Night Shift Audio", "https://shop.example/label" } };
        product->genres = { { i % 2 == 0 ? "House" : "Hip Hop", "https://shop.example/genre" } };
        if (i == 1)
            product->genres.push_back ({ "Deep House", "https://shop.example/deep" });
        products.push_back (product);

        juce::Image cover (juce::Image::RGB, 300, 300, true);
        {
            juce::Graphics g (cover);
            g.setGradientFill (juce::ColourGradient (juce::Colour (colours[i]), 0, 0, juce::Colour (colours[i]).darker (0.8f), 300, 300, false));
            g.fillAll();
            g.setColour (juce::Colours::white);
            g.setFont (34.0f);
            g.drawFittedText (titles[i], 20, 20, 260, 260, juce::Justification::centred, 3);
        }
        // The cache finds a cover by the product's title, so a file written under that name
        // beforehand is what the loader will find for this product.
        const auto file = CoverCache::coverFile (titles[i]);
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::JPEGImageFormat jpeg;
        jpeg.writeImageToStream (cover, stream);
    }
    // Makes the loader forget covers it already holds in memory, so the pages show the files just
    // written.
    covers->clearMemoryCache();
    account.setUsername ("producer@example.com");
    account.setProducts (products);
    account.setLogin ("token", 3600);
    layout.showCoverView = false;
    // Sent once, after user name, products and login are set, so that listeners see the finished
    // account and not a half-filled one.
    account.sendChangeMessage();
    test::flushMessages();
    ok &= save (editor, out, "account-list");

    layout.showCoverView = true;
    test::flushMessages();
    // Painting is what makes the page ask for the covers in view, so a snapshot is taken and
    // thrown away, the loader is given time to finish, and the flush delivers the results. A few
    // rounds let covers follow that were only asked for after an earlier round.
    for (int round = 0; round < 3; ++round)
    {
        editor.createComponentSnapshot (editor.getLocalBounds());
        test::flushMessages();
        covers->waitUntilIdle (5000);
        test::flushMessages();
    }
    ok &= save (editor, out, "account-covers");

    // Ties the library's pack to the second product, 9001 + 1, so that the strip opened for 9002
    // belongs to a pack the library holds.
    if (auto pack = juce::SharedResourcePointer<LibraryState>()->getSource (test::GeneratedLibrary::packSourceId))
        pack->setProductId (9002);
    instance.actions().showProductInfo (9002);
    for (int round = 0; round < 3; ++round)
    {
        editor.createComponentSnapshot (editor.getLocalBounds());
        covers->waitUntilIdle (5000);
        test::flushMessages();
    }
    ok &= save (editor, out, "pack-strip");

    // Logs out and returns to the tags page, because the account is shared beyond this editor, and
    // shows the overlays hidden at the start again.
    instance.actions().hideProductInfo();
    account.clearLogin();
    account.sendChangeMessage();
    layout.leftPanelContent = "TagsView";
    for (auto* c : std::initializer_list<juce::Component*> { floating, toasts })
        if (c != nullptr)
            c->setVisible (true);
    test::flushMessages();
    return ok;
}
} // namespace

// Returns 2 for a wrong command line, 1 when the generated database can't be opened or a picture
// failed, and 0 otherwise. The blocks are more than grouping: the end of a block destroys its
// Instance, which has to happen before the next section deletes the database file they have in
// common.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vexa_screenshots <output folder>" << std::endl;
        return 2;
    }

    // Has to be created before any component and to outlive them all, so it stands first in main.
    const juce::ScopedJuceInitialiser_GUI juce;
    test::installQuietXErrorHandler();
    // Reads the argument as UTF-8, so a folder name with other than plain ASCII letters survives.
    // juce::File expects an absolute path.
    const juce::File out { juce::String (juce::CharPointer_UTF8 (argv[1])) };
    out.createDirectory();
    bool ok = true;

    {
        // No library yet: the first-run screen.
        Instance fresh;
        // Opened without waiting, so that the first picture shows the editor before its content is
        // built; the wait comes between that picture and the next. This section deletes no
        // database, so it relies on the data folder starting out empty.
        auto& editor = fresh.open (false);
        ok &= save (editor, out, "startup");
        test::runMessageLoopUntil ([&editor]
                                   { return editor.isContentBuilt(); },
                                   20000);
        ok &= save (editor, out, "intro");

        // Behind the first-run screen, the table asks for a library half a second on.
        for (auto* child : editor.getChildren())
        {
            // The intro screen is recognised by its class name inside the compiler's type name,
            // which may carry extra characters, hence contains and not a comparison. Hiding it
            // uncovers the table behind.
            if (juce::String (typeid (*child).name()).contains ("IntroScreen"))
                child->setVisible (false);
            if (auto* panel = dynamic_cast<RightPanelView*> (child))
                test::runMessageLoopUntil ([panel]
                                           { return panel->getTable().getEmptyLibraryLabel().isVisible(); },
                                           test::generousWaitMs);
        }
        ok &= save (editor, out, "empty-library");
    }

    {
        juce::SharedResourcePointer<LocalDataService> data;
        test::TempFolder samples;
        test::GeneratedLibrary generated (samples.get(), librarySize);
        generated.keepLocalSourcesMissing();
        // The same preparation as in emptyPackShots: close, delete, open afresh, write the rows
        // through a direct connection, close again and clear the library state, so that the
        // plug-in starts from this file alone. A database that fails to open ends the program,
        // since the pictures after it depend on the rows.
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
                    // A triggered click is delivered as a message, so the box closes only in the
                    // flush after the loop. The break keeps a second button from being pressed
                    // too.
                    button->triggerClick();
                    break;
                }
            test::flushMessages();
        }
        ok &= save (editor, out, "results");

        auto& layout = *library.actions().getModel().getLayoutState();
        layout.leftPanelOpen = false;
        // Informs the listeners before returning, so the editor is laid out anew by the time it is
        // painted.
        layout.sendSynchronousChangeMessage();
        ok &= save (editor, out, "side-panel-closed");
        layout.leftPanelOpen = true;
        layout.sendSynchronousChangeMessage();

        // The tags page on its genre tab (the side panel's own state shows the
        // tag tab). Only a tab click switches the page.
        layout.leftPanelContent = "TagsView";
        test::flushMessages();
        auto* tagPage = test::findDescendant<TagViewSelector> (editor);
        // Calls the tab's handler directly. The check is needed because calling an empty
        // std::function throws.
        if (tagPage != nullptr && tagPage->genreButton.onClick != nullptr)
            tagPage->genreButton.onClick();
        test::flushMessages();
        ok &= save (editor, out, "tags-page");
        if (tagPage != nullptr && tagPage->tagButton.onClick != nullptr)
            tagPage->tagButton.onClick();
        test::flushMessages();

        {
            // Three rows marked for a batch change; the multi-selection's panel takes the sample's place.
            auto& actions = library.actions();
            auto& selection = *actions.getModel().getMultipleSelectionModel();
            // Row 3 is left out on purpose of showing marks that are not in one unbroken run.
            for (int row : { 1, 2, 4 })
                selection.addItem (actions.getSampleList().getItem (row));
            selection.sendSynchronousChangeMessage();
            test::flushMessages();
            ok &= save (editor, out, "multi-selection-three-rows");
            selection.clear();
            selection.sendSynchronousChangeMessage();

            // A search that finds nothing: the suggestions replace the rows.
            actions.getSearchActions().setSearchText ("no such sample anywhere");
            test::flushMessages();
            ok &= save (editor, out, "no-results");
            // Brings the rows back for the states that follow.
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
            // The page id alone doesn't name a state: SettingsView appears twice and differs only
            // in the flag, which selects its general part when true and its database part when
            // false.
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
                // The old status values are kept so both libraries can be put back after the
                // picture.
                const auto busy = all[0]->getStatus(), kept = all[1]->getStatus();
                // 123 of 456 files analysed puts the progress at about 27 percent, clearly neither
                // empty nor full.
                all[0]->setFileCount (456);
                all[0]->setAnalysedCount (123);
                sources->setSourceStatus (all[0]->getId(), SourceStatus::Analysing | SourceStatus::BeingAnalysed, true);
                // Added to the bits the second library already has, while the first library is
                // given its busy bits alone.
                sources->setSourceStatus (all[1]->getId(), kept | SourceStatus::KeepMissing, true);
                layout.leftPanelContent = "LocationsView";
                test::flushMessages();
                ok &= save (editor, out, "side-panel-libraries");
                sources->setSourceStatus (all[0]->getId(), busy, true);
                sources->setSourceStatus (all[1]->getId(), kept, true);
                test::flushMessages();
            }
            library.actions().getSearchActions().setSearchText ("kick");
            // Saves the search that is in force, so the text has to be set before this call.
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
                // The overlay belongs to a drag over the window; it is switched on by hand here
                // and off again, so that no drag is needed.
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
                // Typed one letter at a time with a change notification each, as a user would, so
                // the field goes through its pause before it suggests anything.
                field.getEditor().setText ("S", true);
                test::flushMessages();
                field.getEditor().setText ("Sn", true);
                // The editor posts its text change: deliver it, then wait out the pause.
                test::flushMessages();
                test::runMessageLoopUntil ([&]
                                           { return ! field.isWaitingForPause(); },
                                           test::generousWaitMs);
                test::flushMessages();
                ok &= save (editor, out, "search-suggestions");
                // The open list and the typed text would otherwise show up in the saved-search
                // picture.
                field.closeList();
                actions.getSearchActions().clearSearch (false);
                test::flushMessages();

                actions.getTagActions().addTextTag ("kick");
                test::flushMessages();
                actions.getSearchActions().saveSearch ("Kick tag");
                test::flushMessages();
                bar->getSavedSearches().setOpen (true);
                test::flushMessages();
                ok &= save (editor, out, "saved-searches");
                bar->getSavedSearches().setOpen (false);
                actions.getSearchActions().clearSearch (false);
                test::flushMessages();

                // The fixed chips at the head of the search field: favourites,
                // a library or a folder, loops or one-shots, recent and selected files.
                auto& searchFilter = *actions.getModel().getSearchFilterState();
                auto& locationFilter = *actions.getModel().getLocationFilterState();
                const auto sources = juce::SharedResourcePointer<LibraryState>()->getSources();
                if (! sources.empty())
                {
                    searchFilter.onlyShowFavouriteSounds = true;
                    searchFilter.showLoops = SearchFilterState::loopsOnly;
                    locationFilter.setLibraryIncluded (sources.front()->getId(), true, true);
                    test::flushMessages();
                    ok &= save (editor, out, "fixed-chips");

                    // The second picture replaces the library by its root folder and loops by
                    // one-shots, and adds the selected and recent chips. The favourites chip stays
                    // on from the first.
                    const auto root = sources.front()->getRootFolderId();
                    locationFilter.selectFolder (sources.front()->getRoot().getFullPathName(), sources.front()->getId(), { root }, { root });
                    searchFilter.showLoops = SearchFilterState::oneShotsOnly;
                    searchFilter.onlyShowMultiselected = true;
                    searchFilter.showRecentFiles = true;
                    test::flushMessages();
                    ok &= save (editor, out, "fixed-chips-folder");

                    // Every filter set for the two pictures is taken back, or the later states
                    // would show a narrowed list.
                    searchFilter.showRecentFiles = false;
                    searchFilter.onlyShowMultiselected = false;
                    searchFilter.onlyShowFavouriteSounds = false;
                    searchFilter.showLoops = SearchFilterState::allSamples;
                    locationFilter.clearLocationFilter();
                    test::flushMessages();
                }
            }

            // The chip row wrapping onto more lines, and stopping at an overflow button.
            juce::SharedResourcePointer<TagsModel> tags;
            std::vector<TagNode::Ptr> chips;
            // Takes the eight tag ids from the first generated one onwards and skips an id that
            // has no tag.
            for (int id = test::GeneratedLibrary::firstTagId; id < test::GeneratedLibrary::firstTagId + 8; ++id)
                if (auto tag = tags->getTagById (id))
                    chips.push_back (tag);
            for (auto mode : { TagButtonCollection::LayoutMode::wrap, TagButtonCollection::LayoutMode::overflow })
            {
                TagButtonCollection row;
                row.setOpaque (false);
                // The same chips in the same width: 120 high leaves room for several lines, while
                // 24 leaves room for one and forces the overflow button.
                row.setBounds (0, 0, 260, mode == TagButtonCollection::LayoutMode::wrap ? 120 : 24);
                row.setLayoutMode (mode);
                row.setTags (chips, true);
                juce::Component backdrop;
                // Ten more than the row in both directions, which with the row at (5, 5) leaves a
                // border of five pixels: 270 by 130 when wrapping, 270 by 34 with overflow.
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
            // Answers the question so that the box is gone before the toasts are shown.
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
            // The same message object is used again. The button texts are still in it, but the
            // flags no longer ask for buttons.
            toast.type = ToastMessage::success;
            toast.text = "Library added.";
            toast.flags = ToastMessage::autoCloseFlag;
            toasts->showToast (toast);
            // Moves the toasts' animation on by hand, so that they have slid in without waiting
            // for a timer.
            for (int i = 0; i < 20; ++i)
                toasts->step();
            ok &= save (editor, out, "toast");
            // Answered and slid away, so the states after this one show no toast.
            for (const auto& shown : toasts->getToasts())
                if (shown->getSecondButton().isVisible())
                    shown->getSecondButton().triggerClick();
            test::flushMessages();
            // The steps are bounded, at twice the countdown, so a toast that never goes away can't
            // hang the program. One that is left counts as a failure below.
            for (int i = 0; i < Notifications::Toast::countdownTicks * 2 && ! toasts->getToasts().empty(); ++i)
                toasts->step();
            ok &= toasts->getToasts().empty();
        }

        {
            // The playback bar on the window's background, wide and narrow.
            struct Backdrop : juce::Component
            {
                void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff0a0a0a)); }
            } backdrop;
            PlaybackControls bar;
            // The bar is created outside the editor, so it has to be given its actions by hand
            // before it can show anything of the plug-in's state.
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
            // The same call that opened the window now closes it, as it toggles.
            commands.toggleHelpWindow (true);
        }

        {
            // The downloads window's content with a task in each state.
            juce::SharedResourcePointer<LibraryState> sources;
            juce::SharedResourcePointer<LocalDataService> data;
            juce::SharedResourcePointer<MainLog> log;
            // A service made only for this picture. Nothing is queued in it: the tasks below are
            // invented and go straight to the view, so no download runs.
            ProductDownloadService downloads ({ *sources, *data, *log });
            struct WindowBackground : juce::Component
            {
                void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff0a0a0a)); }
            } window;
            window.setSize (300, 300);
            CurrentDownloadsView view (downloads, nullptr);
            ActionComponent::setActionsAndInit (view, &library.actions());
            window.addAndMakeVisible (view);
            view.setSize (300, 300);
            std::vector<CurrentTask::Ptr> tasks;
            const std::tuple<DownloadTaskState, const char*, float> shown[] = {
                { downloadAllRow, "124", 0.0f },
                { sampleDownloading, "Deep Kick 03.wav", 0.62f },
                { archiveDownloading, "Deep House Essentials.zip", 0.35f },
                { expanding, "Analog Drums.zip", 0.8f },
                { sampleQueued, "Snare Roll 120.wav", 0.0f },
                { expansionQueued, "Tape Loops.zip", 0.0f },
                { taskFinished, "Hat Loop 126.wav", 1.0f },
                { taskError, "Bass Stab 02.wav", 0.0f },
            };
            for (const auto& [state, name, progress] : shown)
            {
                // The second number counts from 1, so the tasks have different ids.
                auto task = std::make_shared<CurrentTask> (1, (int) tasks.size() + 1, name);
                task->state = state;
                task->progress = progress;
                tasks.push_back (task);
            }
            view.showTasks (tasks);
            test::flushMessages();
            ok &= save (window, out, "downloads-window");
            // Stopped while still in scope; the view, declared later, is destroyed before the
            // service it refers to.
            downloads.shutdown();
        }

        if (auto* modals = dynamic_cast<Modals*> (editor.getServices().modals))
        {
            auto& commands = *editor.getCommandManager().getKeyMappings();
            // Opens the about box by its shortcut, through the key mappings a real key press would
            // take.
            commands.keyPressed (juce::KeyPress (juce::KeyPress::F1Key), &editor);
            test::flushMessages();
            // Well into the credits' climb.
            if (auto* about = dynamic_cast<AboutContent*> (modals->getContent()))
            {
                // With its timer stopped the scroller moves by the 110 calls below and nothing
                // else, so the credits stand at the same place in each run.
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
                // The box was only given a pointer to update, a local object, so it has to let go
                // of it before the scope ends.
                modals->hide();
            }

            // The dialog adds a tag to the selected sample, so a row has to be selected first.
            library.actions().getSampleSelection().selectRow (1);
            test::flushMessages();
            library.actions().getTagActions().askForTagToAdd (false);
            if (auto* dialogs = dynamic_cast<EditorDialogs*> (editor.getServices().tagDialogs))
                if (auto* content = dialogs->getAddTagContent())
                    if (auto* field = dynamic_cast<AddTagSelector*> (&content->getPicker()))
                        field->setText ("Dusty Keys");
            test::flushMessages();
            ok &= save (editor, out, "tag-dialog");
            // The dialog stays open from the picture before; only the typed text changes, to a
            // single letter that gives the picker something to match.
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
            // Both flags are shown by the toolbar, and are taken back after the picture so that
            // the store pages appear without them.
            layout.updateAvailable = true;
            layout.newContentAvailable = true;
            test::flushMessages();
            ok &= save (toolbar, out, "toolbar");
            layout.updateAvailable = false;
            layout.newContentAvailable = false;
        }

        // Last on this instance, because it stops the analysis and changes the account and the
        // pack's product id.
        ok &= storeShots (library, editor, out);
    }

    // Called after the block above has ended, since both functions delete the database file that
    // its Instance was using. Each creates its own Instance and destroys it before returning.
    ok &= emptyPackShots (out);
    ok &= sampleViewShots (out);

    return ok ? 0 : 1;
}
