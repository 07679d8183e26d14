/*
 * Tests the gain, fade and filter controls of the sample view in three forms: large knobs, text
 * lines, and a button with a call-out at the smallest height. A control or the host changes a
 * parameter, the change is stored for the selected sample, and selecting that sample again brings
 * its values back to parameters and controls. Much of this runs through the message loop, so tests
 * flush it or wait for a condition before reading. Fades are held as fractions of the sample's
 * length and gain as a linear factor, while typed text gives times and decibels.
 */
#include "controller/SampleSelectionActions.h"
#include "controller/SamplerActions.h"
#include "engine/HostParameters.h"
#include "state/AudioFiltersState.h"
#include "ui/sampleview/ControlsDropdown.h"
#include "ui/sampleview/ParameterControls.h"
#include "ui/sampleview/SampleViewFixture.h"

#include <thread>

namespace vexa
{

using namespace test;

namespace
{
    struct KnobRow : SampleViewFixture
    {
        ParameterControls& row() { return *dynamic_cast<ParameterControls*> (view->getSlot (SampleView::Slot::parameterControls)); }
        ControlsDropdown& fx() { return *dynamic_cast<ControlsDropdown*> (view->getSlot (SampleView::Slot::controlsDropdown)); }
        juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor->getParameterState().getParameter (id); }
        // A parameter holds a normalised value from 0 to 1. This and setParameter convert to and
        // from its own range, so tests can use a gain of 0.5 or a cutoff of 100 directly.
        float valueOf (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }
        void setParameter (const juce::String& id, float value) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (value)); }

        // Enters a value as a user would: open the editor, replace the text, commit. The flush
        // then runs what the commit left in the message loop.
        void type (RotaryScrubControl& knob, const juce::String& text)
        {
            knob.openEditor();
            knob.getEditor().setText (text);
            knob.commitEditor();
            flushMessages();
        }

        // The stored settings of a file, as another reader of the database sees them.
        std::string stored (const juce::String& name, const char* columns)
        {
            // columns goes into the SELECT as it stands, so a caller can pass a printf expression
            // that fixes the decimals and joins several columns into one string.
            auto item = itemNamed (name);
            return queryText (getDatabaseFile(), std::string ("SELECT ") + columns + " FROM sample_meta WHERE id = " + std::to_string (item->getListId()));
        }

        // Flattens a menu, submenus included, into a map by id. An entry that opens a submenu and
        // has no id goes under -1, so with several of them the last one wins; separators are
        // dropped.
        std::map<int, std::pair<bool, bool>> itemsOf (const juce::PopupMenu& menu)
        {
            std::map<int, std::pair<bool, bool>> items; // id: enabled, ticked
            for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            {
                const auto& item = it.getItem();
                if (item.itemID != 0)
                    items[item.itemID] = { item.isEnabled, item.isTicked };
                else if (item.subMenu != nullptr)
                    items[-1] = { item.isEnabled, item.isTicked };
            }
            return items;
        }
    };
} // namespace

