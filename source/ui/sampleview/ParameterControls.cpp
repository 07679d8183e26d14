/*
 * Keeps a row of sample controls, their parameters and the selected sample's stored values in
 * step. A parameter may change on any thread, so parameterValueChanged only puts the sample id and
 * value into an atomic slot. The control unit's change message then leads to storeCurrent, which
 * writes values that differ to the current item. When the selection moves, selectionMoved first
 * empties the slots and sends waiting edits to the samples they were made for. Layout changes
 * restyle the controls and pick one of two arrangements. init has to run first, since it fetches
 * the models.
 */
#include "ui/sampleview/ParameterControls.h"

#include "controller/AppActions.h"
#include "controller/SampleEditActions.h"
#include "state/AudioFiltersState.h"
#include "state/AudioLibraryItem.h"
#include "state/LayoutState.h"
#include "state/SampleListModel.h"
#include "state/SamplerState.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"
#include "ui/sampleview/ControlsDropdown.h"

#include <cmath>
#include <cstring>

namespace vexa
{

namespace
{
    // Lays controls out from the right edge: the next one's width, never more than is left.
    int takeFromRight (int& x, int nominal)
    {
        // With x = 100, two controls of 70 get 70 and then 30, and any further one gets 0. Widths
        // therefore never turn negative, and the controls placed last, at the left, shrink first.
        const auto w = juce::jmin (nominal, juce::jmax (0, x));
        x -= w;
        return w;
    }

    // Differences smaller than these are the parameters' own rounding of a
    // stored value, not an edit.
    constexpr double gainTolerance = 0.0005, fadeTolerance = 1.0e-6, cutoffTolerance = 0.0005, resonanceTolerance = 1.0e-6;

    bool differs (double a, double b, double tolerance)
    {
        // For gain, 0.5012 against 0.5010 differs by 0.0002 and counts as equal, while 0.5020
        // differs by 0.0008 and is an edit. Without the tolerance, merely showing a sample could
        // write its rounded values back.
        return std::abs (a - b) > tolerance;
    }

