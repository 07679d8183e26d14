/*
 * Drives a ToolbarView attached to the actions of a real processor and editor, and compares its
 * geometry, visibility, toggle states and repaints with fixed expectations. State travels through
 * the shared layout(): a test writes a field there, flushes the message queue and reads the
 * buttons, or clicks a button and reads the field back. Time-dependent behaviour is made countable
 * by stopping the toolbar's timer and calling tick() by hand. Each test first calls
 * openWithToolbar(), and TearDown() destroys the toolbar before the editor and processor it
 * depends on.
 */
#include "ui/support/EditorFixture.h"
#include "ui/support/PaintCounter.h"

#include "state/MidiState.h"
#include "ui/sidepanel/ToolbarView.h"

namespace vexa
{

// A toolbar of its own on the instance of a real editor, as the side panel mounts it.
struct Toolbar : test::EditorFixture
{
    std::unique_ptr<ToolbarView> toolbar;

    void openWithToolbar (int height = 400)
    {
        openEditor();
        toolbar = std::make_unique<ToolbarView>();
        // The actions belong to the processor's controller, so the toolbar holds on to something
        // it does not own. Bounds are set after this and the queue is flushed last, so tests start
        // from a settled layout.
        ActionComponent::setActionsAndInit (*toolbar, &actions());
        toolbar->setBounds (0, 0, 52, height);
        test::flushMessages();
    }

    // A note played through the processor, as a host would send it.
    void playANote()
    {
        // The processor is configured before the block is processed: no inputs, two outputs, and a
        // block size equal to the buffer's 256 samples. The note sits at sample 0, so it falls
        // inside this single block.
        auto& played = *this->processor;
        played.setPlayConfigDetails (0, 2, 48000.0, 256);
        played.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        played.processBlock (buffer, midi);
    }