TEST_F (KnobRow, DrawsKnobsInTheLargestSizeClassAndTextLinesBelowIt)
{
    mount (225);
    selectAnalysed ("Beat One.wav");
    auto& r = row();
    ASSERT_TRUE (r.isVisible());
    ASSERT_FALSE (fx().isVisible());
    // Positions are measured from the row's right edge, so the checks hold for other row widths
    // too. In the large style neighbouring knobs touch: the high-pass knob starts at W - 231, is
    // 108 wide and ends where the low-pass knob starts, at W - 123.
    const auto W = r.getWidth(), H = r.getHeight();
    const struct
    {
        juce::Component* control;
        juce::Rectangle<int> large;
    } knobs[] = {
        { &r.lowPass.control, { W - 123, 0, 123, H } },
        { &r.highPass.control, { W - 231, 0, 108, H } },
        { &r.filter.button, { W - 257, 0, 12, H } },
        { &r.fadeOut.control, { W - 385, 0, 108, H } },
        { &r.fadeIn.control, { W - 493, 0, 108, H } },
        { &r.gain.control, { W - 621, 0, 108, H } },
    };
    for (const auto& k : knobs)
        EXPECT_EQ (k.control->getBounds(), k.large) << k.control->getName();
    // The separators stand at the right edge of a knob: fade out ends at W - 385 + 108 = W - 277,
    // gain at W - 621 + 108 = W - 513.
    EXPECT_EQ (r.getSecondSeparatorX(), W - 277);
    EXPECT_EQ (r.getFirstSeparatorX(), W - 513);
    for (auto* knob : { &r.gain.control, &r.fadeIn.control, &r.fadeOut.control, &r.lowPass.control, &r.highPass.control })
        EXPECT_TRUE (knob->isLargeStyle());
    EXPECT_TRUE (r.filter.button.isIconStyle());
    // The separators in their grey, across the middle of the row.
    auto shot = r.createComponentSnapshot (r.getLocalBounds());
    EXPECT_EQ (shot.getPixelAt (r.getFirstSeparatorX(), H / 2), juce::Colour (ParameterControls::separatorColour));
    // Gain at 0 dB: no arc beyond the centre.
    EXPECT_EQ (r.gain.control.getValueArc(), juce::Range<double> (180.0, 180.0));

    setHeight (171);
    // The new height lays the row out again, so its size is read afresh. Text fields keep gaps:
    // high pass ends at w - 100, 20 pixels before low pass, and fade out ends at w - 305, 30
    // pixels before the separator.
    const auto w = r.getWidth(), h = r.getHeight();
    const struct
    {
        juce::Component* control;
        juce::Rectangle<int> text;
    } lines[] = {
        { &r.lowPass.control, { w - 80, 0, 70, h } },
        { &r.highPass.control, { w - 170, 0, 70, h } },
        { &r.filter.button, { w - 245, 10, 55, h - 20 } },
        { &r.fadeOut.control, { w - 375, 0, 70, h } },
        { &r.fadeIn.control, { w - 465, 0, 70, h } },
        { &r.gain.control, { w - 605, 0, 80, h } },
    };
    for (const auto& l : lines)
        EXPECT_EQ (l.control->getBounds(), l.text) << l.control->getName();
    EXPECT_EQ (r.getSecondSeparatorX(), w - 275);
    for (auto* knob : { &r.gain.control, &r.fadeIn.control, &r.lowPass.control })
        EXPECT_FALSE (knob->isLargeStyle());
    EXPECT_FALSE (r.filter.button.isIconStyle());
    EXPECT_EQ (r.filter.button.getButtonText(), "Filter");

    // The smallest class hides the row and shows the FX button instead.
    setHeight (120);
    EXPECT_FALSE (r.isVisible());
    EXPECT_TRUE (fx().isVisible());
    EXPECT_EQ (fx().getBounds().getWidth(), ControlsDropdown::buttonWidth);
}