    struct Help
    {
        const char* tooltip;
        const char* title;
        const char* text;
    };
    const Help gainHelp { "Sample gain", "Sample Gain", "Increase or decrease sample gain." };
    const Help fadeInHelp { "Fade in time", "Fade In Time", "Sets fade in time. Fade starts at sample start flag." };
    const Help fadeOutHelp { "Fade out time", "Fade Out Time", "Sets fade out time. Fade ends at sample end flag." };
    const Help lowPassHelp { "Low pass filter", "Low Pass Filter",
                             "Sets cutoff frequency for low pass filter. Right click to choose between 6dB and 12dB resonant filter type." };
    const Help highPassHelp { "High pass filter", "High Pass Filter",
                              "Sets cutoff frequency for high pass filter. Right click to choose between 6dB and 12dB resonant filter type." };
    const Help filterHelp { "Filter enable", "Filter Enable", "Turns high/low pass filters on and off for this sample." };
} // namespace

ParameterControls::ParameterControls()
{
    // The slots start out empty, so that the first change of selection finds no edit to store.
    for (auto& edit : pendingEdits)
        edit.store (noRecord);
    showMenu = [] (juce::PopupMenu& menu)
    { return menu.showMenu (juce::PopupMenu::Options()); };
}

ParameterControls::~ParameterControls()
{
    // Parameters can call from other threads, so they are detached first. Entries are null where a
    // unit has no parameter or init has not run.
    for (auto* parameter : parameters)
        if (parameter != nullptr)
            parameter->removeListener (this);
    for (auto* unit : { (juce::ChangeBroadcaster*) &gain, (juce::ChangeBroadcaster*) &fadeIn, (juce::ChangeBroadcaster*) &fadeOut,
                        (juce::ChangeBroadcaster*) &lowPass, (juce::ChangeBroadcaster*) &highPass, (juce::ChangeBroadcaster*) &filter })
        unit->removeChangeListener (this);
    if (layout != nullptr)
        layout->removeChangeListener (this);
    if (filters != nullptr)
        filters->removeChangeListener (this);
    if (selected != nullptr)
    {
        selected->removeChangeListener (this);
        selected->getState().removeListener (this);
    }
    currentItem.reset();
}

void ParameterControls::init()
{
    setupControls (actions);
    auto& model = actions->getModel();
    gain.control.interactionEnded = [this]
    {
        if (auto* sampler = actions->getModel().getSamplerState())
            sampler->sendChangeMessage();
    };
    for (juce::Component* c : { (juce::Component*) &gain.control, (juce::Component*) &fadeIn.control, (juce::Component*) &fadeOut.control,
                                (juce::Component*) &lowPass.control, (juce::Component*) &highPass.control, (juce::Component*) &filter.button })
        addAndMakeVisible (c);

    layout = model.getLayoutState();
    selected = model.getSelectedSampleState();
    filters = model.getAudioFiltersState();
    // A slope or resonance chosen in the FX call-out is the sample's setting too.
    filters->addChangeListener (this);
    layout->addListenerAndNotify (this);
    selected->addListenerAndNotify (this);
    // The selection's move is heard as it happens, before the new sample's
    // values reach the parameters, so that edits still waiting go to the
    // sample they were made for.
    selected->getState().addListener (this);
    editTarget.store (selected->sampleId.get());
    currentItem = itemFor (selected->sampleId.get());

    // The true also brings in events from the knobs' child components; mouseUp works out which
    // knob they belong to.
    lowPass.control.addMouseListener (this, true);
    highPass.control.addMouseListener (this, true);
    for (auto* knob : { &lowPass.control, &highPass.control })
        knob->interactionEnded = [this]
        { selected->sendChangeMessage(); };
    filter.button.onClick = [this]
    {
        // The knobs can be used only while the filters are on. The unit's own message at the end
        // leads to storeCurrent, which saves the switch with the sample.
        const auto on = filter.button.getToggleState();
        lowPass.control.setEnabled (on);
        highPass.control.setEnabled (on);
        selected->sendChangeMessage();
        filter.sendChangeMessage();
    };

    gain.addChangeListener (this);
    fadeIn.addChangeListener (this);
    fadeOut.addChangeListener (this);
    lowPass.addChangeListener (this);
    highPass.addChangeListener (this);
    filter.addChangeListener (this);

    // This order has to match the Unit values: selectionMoved casts the slot's index to a Unit,
    // and storeCurrent uses a Unit as the index.
    parameters = { gain.getParameter(), fadeIn.getParameter(), fadeOut.getParameter(),
                   lowPass.getParameter(), highPass.getParameter(), filter.getParameter() };
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        // The index is written before the listener is added, because a callback may come at once
        // from another thread and looks for its slot by this number.
        parameterIndices[i] = parameters[i] != nullptr ? parameters[i]->getParameterIndex() : -1;
        if (parameters[i] != nullptr)
            parameters[i]->addListener (this);
    }
}

//==============================================================================
std::uint64_t ParameterControls::pack (int fileId, float value)
{
    // Id and value share one 64-bit word, so that a single atomic store or exchange moves both and
    // a reader can never pair one edit's id with another's value. memcpy takes the float's bits
    // unchanged: id 5 with 1.0f gives 0x000000053f800000.
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return ((std::uint64_t) (std::uint32_t) fileId << 32) | bits;
}

void ParameterControls::unpack (std::uint64_t record, int& fileId, float& value)
{
    // The inverse of pack: the upper half is the id, the lower half the float's bits. An id of -1
    // is packed as 0xffffffff and comes back as -1, so a negative id can mark a record to ignore.
    fileId = (int) (std::uint32_t) (record >> 32);
    const auto bits = (std::uint32_t) (record & 0xffffffffu);
    std::memcpy (&value, &bits, sizeof (value));
}