    void TearDown() override
    {
        // The toolbar has to go first, because the base TearDown() destroys the processor whose
        // controller supplied its actions.
        toolbar.reset();
        EditorFixture::TearDown();
    }
};

TEST_F (Toolbar, PlacesItsButtonsFromTheTopAndTheBottom)
{
    // The y values below hold for this height. The settings button, for example, ends at 351 + 30
    // = 381, 19 px above the bottom edge.
    openWithToolbar (400);
    EXPECT_EQ (toolbar->getName(), "Toolbar");
    // Some of these rectangles overlap on purpose of the layout: the badge lies inside the account
    // button, and the warning icon covers the location button's upper right corner, reaching x =
    // 43 where the button ends at 40.
    const struct
    {
        juce::Component* child;
        juce::Rectangle<int> bounds;
    } cases[] = {
        { &toolbar->getAccountButton(), { 11, 14, 31, 30 } },
        { &toolbar->getNewContentBadge(), { 11, 17, 14, 14 } },
        { &toolbar->getLocationButton(), { 12, 55, 28, 32 } },
        { &toolbar->getWarningIcon(), { 30, 57, 13, 13 } },
        { &toolbar->getTagsButton(), { 12, 99, 28, 30 } },
        { &toolbar->getDebugButton(), { 10, 174, 30, 30 } },
        { &toolbar->getUpdateButton(), { 10, 213, 33, 33 } },
        { &toolbar->getMidiButton(), { 11, 259, 30, 30 } },
        { &toolbar->getHelpButton(), { 11, 305, 30, 30 } },
        { &toolbar->getSettingsButton(), { 11, 351, 30, 30 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.child->getBounds(), c.bounds) << c.child->getName();
    // The light and the spinner are exposed as areas rather than as child components, so they are
    // compared apart from the table.
    EXPECT_EQ (toolbar->getMidiLightArea(), juce::Rectangle<int> (36, 255, 7, 7));
    EXPECT_EQ (toolbar->getSpinnerArea(), juce::Rectangle<int> (19, 66, 13, 12));
}

TEST_F (Toolbar, PageButtonsFollowTheSidePanelsPageAndOtherPagesLeaveThemAlone)
{
    openWithToolbar();
    // The order of the rows matters, since one toolbar lives through them all. "AccountView" turns
    // the account button on, and the two pages after it have no button expected to change, so
    // account is still true for them.
    const struct
    {
        const char* page;
        bool tags, location, settings, account;
    } cases[] = {
        { "TagsView", true, false, false, false },
        { "LocationsView", false, true, false, false },
        { "SettingsView", false, false, true, false },
        { "AccountView", false, false, false, true },
        { "DebugView", false, false, false, true },
        { "SavedSearchView", false, false, false, true },
    };
    for (const auto& c : cases)
    {
        layout().leftPanelContent = c.page;
        test::flushMessages();
        EXPECT_EQ (toolbar->getTagsButton().getToggleState(), c.tags) << c.page;
        EXPECT_EQ (toolbar->getLocationButton().getToggleState(), c.location) << c.page;
        EXPECT_EQ (toolbar->getSettingsButton().getToggleState(), c.settings) << c.page;
        EXPECT_EQ (toolbar->getAccountButton().getToggleState(), c.account) << c.page;
    }

    // Checked as hidden first, so that the visibility found after the flags are set can only come
    // from the flags.
    EXPECT_FALSE (toolbar->getNewContentBadge().isVisible());
    EXPECT_FALSE (toolbar->getUpdateButton().isVisible());
    EXPECT_FALSE (toolbar->getDebugButton().isVisible());
    layout().newContentAvailable = true;
    layout().updateAvailable = true;
    layout().showDiagnostic = true;
    layout().showHelpWindow = true;
    test::flushMessages();
    EXPECT_TRUE (toolbar->getNewContentBadge().isVisible());
    EXPECT_TRUE (toolbar->getUpdateButton().isVisible());
    EXPECT_TRUE (toolbar->getDebugButton().isVisible());
    EXPECT_TRUE (toolbar->getHelpButton().getToggleState());
}

TEST_F (Toolbar, ButtonsOpenTheirPagesAndTheDebugButtonOpensAClosedPanel)
{
    openWithToolbar();
    const struct
    {
        juce::Button* button;
        const char* page;
    } cases[] = {
        { &toolbar->getTagsButton(), "TagsView" },
        { &toolbar->getLocationButton(), "LocationsView" },
        { &toolbar->getSettingsButton(), "SettingsView" },
        { &toolbar->getAccountButton(), "AccountView" },
        { &toolbar->getDebugButton(), "DebugView" },
    };
    for (const auto& c : cases)
    {
        // Page and panel are reset for each case; otherwise the result of the previous click could
        // satisfy the checks.
        layout().leftPanelContent = "";
        layout().leftPanelOpen = false;
        test::flushMessages();
        c.button->triggerClick();
        // triggerClick() only posts the click, so the page changes once the queue has run.
        test::flushMessages();
        EXPECT_EQ (layout().leftPanelContent.get(), juce::String (c.page));
        // The open flag is expected for these three buttons; for location and settings the test
        // checks the page alone.
        if (c.button == &toolbar->getDebugButton() || c.button == &toolbar->getTagsButton()
            || c.button == &toolbar->getAccountButton())
        {
            EXPECT_TRUE (layout().leftPanelOpen.get()) << c.page;
        }
    }
}

TEST_F (Toolbar, HoveringAButtonShowsItsHelpAndLeavingClearsIt)
{
    openWithToolbar();
    auto& tags = toolbar->getTagsButton();
    // Setting the state stands in for the mouse. No messages are flushed before the checks, so the
    // help must be written during the state change itself.
    tags.setState (juce::Button::buttonOver);
    EXPECT_EQ (layout().helpParameter.get(), "Show Tags");
    EXPECT_TRUE (layout().helpText.get().startsWith ("The Tags Panel shows all of your tags"));
    tags.setState (juce::Button::buttonNormal);
    EXPECT_EQ (layout().helpParameter.get(), "");
    EXPECT_EQ (layout().helpText.get(), "");
}

TEST_F (Toolbar, ARealMidiNoteLightsTheLightForFourTicks)
{
    openWithToolbar();
    // The first notice at init lights it once; let that pass.
    toolbar->stopTimer();
    // A lit light goes out on the fifth tick, so six ticks put it out with one to spare.
    for (int i = 0; i < 6; ++i)
        toolbar->tick();
    // If the light were still on here, the wait after the note would succeed at once and prove
    // nothing.
    ASSERT_FALSE (toolbar->isMidiLightOn());

    playANote();
    ASSERT_TRUE (test::runMessageLoopUntil ([this]
                                            { return toolbar->isMidiLightOn(); },
                                            test::generousWaitMs));
    // Stopped again so that the calls below are the only ticks that count against the light.
    toolbar->stopTimer();
    for (int i = 0; i < 4; ++i)
    {
        toolbar->tick();
        EXPECT_TRUE (toolbar->isMidiLightOn()) << "tick " << i + 1;
    }
    // Ticks one to four leave the light on; this fifth one turns it off.
    toolbar->tick();
    EXPECT_FALSE (toolbar->isMidiLightOn());

    const auto image = toolbar->createComponentSnapshot (toolbar->getLocalBounds(), true, 1.0f);
    // The light's area starts at (36, 255) and is 7 px wide and high, so (39, 258) is its centre
    // pixel.
    EXPECT_EQ (image.getPixelAt (39, 258), juce::Colour (ToolbarView::lightOffColour));
}

struct ToolbarWithoutLibrary : Toolbar
{
    // Google Test constructs the fixture before calling SetUp(), so the size is already 0 when
    // SetUp() decides whether to write a library.
    ToolbarWithoutLibrary() { librarySize = 0; }
};

TEST_F (ToolbarWithoutLibrary, TagsNeedALibraryAndTheWarningShowsAMissingOne)
{
    openWithToolbar();
    EXPECT_FALSE (toolbar->getTagsButton().isEnabled());
    EXPECT_FALSE (toolbar->getWarningIcon().isVisible());

    FileSourceInfo info;
    info.status = SourceStatus::KeepMissing;
    // One source marked as missing is enough for both changes: the library is no longer empty,
    // which enables the tags button, and the missing status brings up the warning.
    library->addSource (7, folder.get(), 1, "Drums", info, true);
    test::flushMessages();
    EXPECT_TRUE (toolbar->getTagsButton().isEnabled());
    EXPECT_TRUE (toolbar->getWarningIcon().isVisible());
}

TEST_F (Toolbar, TheBellHopsAfterItsDelayThenRests)
{
    openWithToolbar (400);
    layout().updateAvailable = true;
    test::flushMessages();
    toolbar->stopTimer();
    auto& bell = toolbar->getUpdateButton();
    for (int i = 0; i < ToolbarView::bellFirstDelay; ++i)
        toolbar->tick();
    EXPECT_EQ (bell.getY(), 213) << "still during the delay";

    // The bell's y after each tick: hops of 10, 10 and 7 px above its base 217.
    const int expected[] = { 213, 217, 213, 210, 208, 207, 207, 208, 210, 210, 213, 210, 208,
                             207, 207, 208, 210, 210, 213, 211, 210, 210, 211, 213, 213, 213 };
    for (const auto y : expected)
    {
        toolbar->tick();
        EXPECT_EQ (bell.getY(), y);
    }
    for (int i = 0; i < ToolbarView::bellRestTicks; ++i)
        toolbar->tick();
    EXPECT_EQ (bell.getY(), 213) << "resting";
    // Two ticks are needed because a series opens with 213 and reaches 217 only on its second
    // step, as in the table above.
    toolbar->tick();
    toolbar->tick();
    EXPECT_EQ (bell.getY(), 217) << "the next series";
}

// The toolbar's tick draws only what it changed: nothing while the light stays
// lit, the light alone when it goes out, and nothing away from the bell while
// the bell hops.
TEST_F (Toolbar, ATickDrawsOnlyWhatItChanged)
{
    openWithToolbar (400);
    toolbar->stopTimer();
    for (int i = 0; i < 6; ++i)
        toolbar->tick();
    test::showOnDesktop (*toolbar);

    playANote();
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return toolbar->isMidiLightOn(); }, test::generousWaitMs));
    toolbar->stopTimer();

