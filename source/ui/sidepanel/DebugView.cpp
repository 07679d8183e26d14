/*
 * Drives the sampler's stretch options from a page of boxes and toggles and shows what the sampler
 * and host report. init() looks up the shared states and wires the controls. An edit of the
 * transient, detector, pitch, phase or formant control gathers all five into one StretchOptions
 * for the sampler, while window, smoothing and pitch routing have calls of their own. In the other
 * direction a change of the saved stretch state resets those five controls silently, and a timer
 * refreshes the readout and the beat line.
 */
#include "ui/sidepanel/DebugView.h"

#include "controller/AppActions.h"
#include "controller/MaintenanceActions.h"
#include "controller/SamplerActions.h"
#include "controller/ToastMessage.h"
#include "controller/ToastNotifications.h"
#include "engine/StretchOptions.h"
#include "engine/TimeStretchSampler.h"
#include "engine/TonalithPluginProcessor.h"
#include "state/HostState.h"
#include "state/LayoutState.h"
#include "state/TimestretcherState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"

namespace vexa
{
namespace
{
    // The transient, detector and pitch values double as item ids in their combo boxes. That works
    // because each is nonzero and differs from zeroOptionId; a new value has to keep to both.
    constexpr int mixed = 0x100, smooth = 0x200, percussive = 0x400, soft = 0x800;
    constexpr int highQuality = 0x2000000, highConsistency = 0x4000000;
    constexpr int independentPhase = 0x2000, preservedFormant = 0x1000000;
    constexpr int shortWindow = 0x100000, longWindow = 0x200000;
    constexpr int smoothingOn = 0x800000;
    constexpr int okOnly = 0x1;
    constexpr int staysUntilClicked = 0x2;

    int optionOf (const juce::ComboBox& box)
    {
        const auto id = box.getSelectedId();
        return id == DebugView::zeroOptionId ? 0 : id;
    }