void ParameterControls::parameterValueChanged (int parameterIndex, float newValue)
{
    // Any thread: only notes the edit and the sample it was made for.
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameterIndices[i] == parameterIndex && parameters[i] != nullptr)
            pendingEdits[i].store (pack (editTarget.load(), parameters[i]->convertFrom0to1 (newValue)));
}

void ParameterControls::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A tree's listener also hears changes in its child trees, so both the property and the tree
    // itself are checked.
    if (selected != nullptr && property == SelectedSampleState::Ids::sampleId && tree == selected->getState())
        selectionMoved();
}

void ParameterControls::selectionMoved()
{
    const auto newId = selected->sampleId.get();
    // The target changes before the slots are emptied, so an edit arriving from another thread
    // during the loop is already marked for the new sample.
    editTarget.store (newId);
    for (size_t i = 0; i < pendingEdits.size(); ++i)
    {
        int fileId = -1;
        float value = 0.0f;
        // The exchange reads and clears in one step, so no record is handled twice and none that
        // arrives in between is lost unseen. If gain was edited for sample 12 and the selection
        // moves to 15, the value goes to 12.
        unpack (pendingEdits[i].exchange (noRecord), fileId, value);
        if (fileId >= 0 && fileId != newId)
            storeRecorded ((Unit) i, fileId, value);
    }
    // Replaced only after the loop, because itemFor finds the previous sample through currentItem
    // while its edits are being stored.
    currentItem = itemFor (newId);
    // The new sample's fades arrive next: let them in whole; the change
    // message that follows fits them to its markers.
    fadeIn.control.setRange (0.0, 1.0, 0.0);
    fadeOut.control.setRange (0.0, 1.0, 0.0);
}

std::shared_ptr<AudioLibraryItem> ParameterControls::itemFor (int fileId) const
{
    // The held item is preferred, so an edit can still be stored when the list no longer has that
    // sample in its cache. The result is null when neither has it.
    if (currentItem != nullptr && currentItem->getListId() == fileId)
        return currentItem;
    return actions->getSampleList().getCachedItem (fileId);
}

//==============================================================================
void ParameterControls::storeRecorded (Unit unit, int fileId, float value)
{
    // An edit whose sample can't be found is dropped.
    const auto item = itemFor (fileId);
    if (item == nullptr)
        return;
    auto& edits = actions->getSampleEdits();
    const auto v = (double) value;
    switch (unit)
    {
        case gainUnit:
            if (differs (v, item->getGain(), gainTolerance))
                edits.updateItemGain (item, v);
            break;
        case fadeInUnit:
            // The two fades are written together, so the one that was not edited is passed on as
            // the item has it. The controls can't supply it, as they may already show another
            // sample.
            if (differs (v, item->getFadeIn(), fadeTolerance))
                edits.updateItemFades (item, v, item->getFadeOut());
            break;
        case fadeOutUnit:
            if (differs (v, item->getFadeOut(), fadeTolerance))
                edits.updateItemFades (item, item->getFadeIn(), v);
            break;
        case lowPassUnit:
            if (differs (v, item->getLowPassCutoff(), cutoffTolerance))
                storeFilters (item, item->getUseFilters() != 0, v, item->getHighPassCutoff(), nullptr);
            break;
        case highPassUnit:
            if (differs (v, item->getHighPassCutoff(), cutoffTolerance))
                storeFilters (item, item->getUseFilters() != 0, item->getLowPassCutoff(), v, nullptr);
            break;
        case filterUnit:
            // The switch arrives as a float and counts as on from 0.5. A value of 1.0 for an item
            // whose filters are already on writes nothing.
            if ((v >= 0.5) != (item->getUseFilters() != 0))
                storeFilters (item, v >= 0.5, item->getLowPassCutoff(), item->getHighPassCutoff(), nullptr);
            break;
        case unitCount:
            break;
    }
}