TEST_F (KnobRow, TypedValuesAreReadAsEachFieldShowsThem)
{
    mount (225);
    selectAnalysed ("Pad Two.wav"); // 2000 ms
    auto& r = row();
    ASSERT_EQ (selected().sampleLength.get(), 2000);
    const auto maxGain = HostParameters::maxGain;
    // One text is read in three ways. As a fade it is seconds unless marked ms, divided by the
    // 2000 ms length: 250 ms gives 0.125, and "1m" counts as one second, 0.5. As gain it is
    // decibels, turned into 10^(dB / 20). As a cutoff it is hertz, placed at 20 * (ln (Hz) - 3),
    // so 440 gives about 61.7.
    const struct
    {
        const char* text;
        double fade, gain, lowPass;
    } cases[] = {
        { "250ms", 0.125, maxGain, 20.0 * (std::log (250.0) - 3.0) },
        { "1m", 0.5, std::pow (10.0, 1.0 / 20.0), 0.0 },
        { "1.5secs", 0.75, std::pow (10.0, 1.5 / 20.0), 0.0 },
        { "1m30.5s", 1.0, std::pow (10.0, 1.0 / 20.0), 0.0 },
        { "440", 1.0, maxGain, 20.0 * (std::log (440.0) - 3.0) },
        { "-6", 1.0, std::pow (10.0, -6.0 / 20.0), 0.0 },
        { "abc", 0.0, 1.0, 0.0 },
        { "", 0.0, 1.0, 0.0 },
        { "1e999", 1.0, maxGain, 20.0 * (std::log (22000.0) - 3.0) },
        { "-0", 0.0, 1.0, 0.0 },
    };
    // The low-pass knob is disabled while the filter is off, so the filter goes on before anything
    // is typed there.
    setParameter (HostParameters::filtersEnabled, 1.0f);
    flushMessages();
    // Results are held to the limits of their parameter: 250 dB becomes maxGain, 1 Hz lies below
    // the scale and becomes 0, and 1e999 ends at 22000 Hz. Text without a number counts as 0,
    // which for gain is 0 dB, a factor of 1.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        type (r.fadeIn.control, c.text);
        EXPECT_NEAR (r.fadeIn.control.getValue(), c.fade, 1.0e-6);
        EXPECT_NEAR (valueOf (HostParameters::fadeIn), c.fade, 1.0e-6);
        // Back to 0, so that a fade of 1.0 expected by the next case cannot be left over from this
        // one.
        type (r.fadeIn.control, "0");
        type (r.gain.control, c.text);
        EXPECT_NEAR (valueOf (HostParameters::gain), c.gain, 0.001);
        type (r.lowPass.control, c.text);
        EXPECT_NEAR (valueOf (HostParameters::lowPassCutoff), c.lowPass, 0.01);
        EXPECT_FALSE (r.lowPass.control.isEditing());
    }
    // What each field shows and offers for editing.
    type (r.fadeIn.control, "500ms");
    EXPECT_EQ (r.fadeIn.control.getTextFromValue (r.fadeIn.control.getValue()), "500ms");
    type (r.fadeIn.control, "1.5secs");
    EXPECT_EQ (r.fadeIn.control.getTextFromValue (r.fadeIn.control.getValue()), "1.5secs");
    type (r.gain.control, "-6");
    r.gain.control.openEditor();
    // -6 dB is a factor of 0.50119, held as 0.501, which is -6.003 dB; two decimals still show
    // -6.00.
    EXPECT_EQ (r.gain.control.getEditor().getText(), "-6.00"); // the parameter's step: 0.501
    r.gain.control.cancelEditor();
    // A double click on the knob drawing resets; beside it, typed entry opens.
    r.gain.control.mouseDoubleClick (eventOn (r.gain.control, { 20, 30 }, juce::ModifierKeys::leftButtonModifier, { 20, 30 }, 2));
    flushMessages();
    EXPECT_FLOAT_EQ (valueOf (HostParameters::gain), 1.0f);
    EXPECT_FALSE (r.gain.control.isEditing());
    r.gain.control.mouseDoubleClick (eventOn (r.gain.control, { 70, 30 }, juce::ModifierKeys::leftButtonModifier, { 70, 30 }, 2));
    EXPECT_TRUE (r.gain.control.isEditing());
    r.gain.control.cancelEditor();
}

TEST_F (KnobRow, AFadeTypedWhileTheSampleHasNoLengthIsRefused)
{
    mount (225);
    selectAnalysed ("Pad Two.wav");
    auto& r = row();
    type (r.fadeIn.control, "250ms");
    ASSERT_NEAR (r.fadeIn.control.getValue(), 0.125, 1.0e-6);
    // Fades are fractions of the length, so with a length of 0 a time cannot be converted. The
    // editor closes, and knob and parameter keep 0.125, even for "0" and empty text, which
    // otherwise mean no fade.
    selected().sampleLength = 0;
    for (const auto* text : { "250ms", "0", "" })
    {
        SCOPED_TRACE (text);
        type (r.fadeIn.control, text);
        EXPECT_FALSE (r.fadeIn.control.isEditing());
        EXPECT_NEAR (r.fadeIn.control.getValue(), 0.125, 1.0e-6);
        EXPECT_NEAR (valueOf (HostParameters::fadeIn), 0.125, 1.0e-6);
    }
    EXPECT_EQ (r.fadeIn.control.getTextFromValue (r.fadeIn.control.getValue()), "0ms");
}