    // The reverse of optionOf(). A value outside the known list, 0 included, selects the first
    // item: for the transients 0x200 picks Smooth, while 0 picks Crisp through the id 1234. No
    // notification is sent, so following the saved state does not trigger onChange.
    void selectOption (juce::ComboBox& box, int value, std::initializer_list<int> known)
    {
        const auto found = std::find (known.begin(), known.end(), value) != known.end();
        box.setSelectedId (found ? value : DebugView::zeroOptionId, juce::dontSendNotification);
    }
} // namespace

DebugView::DebugView()
{
    // The timer starts before init() has supplied the states, so timerCallback() has to cope with
    // null pointers on its first passes.
    startTimer (timerMs);
}

DebugView::~DebugView()
{
    stopTimer();
    // The pointer is still null if init() did not run or found no actions, and then there is no
    // registration to undo.
    if (stretchState != nullptr)
        stretchState->removeChangeListener (this);
}

void DebugView::init()
{
    if (actions == nullptr)
        return;
    stretchState = actions->getModel().getTimestretcherState();
    stretchState->addChangeListener (this);
    // The message is delivered later from the message loop, by which time the boxes below have
    // their items. Calling the callback directly at this point would select ids that do not exist
    // yet.
    stretchState->sendChangeMessage();
    hostState = actions->getModel().getHostState();

    for (auto* child : std::initializer_list<juce::Component*> {
             &linkReadout, &stretcherReadout, &loadTuningButton, &resetEverythingButton, &transientsChoice,
             &detectorChoice, &windowChoice, &pitchChoice, &phaseToggle, &formantToggle, &smoothingToggle,
             &pitchStretcherToggle, &newContentToggle, &infoToastButton, &successToastButton, &warningToastButton,
             &errorToastButton })
        addAndMakeVisible (child);

    // Both labels are given the same band in resized(), so one is aligned right and the other left
    // to keep their texts apart.
    linkReadout.setJustificationType (juce::Justification::right);
    stretcherReadout.setJustificationType (juce::Justification::left);
    loadTuningButton.setButtonText ("Load Tuning");
    resetEverythingButton.setButtonText ("Reset Everything");

    transientsChoice.addItem ("Crisp", zeroOptionId);
    transientsChoice.addItem ("Mixed", mixed);
    transientsChoice.addItem ("Smooth", smooth);
    detectorChoice.addItem ("Compound", zeroOptionId);
    detectorChoice.addItem ("Percussive", percussive);
    detectorChoice.addItem ("Soft", soft);
    pitchChoice.addItem ("Speed", zeroOptionId);
    pitchChoice.addItem ("Quality", highQuality);
    pitchChoice.addItem ("Consistency", highConsistency);
    // These ids are plain positions for the lookup table in onChange, unlike the other boxes,
    // whose ids are the option values themselves.
    windowChoice.addItem ("Standard", 1);
    windowChoice.addItem ("Short", 2);
    windowChoice.addItem ("Long", 3);
    // The starting selection is made silently, before the handlers are attached, so opening the
    // page does not alter the sampler's options.
    for (auto* box : { &transientsChoice, &detectorChoice, &pitchChoice, &windowChoice })
        box->setSelectedItemIndex (0, juce::dontSendNotification);
    pitchStretcherToggle.setToggleState (true, juce::dontSendNotification);

    for (auto* box : { &transientsChoice, &detectorChoice, &pitchChoice })
        box->onChange = [this]
        { applyLiveOptions(); };
    phaseToggle.onClick = [this]
    { applyLiveOptions(); };
    formantToggle.onClick = [this]
    { applyLiveOptions(); };
    windowChoice.onChange = [this]
    {
        // Indexed by item id: slot 0 stands for no selection and slot 1 for Standard, both without
        // a window flag. Short has id 2 and gives 0x100000, Long has id 3 and gives 0x200000. The
        // clamp keeps an unexpected id inside the table.
        static constexpr int windows[] = { 0, 0, shortWindow, longWindow };
        if (auto* sampler = actions->getSampler())
            sampler->setWindowOption (windows[juce::jlimit (0, 3, windowChoice.getSelectedId())]);
    };
    smoothingToggle.onClick = [this]
    {
        if (auto* sampler = actions->getSampler())
            sampler->setExtraOption (smoothingToggle.getToggleState() ? smoothingOn : 0);
    };
    pitchStretcherToggle.onClick = [this]
    {
        if (auto* sampler = actions->getSampler())
            sampler->setPitchViaStretcher (pitchStretcherToggle.getToggleState());
    };
    newContentToggle.onClick = [this]
    {
        auto& layout = *actions->getModel().getLayoutState();
        layout.newContentAvailable = ! layout.newContentAvailable.get();
        layout.sendChangeMessage();
    };

    loadTuningButton.onClick = [this]
    {
        actions->getSamplerActions().chooseTuningFile (
            [safe = juce::Component::SafePointer<DebugView> (this)] (const juce::File& file)
            {
                if (safe != nullptr)
                    safe->loadTuning (file);
            });
    };
    resetEverythingButton.onClick = [this]
    { actions->getMaintenanceActions().askResetEverything(); };

    infoToastButton.onClick = [this]
    { showTestToast (ToastMessage::information); };
    successToastButton.onClick = [this]
    { showTestToast (ToastMessage::success); };
    warningToastButton.onClick = [this]
    { showTestToast (ToastMessage::warning); };
    errorToastButton.onClick = [this]
    { showTestToast (ToastMessage::error); };
}

// Follows the saved state for the five options it holds. The window, smoothing and pitch routing
// controls are not part of it and keep their position. A live choice that was not saved is
// replaced on the page by the saved one here, without a call to the sampler.
void DebugView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    selectOption (transientsChoice, stretchState->stretchTransient.get(), { mixed, smooth });
    selectOption (pitchChoice, stretchState->stretchPitch.get(), { highQuality, highConsistency });
    selectOption (detectorChoice, stretchState->stretchDetector.get(), { percussive, soft });
    formantToggle.setToggleState (stretchState->stretchFormant.get() != 0, juce::dontSendNotification);
    phaseToggle.setToggleState (stretchState->stretchPhase.get() != 0, juce::dontSendNotification);
}

// Reads the controls, not the saved state. With Smooth, Percussive and Phase chosen and the rest
// at their first item or off, the result is transients 0x200, detector 0x400, phase 0x2000, and 0
// for pitch and formant.
StretchOptions DebugView::getLiveOptions() const
{
    StretchOptions options;
    options.transients = optionOf (transientsChoice);
    options.detector = optionOf (detectorChoice);
    options.pitch = optionOf (pitchChoice);
    options.phase = phaseToggle.getToggleState() ? independentPhase : 0;
    options.formant = formantToggle.getToggleState() ? preservedFormant : 0;
    return options;
}

// Sends the whole set even when one control changed, so the sampler's options match the page after
// each edit. Without a sampler the edit has no further effect.
void DebugView::applyLiveOptions()
{
    if (auto* sampler = actions != nullptr ? actions->getSampler() : nullptr)
        sampler->applyStretchOptions (getLiveOptions());
}

void DebugView::loadTuning (const juce::File& file)
{
    // The order of the test matters: the load runs only when there are actions, and success leaves
    // here. What follows is reached by a refused file alone.
    if (actions == nullptr || actions->getSamplerActions().loadTuningFile (file))
        return;
    if (auto* modals = actions->getModals())
        modals->show (TRANS (tuningRefusedTitle), TRANS (tuningRefusedBody) + file.getFullPathName(), okOnly, true,
                      {}, {}, MaintenanceActions::width, MaintenanceActions::height);
}