void ParameterControls::storeFilters (const std::shared_ptr<AudioLibraryItem>& item, bool on, double lowPassCutoff, double highPassCutoff,
                                      const AudioFiltersState* filterState)
{
    // Without the filter state (an item no longer selected) its own resonance and slopes stay.
    const auto lowRes = filterState != nullptr ? (double) filterState->lowPassRes.get() : item->getLowPassResonance();
    const auto lowSlope = filterState != nullptr ? filterState->lowPassSlope.get() : item->getLowPassSlope();
    const auto highRes = filterState != nullptr ? (double) filterState->highPassRes.get() : item->getHighPassResonance();
    const auto highSlope = filterState != nullptr ? filterState->highPassSlope.get() : item->getHighPassSlope();
    // One call writes the complete filter setting, so callers pass the parts they did not change
    // along with those they did.
    actions->getSampleEdits().updateItemFilters (item, on, lowPassCutoff, lowRes, lowSlope ? 1 : 0, highPassCutoff, highRes, highSlope ? 1 : 0);
}

void ParameterControls::storeCurrent (Unit unit)
{
    // An edit recorded for another sample goes to that sample.
    int fileId = -1;
    float value = 0.0f;
    // Takes the record out even if it belongs to the current sample. In that case it is not
    // needed, since the control itself is read further down.
    unpack (pendingEdits[(size_t) unit].exchange (noRecord), fileId, value);
    if (fileId >= 0 && (currentItem == nullptr || fileId != currentItem->getListId()))
        storeRecorded (unit, fileId, value);

    // Comes after the record has been dealt with, so an edit for an earlier sample is stored even
    // when no item is current.
    if (currentItem == nullptr)
        return;
    const auto& item = currentItem;
    auto& edits = actions->getSampleEdits();
    switch (unit)
    {
        case gainUnit:
            if (differs (gain.control.getValue(), item->getGain(), gainTolerance))
                edits.updateItemGain (item, gain.control.getValue());
            break;
        case fadeInUnit:
        case fadeOutUnit:
            // A message from either fade checks and stores both, since they are written by the
            // same call.
            if (differs (fadeIn.control.getValue(), item->getFadeIn(), fadeTolerance)
                || differs (fadeOut.control.getValue(), item->getFadeOut(), fadeTolerance))
                edits.updateItemFades (item, fadeIn.control.getValue(), fadeOut.control.getValue());
            break;
        case lowPassUnit:
        case highPassUnit:
        case filterUnit:
        {
            const auto on = filter.button.getToggleState();
            // Cutoffs and the switch come from the controls, resonances and slopes from the shared
            // filter state. Comparing all of them lets one branch serve the knobs, the button and
            // a change made in the filter state.
            const auto changed = on != (item->getUseFilters() != 0)
                                 || differs (lowPass.control.getValue(), item->getLowPassCutoff(), cutoffTolerance)
                                 || differs (highPass.control.getValue(), item->getHighPassCutoff(), cutoffTolerance)
                                 || differs (filters->lowPassRes.get(), item->getLowPassResonance(), resonanceTolerance)
                                 || differs (filters->highPassRes.get(), item->getHighPassResonance(), resonanceTolerance)
                                 || filters->lowPassSlope.get() != item->getLowPassSlope()
                                 || filters->highPassSlope.get() != item->getHighPassSlope();
            // The filter state is passed here because it belongs to the selected sample;
            // storeRecorded passes null for an item that may not be selected.
            if (changed)
                storeFilters (item, on, lowPass.control.getValue(), highPass.control.getValue(), filters);
            break;
        }
        case unitCount:
            break;
    }
}