    // Paints after every tick, so that successive changes are not merged into one repaint. It then
    // detaches the counter and returns its count, leaving zero behind.
    const auto ticked = [this] (test::PaintCounter& counter, int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            toolbar->tick();
            test::paintPendingAreas (*toolbar);
        }
        toolbar->removeChildComponent (&counter);
        return std::exchange (counter.paints, 0);
    };

    // The spinner turns while the fixture's libraries are busy: it is left out.
    const auto spinner = toolbar->getSpinnerArea();
    // The covers below start under the spinner, so the light must lie lower still to be inside the
    // first one: 78 against 255 at this height.
    ASSERT_LT (spinner.getBottom(), toolbar->getMidiLightArea().getY());
    {
        test::PaintCounter aroundTheLight;
        ASSERT_TRUE (test::coverAndSettle (aroundTheLight, *toolbar, { 0, spinner.getBottom() + 1, 52, 400 - spinner.getBottom() - 1 },
                                           *toolbar));
        // These three ticks and the two in the next block make up the five after which the light
        // is out.
        EXPECT_EQ (ticked (aroundTheLight, 3), 0) << "the light stays lit";
        ASSERT_TRUE (toolbar->isMidiLightOn());
    }
    {
        test::PaintCounter belowTheLight;
        const auto light = toolbar->getMidiLightArea();
        // Starts one pixel under the light, at y = 263, so a repaint that spills downwards from
        // the light would be counted.
        ASSERT_TRUE (test::coverAndSettle (belowTheLight, *toolbar, { 0, light.getBottom() + 1, 52, 400 - light.getBottom() - 1 },
                                           *toolbar));
        EXPECT_EQ (ticked (belowTheLight, 2), 0) << "the light goes out";
        ASSERT_FALSE (toolbar->isMidiLightOn());
    }

    layout().updateAvailable = true;
    test::flushMessages();
    auto& bell = toolbar->getUpdateButton();
    ASSERT_TRUE (bell.isVisible());
    {
        test::PaintCounter belowTheBell;
        // The bell rests at 213 and drops to 217 at most, so its lower edge reaches 250. The cover
        // starts at 246 + 12 = 258, clear of that movement.
        ASSERT_TRUE (test::coverAndSettle (belowTheBell, *toolbar, { 0, bell.getBottom() + 12, 52, 400 - bell.getBottom() - 12 },
                                           *toolbar));
        // Twelve ticks past the delay take the bell through its whole first hop and into the
        // second.
        EXPECT_EQ (ticked (belowTheBell, ToolbarView::bellFirstDelay + 12), 0) << "the bell hops";
    }
}

} // namespace vexa