TEST_F (KnobRow, FadesStayInsideTheMarkersAndAClampedFadeReachesTheHost)
{
    mount (225);
    selectAnalysed ("Pad Two.wav");
    auto& r = row();
    ASSERT_TRUE (actions().getSamplerActions().setSampleStart (0.2));
    ASSERT_TRUE (actions().getSamplerActions().setSampleEnd (0.6));
    // The markers leave a span of 0.6 - 0.2 = 0.4 for both fades together. With 0.1 taken by the
    // fade out, the fade in may reach 0.3; the fade in is still 0, so the fade out may use the
    // whole 0.4.
    setParameter (HostParameters::fadeOut, 0.1f);
    flushMessages();
    EXPECT_TRUE (r.fadeIn.control.isEnabled());
    EXPECT_NEAR (r.fadeIn.control.getMaximum(), 0.3, 1.0e-6);
    EXPECT_NEAR (r.fadeOut.control.getMaximum(), 0.4, 1.0e-6);
    // A fade out that fills the span leaves no room for a fade in, so that knob is disabled.
    setParameter (HostParameters::fadeOut, 0.4f);
    flushMessages();
    EXPECT_FALSE (r.fadeIn.control.isEnabled());

    // A narrower span clamps the fade that no longer fits, at the host too.
    setParameter (HostParameters::fadeOut, 0.3f);
    flushMessages();
    // The span shrinks to 0.4 - 0.2 = 0.2, so the fade out of 0.3 is cut to 0.2. The parameter has
    // to follow, or the host would keep a fade that the knob no longer shows.
    ASSERT_TRUE (actions().getSamplerActions().setSampleEnd (0.4));
    flushMessages();
    EXPECT_NEAR (r.fadeOut.control.getValue(), 0.2, 1.0e-6);
    EXPECT_NEAR (valueOf (HostParameters::fadeOut), 0.2, 1.0e-6);
    EXPECT_LE (r.fadeIn.control.getValue() + r.fadeOut.control.getValue(), 0.2 + 1.0e-6);
}

TEST_F (KnobRow, EachSampleKeepsItsOwnEditsAndGetsThemBackWhenSelectedAgain)
{
    mount (225);
    auto& r = row();
    selectAnalysed ("Beat One.wav");
    r.gain.control.setValue (0.5, juce::sendNotificationSync);
    setParameter (HostParameters::filtersEnabled, 1.0f);
    flushMessages();
    r.lowPass.control.setValue (100.0, juce::sendNotificationSync);
    // One second is stored as 0.250 below, as this file is 4 seconds long.
    type (r.fadeOut.control, "1secs");
    flushMessages();
    selectAnalysed ("Pad Two.wav");
    // A sample without edits of its own brings the defaults, not the settings of the sample
    // selected before: a gain factor of 1, the low pass at 140 and the filter off.
    EXPECT_FLOAT_EQ (valueOf (HostParameters::gain), 1.0f);
    EXPECT_FLOAT_EQ (valueOf (HostParameters::lowPassCutoff), 140.0f);
    EXPECT_FALSE (r.filter.button.getToggleState());
    // A different gain on the second sample: if the two shared settings, 2.0 would turn up where
    // the first sample's 0.5 is expected.
    r.gain.control.setValue (2.0, juce::sendNotificationSync);
    flushMessages();

    EXPECT_EQ (stored ("Beat One.wav", "printf ('%.3f %.3f %d %.3f', gain, fade_out, use_filters, lowpass_cutoff)"), "0.500 0.250 1 100.000");
    EXPECT_EQ (stored ("Pad Two.wav", "printf ('%.3f %d', gain, use_filters)"), "2.000 0");

    selectAnalysed ("Beat One.wav");
    flushMessages();
    EXPECT_FLOAT_EQ (valueOf (HostParameters::gain), 0.5f);
    EXPECT_NEAR (r.fadeOut.control.getValue(), 0.25, 1.0e-6);
    EXPECT_TRUE (r.filter.button.getToggleState());
    EXPECT_FLOAT_EQ ((float) r.lowPass.control.getValue(), 100.0f);
    // Selecting a sample writes nothing of its own back.
    EXPECT_EQ (stored ("Pad Two.wav", "printf ('%.3f %d', gain, use_filters)"), "2.000 0");
}