//==============================================================================
void ParameterControls::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == layout)
        applyLayoutState();
    else if (source == selected)
    {
        // Looked up again with each message, as the item may have been missing from the cache when
        // the selection moved.
        currentItem = itemFor (selected->sampleId.get());
        // Noted before constrainFades, which may move the controls, so that a fade it changed can
        // be told from one it left alone.
        const auto fadeInBefore = fadeIn.control.getValue(), fadeOutBefore = fadeOut.control.getValue();
        constrainFades (*selected);
        for (auto* unit : { &fadeIn, &fadeOut })
        {
            const auto before = unit == &fadeIn ? fadeInBefore : fadeOutBefore;
            const auto now = unit->control.getValue();
            // An exact comparison is enough, since an untouched control returns the same number. A
            // changed one is passed to its parameter in the 0 to 1 form; that calls
            // parameterValueChanged, which records it as an edit.
            if (now != before)
                if (auto* parameter = unit->getParameter())
                    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) now));
        }
    }
    else if (source == &gain)
        storeCurrent (gainUnit);
    else if (source == &fadeIn)
        storeCurrent (fadeInUnit);
    else if (source == &fadeOut)
        storeCurrent (fadeOutUnit);
    else if (source == &lowPass)
        storeCurrent (lowPassUnit);
    else if (source == &highPass)
        storeCurrent (highPassUnit);
    else if (source == &filter || source == filters)
        storeCurrent (filterUnit);
}

void ParameterControls::applyLayoutState()
{
    const auto large = layout->sampleInfoAreaSize.get() == LayoutState::large;
    const std::pair<RotaryScrubControl*, const Help*> knobs[] = {
        { &gain.control, &gainHelp },
        { &fadeIn.control, &fadeInHelp },
        { &fadeOut.control, &fadeOutHelp },
        { &lowPass.control, &lowPassHelp },
        { &highPass.control, &highPassHelp },
    };
    for (const auto& [knob, help] : knobs)
    {
        knob->setLargeStyle (large);
        knob->actions = actions;
        knob->setTooltip (TRANS (help->tooltip));
        knob->setHelpText (TRANS (help->title), TRANS (help->text));
    }
    filter.button.setIconStyle (large);
    filter.button.actions = actions;
    filter.button.setTooltip (TRANS (filterHelp.tooltip));
    filter.button.setHelpText (TRANS (filterHelp.title), TRANS (filterHelp.text));

    // A fade follows the mouse at the rate of the visible waveform.
    const auto visible = layout->waveformViewEnd.get() - layout->waveformViewStart.get();
    // Zooming in lengthens the drag: with a quarter of the waveform visible the distance is four
    // times fadeDragPixels, cut to a whole number and at least 1. An empty view keeps the former
    // setting and avoids a division by zero.
    if (visible > 0.0)
    {
        const auto distance = juce::jmax (1, (int) (fadeDragPixels / visible));
        fadeIn.control.setMouseDragSensitivity (distance);
        fadeOut.control.setMouseDragSensitivity (distance);
    }
    resized();
}

//==============================================================================
void ParameterControls::resized()
{
    // A component can be resized before init, when layout is still null; the text arrangement is
    // used then.
    if (layout != nullptr && layout->sampleInfoAreaSize.get() == LayoutState::large)
        layOutKnobs();
    else
        layOutText();
}

void ParameterControls::layOutKnobs()
{
    const auto H = getHeight();
    auto x = getWidth();
    const auto take = [&x] (int nominal)
    { return takeFromRight (x, nominal); };
    // The row needs 621 pixels. At that width the low pass knob starts at 498, the separators lie
    // at 344 and 108, and gain starts at 0. At 600 the others keep their widths and gain is left
    // with 87.
    auto w = take (123);
    lowPass.control.setBounds (x, 0, w, H);
    w = take (108);
    highPass.control.setBounds (x, 0, w, H);
    take (14);
    w = take (12);
    filter.button.setBounds (x, 0, w, H);
    take (20);
    secondSeparatorX = x;
    w = take (108);
    fadeOut.control.setBounds (x, 0, w, H);
    w = take (108);
    fadeIn.control.setBounds (x, 0, w, H);
    take (20);
    firstSeparatorX = x;
    w = take (108);
    gain.control.setBounds (x, 0, w, H);
}