void DebugView::showTestToast (int kind)
{
    auto* toasts = actions != nullptr ? actions->getNotifications() : nullptr;
    if (toasts == nullptr)
        return;

    ToastMessage toast;
    toast.type = kind;
    // Both captions are filled in for each kind, and the flags chosen below say which buttons are
    // wanted. The warning has a single button and replaces the first caption with OK.
    toast.firstButtonText = "Yes";
    toast.secondButtonText = "No";
    switch (kind)
    {
        case ToastMessage::information:
            toast.text = "This is a notification!";
            toast.flags = ToastMessage::autoCloseFlag;
            break;
        case ToastMessage::success:
            toast.text = "This is a success message with a really quite long message body that will span several "
                         "lines or more!\nClick to dismiss.";
            toast.flags = staysUntilClicked;
            break;
        case ToastMessage::warning:
            toast.text = "This is a warning with a single button";
            toast.flags = ToastMessage::firstButtonFlag;
            toast.firstButtonText = "OK";
            break;
        default:
            toast.text = "Something went wrong, would you like to panic?";
            toast.flags = ToastMessage::firstButtonFlag | ToastMessage::secondButtonFlag;
            break;
    }
    // The test toasts ask nothing real, so an answer is accepted and dropped.
    toast.onAnswer = [] (const juce::String&) {};
    toasts->showToast (toast);
}

// Without a sampler the readout keeps its last text, while the beat line goes on being updated.
void DebugView::timerCallback()
{
    if (actions == nullptr)
        return;
    if (auto* sampler = actions->getSampler())
    {
        auto* processor = actions->getProcessor();
        // The processor's latency rule takes precedence; the sampler's own figure is used only
        // when there is no processor.
        const auto latency = processor != nullptr ? processor->getLatencyRule() : sampler->getLatencySamples();
        stretcherReadout.setText ("Time: " + juce::String (sampler->getTimeRatio()) + "\nPitch: "
                                      + juce::String (sampler->getPitchScale()) + "\nLatency: " + juce::String (latency),
                                  juce::dontSendNotification);
    }
    if (hostState != nullptr)
        beatPhase = hostState->beatPhase;
    repaint();
}

void DebugView::paint (juce::Graphics& g)
{
    const auto y = (float) linkReadout.getBottom() + 4.0f;
    g.setColour (juce::Colour (Palette::red));
    // The line grows from the left edge with the phase: at a phase of 0.25 on a page 400 wide it
    // is 100 long. Its height is taken from the Link readout, so it moves along with that row.
    g.drawLine (0.0f, y, (float) getWidth() * (float) beatPhase, y, 2.0f);
}

// Deals out rows from the top of what is left of the area. A row is cut to the height still
// available, so on a short page the last rows shrink to nothing instead of running past the
// bottom. At a width of 300 the content is 280 and a column 140, which puts the right column at
// 150.
void DebugView::resized()
{
    const auto content = juce::jmax (getWidth() - 20, 0);
    const auto column = juce::jmax (content / 2, 0);
    auto area = getLocalBounds();
    const auto take = [&area] (int height)
    { return area.removeFromTop (juce::jmin (height, area.getHeight())); };
    const auto pair = [&] (juce::Component& left, juce::Component& right, int height)
    {
        const auto row = take (height);
        left.setBounds (10, row.getY(), column, row.getHeight());
        right.setBounds (column + 10, row.getY(), column, row.getHeight());
    };
    const auto single = [&] (juce::Component& c, int height, int width)
    {
        const auto row = take (height);
        c.setBounds (10, row.getY(), width, row.getHeight());
    };

    take (4);
    pair (phaseToggle, formantToggle, 32);
    pair (transientsChoice, detectorChoice, 32);
    take (4);
    pair (pitchChoice, pitchStretcherToggle, 32);
    take (4);
    single (linkReadout, 64, content);
    // A quarter of the label's height, 16 for the full 64, leaves room for about four lines. It is
    // set here because the row may have been cut short.
    linkReadout.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), "mono",
                                     (float) linkReadout.getHeight() / 4.0f));
    take (4);
    pair (smoothingToggle, windowChoice, 32);
    take (4);
    single (loadTuningButton, 32, column);
    take (4);
    single (resetEverythingButton, 32, column);
    take (16);
    single (newContentToggle, 16, content);
    take (8);

    // The readout has no row of its own: it shares the Link readout's band.
    stretcherReadout.setBounds (linkReadout.getBounds().withWidth (column));

    const auto row = take (32);
    const auto buttonWidth = content / 5;
    // Four buttons of a fifth and three gaps of a third of a button add up to the full content
    // width. For 280 the buttons are 56 wide with gaps of 18, starting at 0, 74, 148 and 222 and
    // ending at 278, the rest being lost to whole-number division.
    const auto gap = buttonWidth / 3;
    auto x = 0;
    for (auto* button : { &infoToastButton, &successToastButton, &warningToastButton, &errorToastButton })
    {
        const auto width = juce::jmin (buttonWidth, content - x);
        button->setBounds (10 + x, row.getY(), width, row.getHeight());
        x = juce::jmin (content, x + width + gap);
    }
}

} // namespace vexa