TEST_F (KnobRow, EditsStillWaitingWhenTheSelectionMovesAreStoredOnTheSampleTheyWereMadeFor)
{
    mount (225);
    auto& r = row();
    // The edit comes once from another thread and once from the knob on this one. join makes sure
    // the parameter has changed before the next sample is selected, while work posted to the
    // message loop is still waiting.
    const struct
    {
        const char* how;
        std::function<void (float)> edit;
    } ways[] = {
        { "host automation on another thread", [this] (float gain)
          { std::thread ([this, gain]
                         { setParameter (HostParameters::gain, gain); })
                .join(); } },
        { "a drag of the knob", [&r] (float gain)
          { r.gain.control.setValue (gain, juce::sendNotificationSync); } },
    };
    float gain = 0.25f;
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.how);
        selectAnalysed ("Beat One.wav");
        // Automation runs while the user picks the next sample: no message
        // loop turn between the edit and the new selection.
        way.edit (gain);
        actions().getSampleSelection().selectItem (itemNamed ("Pad Two.wav"), true);
        // The newly selected sample's row is written behind the selection, later on a busy machine.
        runMessageLoopUntil ([this] { return ! stored ("Pad Two.wav", "printf ('%.3f', gain)").empty(); }, generousWaitMs);
        flushMessages();
        EXPECT_EQ (stored ("Beat One.wav", "printf ('%.3f', gain)"), juce::String (gain, 3).toStdString());
        EXPECT_EQ (stored ("Pad Two.wav", "printf ('%.3f', gain)"), "1.000");
        EXPECT_DOUBLE_EQ (itemNamed ("Pad Two.wav")->getGain(), 1.0);
        EXPECT_FLOAT_EQ (valueOf (HostParameters::gain), 1.0f);
        // The second pass uses 0.5 instead of 0.25, so a value stored by the first pass cannot
        // satisfy it.
        gain += 0.25f;
    }
}

TEST_F (KnobRow, TheFilterMenuSetsSlopeAndResonanceOnlyWhileTheFilterIsOn)
{
    mount (225);
    selectAnalysed ("Beat One.wav");
    auto& r = row();
    auto& filters = *actions().getModel().getAudioFiltersState();
    std::map<int, std::pair<bool, bool>> shown;
    int answer = ControlsDropdown::highResonanceId;
    // Replaces the popup: records the offered items and answers with the chosen id. shown[answer]
    // adds a disabled entry when the id is absent, so an answer of 0 comes back as 0, a dismissed
    // menu.
    r.showMenu = [&] (juce::PopupMenu& menu)
    {
        shown = itemsOf (menu);
        return shown[answer].first ? answer : 0; // a disabled item cannot be chosen
    };
    const auto rightClick = [&] (RotaryScrubControl& knob)
    {
        const juce::Point<int> at { 10, 10 };
        // The press goes to the knob, but the release goes to the row, with the knob as the
        // event's component. The row opens the menu and tells low pass from high pass by that
        // component.
        knob.mouseDown (eventOn (knob, at, juce::ModifierKeys::rightButtonModifier, at));
        r.mouseUp (eventOn (knob, at, juce::ModifierKeys::rightButtonModifier, at));
        flushMessages();
    };

    // With the filter off the menu still opens, but its items are disabled, so the attempt to
    // choose high resonance changes nothing.
    rightClick (r.lowPass.control);
    EXPECT_FALSE (r.lowPass.control.isEnabled());
    for (const auto id : { 1000, 1001, 1002, 1003 })
        EXPECT_FALSE (shown[id].first) << id;
    EXPECT_FALSE (filters.lowPassSlope.get());

    r.filter.button.triggerClick();
    flushMessages();
    EXPECT_TRUE (r.lowPass.control.isEnabled());
    // The same choice now works. Choosing a resonance also turns the steeper slope on, and both
    // are stored with the sample.
    rightClick (r.lowPass.control);
    EXPECT_TRUE (filters.lowPassSlope.get());
    EXPECT_FLOAT_EQ (filters.lowPassRes.get(), 4.0f);
    EXPECT_EQ (stored ("Beat One.wav", "printf ('%d %d %.2f', use_filters, lowpass_slope, lowpass_resonance)"), "1 1 4.00");
    // Opens the menu without choosing, to read the ticks the last choice left.
    answer = 0;
    rightClick (r.lowPass.control);
    EXPECT_TRUE (shown[-1].second);   // "12dB/Oct"
    EXPECT_TRUE (shown[1003].second); // "High"
    EXPECT_FALSE (shown[1000].second);

    // The ticks of the resonance steps, and "6dB/Oct" back.
    const struct
    {
        float resonance;
        int ticked;
    } steps[] = { { 1.0f, 1001 }, { 2.15f, 1002 }, { 3.0f, 1003 } };
    // The menu is built directly for each value, and exactly one step must be ticked. The value
    // need not equal the step's own: 3.0 ticks the same item as the 4.0 which that item sets.
    for (const auto& s : steps)
    {
        const auto items = itemsOf (ControlsDropdown::createFilterMenu ("High Pass", true, true, s.resonance));
        for (const auto id : { 1001, 1002, 1003 })
            EXPECT_EQ (items.at (id).second, id == s.ticked) << s.resonance;
    }
    answer = ControlsDropdown::sixDbId;
    rightClick (r.highPass.control);
    EXPECT_FALSE (filters.highPassSlope.get());
    EXPECT_TRUE (filters.lowPassSlope.get());

    // The same menu in the FX call-out: the choice is the sample's setting too.
    auto& dropdown = fx();
    // The copied hook still refers to this test's answer and shown, so changing answer steers this
    // menu as well.
    dropdown.showMenu = r.showMenu;
    answer = ControlsDropdown::mediumResonanceId;
    const juce::Point<int> at { 10, 10 };
    dropdown.mouseUp (eventOn (dropdown.lowPass.control, at, juce::ModifierKeys::rightButtonModifier, at));
    flushMessages();
    EXPECT_FLOAT_EQ (filters.lowPassRes.get(), 2.15f);
    EXPECT_EQ (stored ("Beat One.wav", "printf ('%d %d %.2f', use_filters, lowpass_slope, lowpass_resonance)"), "1 1 2.15");
}