void ParameterControls::layOutText()
{
    const auto H = getHeight();
    auto x = getWidth();
    const auto take = [&x] (int nominal)
    { return takeFromRight (x, nominal); };
    // This arrangement needs 605 pixels, which puts the separators at 330 and 110 and gain at 0. A
    // bare take is a gap: its width is used up and the result ignored.
    take (10);
    auto w = take (70);
    lowPass.control.setBounds (x, 0, w, H);
    take (20);
    w = take (70);
    highPass.control.setBounds (x, 0, w, H);
    take (20);
    w = take (55);
    // The button keeps 10 pixels free above and below, so H = 30 leaves it 10. Up to H = 20 it
    // gets 0, never a negative height.
    filter.button.setBounds (x, 10, w, H < 21 ? 0 : H - 20);
    take (30);
    secondSeparatorX = x;
    take (30);
    w = take (70);
    fadeOut.control.setBounds (x, 0, w, H);
    take (20);
    w = take (70);
    fadeIn.control.setBounds (x, 0, w, H);
    take (30);
    firstSeparatorX = x;
    take (30);
    w = take (80);
    gain.control.setBounds (x, 0, w, H);
}

void ParameterControls::paint (juce::Graphics& g)
{
    // Halved as an integer, so the 20 pixel separators are centred on a whole pixel: a height of
    // 31 gives 15.
    const auto middle = (float) (getHeight() / 2);
    g.setColour (juce::Colour (separatorColour));
    for (const auto x : { firstSeparatorX, secondSeparatorX })
        g.drawLine ((float) x, middle - 10.0f, (float) x, middle + 10.0f, 2.0f);
}

//==============================================================================
void ParameterControls::mouseUp (const juce::MouseEvent& e)
{
    // In a mouseUp, JUCE still reports the button that was just released.
    if (! e.mods.isRightButtonDown())
        return;
    const auto releasedOver = [&e] (juce::Component& knob)
    {
        // The event may come from a child of the knob, so its position is converted to the knob's
        // coordinates. Letting go outside the knob cancels the menu.
        return (e.eventComponent == &knob || knob.isParentOf (e.eventComponent))
               && knob.getLocalBounds().contains (e.getEventRelativeTo (&knob).getPosition());
    };
    if (releasedOver (lowPass.control))
        showFilterSettings (true);
    else if (releasedOver (highPass.control))
        showFilterSettings (false);
}

void ParameterControls::showFilterSettings (bool lowPassFilter)
{
    auto& slope = lowPassFilter ? filters->lowPassSlope : filters->highPassSlope;
    auto& resonance = lowPassFilter ? filters->lowPassRes : filters->highPassRes;
    auto menu = ControlsDropdown::createFilterMenu (lowPassFilter ? "Low Pass" : "High Pass", filter.button.getToggleState(), slope.get(),
                                                    resonance.get());
    // The menu runs a modal loop in which other events are handled, and this component may be
    // deleted meanwhile. The pointer then turns null, and no member may be touched after the call.
    juce::Component::SafePointer<ParameterControls> safeThis (this);
    const auto chosen = showMenu (menu);
    if (safeThis == nullptr)
        return;
    ControlsDropdown::applyFilterChoice (chosen, slope, resonance);
    filters->sendChangeMessage();
    // Stored at once, because the message sent above arrives later, when another sample may be
    // current. The item is read after the menu has closed, so the choice goes to the sample that
    // is current then.
    if (currentItem != nullptr)
        storeFilters (currentItem, filter.button.getToggleState(), lowPass.control.getValue(), highPass.control.getValue(), filters);
    selected->sendChangeMessage();
}

} // namespace vexa