TEST_F (KnobRow, TheFxCallOutShowsTheColumnAndCannotReopenForAMomentAfterClosing)
{
    auto& view = mount (120);
    selectAnalysed ("Beat One.wav");
    auto& dropdown = fx();
    ASSERT_TRUE (dropdown.isVisible());
    const juce::Point<int> at { 10, 10 };
    // The call-out appears through the message loop, so the test waits until it is showing before
    // it reads any bounds.
    dropdown.mouseUp (eventOn (dropdown, at, juce::ModifierKeys::leftButtonModifier, at));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return dropdown.getCallOut() != nullptr && dropdown.getCallOut()->isShowing(); },
                                      generousWaitMs));
    EXPECT_FALSE (dropdown.canOpen());
    auto& panel = dropdown.getPanel();
    // The panel starts 10 pixels up and left of its parent and is larger than it, so the parent
    // clips its rim: 10 pixels at the left, top and right (120 - 10 - 100) and 20 at the bottom
    // (167 - 10 - 137).
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (-10, -10, 120, 167));
    EXPECT_EQ (panel.getParentComponent()->getBounds().getWidth(), 100);
    EXPECT_EQ (panel.getParentComponent()->getBounds().getHeight(), 137);
    const struct
    {
        juce::Component* control;
        juce::Rectangle<int> bounds;
    } column[] = {
        { &dropdown.gain.control, { 10, 5, 100, 21 } },
        { &dropdown.fadeIn.control, { 10, 36, 100, 21 } },
        { &dropdown.fadeOut.control, { 10, 57, 100, 21 } },
        { &dropdown.filter.button, { 7, 88, 100, 15 } },
        { &dropdown.highPass.control, { 10, 109, 100, 21 } },
        { &dropdown.lowPass.control, { 10, 130, 100, 21 } },
    };
    for (const auto& c : column)
        EXPECT_EQ (c.control->getBounds(), c.bounds) << c.control->getName();
    EXPECT_EQ (dropdown.fadeIn.control.getName(), "Fade In");
    EXPECT_FALSE (dropdown.gain.control.isLargeStyle());
    // Both sets follow the same parameters.
    setParameter (HostParameters::gain, 0.5f);
    flushMessages();
    EXPECT_FLOAT_EQ ((float) dropdown.gain.control.getValue(), 0.5f);
    EXPECT_FLOAT_EQ ((float) row().gain.control.getValue(), 0.5f);

    // Closed: a click at once does nothing; a moment later it opens again.
    dropdown.getCallOut()->dismiss();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return dropdown.getCallOut() == nullptr; },
                                      generousWaitMs));
    // The call-out is gone but the delay still runs, so this click is ignored. Without the delay,
    // a click on the button that closes the box could open it again at once.
    EXPECT_FALSE (dropdown.canOpen());
    dropdown.mouseUp (eventOn (dropdown, at, juce::ModifierKeys::leftButtonModifier, at));
    EXPECT_EQ (dropdown.getCallOut(), nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return dropdown.canOpen(); },
                                      generousWaitMs));
    dropdown.mouseUp (eventOn (dropdown, at, juce::ModifierKeys::leftButtonModifier, at));
    EXPECT_NE (dropdown.getCallOut(), nullptr);
    dropdown.getCallOut()->dismiss();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return dropdown.getCallOut() == nullptr; },
                                      generousWaitMs));
    juce::ignoreUnused (view);
}

TEST_F (KnobRow, TheReopenDelayEndingAfterTheButtonWentTouchesNothing)
{
    mount (120);
    selectAnalysed ("Beat One.wav");
    // The button lives in memory the test watches after the button is gone.
    alignas (ControlsDropdown) static unsigned char storage[sizeof (ControlsDropdown)];
    auto* dropdown = new (storage) ControlsDropdown();
    ActionComponent::setActionsAndInit (*dropdown, &actions());
    dropdown->openCallOut();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return dropdown->getCallOut() != nullptr; },
                                      generousWaitMs));
    dropdown->getCallOut()->dismiss();
    // The box closes, then the button goes (the editor closing) before the delay ends.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return dropdown->getCallOut() == nullptr; },
                                      generousWaitMs));
    // An object made by placement new is destroyed by calling its destructor by hand. The bytes
    // are then filled with a known pattern, which a late callback writing to the button would
    // change.
    dropdown->~ControlsDropdown();
    std::memset (storage, 0xab, sizeof (storage));
    bool delayOver = false;
    // This timer starts after the button's own delay and runs 100 ms longer, so that delay is over
    // when the bytes are checked.
    juce::Timer::callAfterDelay (ControlsDropdown::reopenDelayMs + 100, [&delayOver]
                                 { delayOver = true; });
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return delayOver; },
                                      generousWaitMs));
    for (size_t i = 0; i < sizeof (storage); ++i)
        ASSERT_EQ (storage[i], 0xab) << i;
}

TEST_F (KnobRow, ControlsExplainThemselvesInTheContextHelpAndDrawTheirValue)
{
    mount (225);
    selectAnalysed ("Beat One.wav");
    auto& r = row();
    auto& dropdown = fx();
    const struct
    {
        juce::Component* control;
        juce::Component* listener;
        const char* title;
        const char* tooltip;
    } cases[] = {
        { &r.gain.control, &r.gain.control, "Sample Gain", "Sample gain" },
        { &r.fadeIn.control, &r.fadeIn.control, "Fade In Time", "Fade in time" },
        { &r.fadeOut.control, &r.fadeOut.control, "Fade Out Time", "Fade out time" },
        { &r.lowPass.control, &r.lowPass.control, "Low Pass Filter", "Low pass filter" },
        { &r.highPass.control, &r.highPass.control, "High Pass Filter", "High pass filter" },
        { &r.filter.button, &r.filter.button, "Filter Enable", "Filter enable" },
        { &dropdown, &dropdown, "Effects Dropdown", "Show sample effects" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        const juce::Point<int> at { 2, 2 };
        // Entering a control publishes its title and a help text in the layout state; leaving
        // empties the title, so no help stays behind for the next case.
        c.listener->mouseEnter (eventOn (*c.control, at, {}, at));
        EXPECT_EQ (layout().helpParameter.get(), c.title);
        EXPECT_TRUE (layout().helpText.get().isNotEmpty());
        c.listener->mouseExit (eventOn (*c.control, at, {}, at));
        EXPECT_EQ (layout().helpParameter.get(), "");
        if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (c.control))
        {
            EXPECT_EQ (tip->getTooltip(), c.tooltip);
        }
    }

    // An enabled knob draws its value arc in the accent blue; a disabled one the track only.
    setParameter (HostParameters::gain, HostParameters::maxGain);
    flushMessages();
    // Reads the colour of one point on the knob's arc. Taking off 225 turns the knob's degrees
    // into the angle for cos and sin, with y pointing down: 225 becomes 0, straight right of the
    // centre, and 135 becomes -90, the top.
    const auto pixelAt = [] (RotaryScrubControl& knob, double degrees)
    {
        const auto image = knob.createComponentSnapshot (knob.getLocalBounds());
        const auto angle = juce::degreesToRadians (degrees - 225.0);
        return image.getPixelAt (juce::roundToInt (RotaryScrubControl::centreX + RotaryScrubControl::arcRadius * std::cos (angle)),
                                 juce::roundToInt (RotaryScrubControl::centreY + RotaryScrubControl::arcRadius * std::sin (angle)));
    };
    // The gain arc starts at 180, its position for 0 dB, so at maximum gain 225 lies on the arc
    // and 90 outside it.
    EXPECT_EQ (pixelAt (r.gain.control, 225.0), juce::Colour (RotaryScrubControl::accentColour));
    EXPECT_EQ (pixelAt (r.gain.control, 90.0), juce::Colour (RotaryScrubControl::trackColour));
    ASSERT_FALSE (r.lowPass.control.isEnabled());
    EXPECT_EQ (pixelAt (r.lowPass.control, 200.0), juce::Colour (RotaryScrubControl::trackColour));
    // A low-pass arc runs from its value to the end.
    setParameter (HostParameters::lowPassCutoff, 70.0f);
    setParameter (HostParameters::filtersEnabled, 1.0f);
    r.filter.button.onClick();
    flushMessages();
    // With the cutoff at 70 the arc begins somewhere between these two points, so 90 shows the
    // track and 200 the accent.
    EXPECT_EQ (pixelAt (r.lowPass.control, 90.0), juce::Colour (RotaryScrubControl::trackColour));
    EXPECT_EQ (pixelAt (r.lowPass.control, 200.0), juce::Colour (RotaryScrubControl::accentColour));
}

TEST (KnobText, NameAndValueFitTheFieldWholeShrinkingOnlyWhatDoesNotFit)
{
    // The shared pointer keeps the embedded fonts loaded while the test holds it; full is the
    // unshrunk font that results are compared with.
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    const auto full = (*fonts)[EmbeddedFonts::signikaRegular13];
    const struct
    {
        const char* name;
        const char* value;
        int width;
        bool fitsAsItIs;
    } cases[] = {
        { "F. In", "600ms", 70, true },
        { "F. Out", "800ms", 70, false },
        { "F. Out", "1.5secs", 70, false },
        { "Gain", "-12.5dB", 80, true },
        { "LP", "22.0kHz", 70, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + ": " + c.value);
        RotaryScrubControl knob;
        knob.setName (c.name);
        // The text is fixed, so the knob's value plays no part. c can be captured by reference
        // because the knob is destroyed at the end of the same pass.
        knob.textFromValueFunction = [&c] (double) { return juce::String (c.value); };
        knob.setLargeStyle (false);
        knob.setSize (c.width, 35);
        const auto font = knob.getTextStyleFont();
        // The width needed is the name with its colon, rounded up to whole pixels, a gap of 5,
        // then the value. Half a pixel too much is tolerated.
        const auto drawn = std::ceil (font.getStringWidthFloat (juce::String (c.name) + ":")) + 5.0f + font.getStringWidthFloat (c.value);
        EXPECT_LE (drawn, (float) c.width + 0.5f);
        if (c.fitsAsItIs)
        {
            EXPECT_EQ (font.getHeight(), full.getHeight());
        }
        else
        {
            EXPECT_LT (font.getHeight(), full.getHeight());
            EXPECT_GE (font.getHeight(), full.getHeight() * 10.0f / 13.0f - 0.01f) << "no smaller than 10 points";
        }
    }
}

} // namespace vexa
