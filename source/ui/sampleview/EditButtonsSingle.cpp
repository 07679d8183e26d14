#include "ui/sampleview/EditButtonsSingle.h"

#include "controller/AppActions.h"
#include "controller/SampleEditActions.h"
#include "state/AudioLibraryItem.h"
#include "state/HostState.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"
#include "ui/sampleview/PanelMenu.h"
#include "ui/kit/EditKeyMenuLookAndFeel.h"
#include "ui/kit/EditMenuLookAndFeel.h"
#include "ui/kit/Icons.h"

namespace vexa
{

namespace
{
    constexpr int tempoX = 61, keyX = 136, fieldCentre = 25, fieldY = 4, minimumFieldWidth = 20, bpmMenuOffset = 10;
    const juce::Rectangle<int> warningBounds { 66, 6, 14, 12 };
    const juce::Rectangle<float> penArea { 0.0f, 3.0f, 14.0f, 14.0f };
} // namespace

EditButtonsSingle::EditButtonsSingle() = default;

EditButtonsSingle::~EditButtonsSingle()
{
    if (item != nullptr)
        item->removeChangeListener (this);
    if (host != nullptr)
        host->removeChangeListener (this);
}

double EditButtonsSingle::hostTempo() const
{
    return host != nullptr ? host->tempo.get() : HostState::defaultTempo;
}

bool EditButtonsSingle::projectBpmDiffers() const
{
    if (item == nullptr || actions == nullptr)
        return false;
    const auto projectTempo = actions->getModel().getSelectedSampleState()->sampleBPM.get();
    return projectTempo != 0.0 && projectTempo != item->getTempo();
}

void EditButtonsSingle::init()
{
    host = actions->getModel().getHostState();
    addChildComponent (typeButton);
    addChildComponent (bpmButton);
    addChildComponent (keyButton);
    addChildComponent (warningIcon);
    warningIcon.setTooltip (TRANS ("Using BPM from project instead of database"));
    warningIcon.setVisible (projectBpmDiffers());
    warningIcon.addMouseListener (this, false);

    bpmInput.minimum = loopMinimum;
    bpmInput.maximum = loopMaximum;
    bpmInput.defaultValue = loopDefault;
    bpmInput.resetToDefaultEnabled = true;
    bpmInput.wheelStep = 1.0f;
    bpmInput.getValue = [this]() -> float
    {
        if (item == nullptr)
            return 0.0f;
        const auto databaseOrProject = projectBpmDiffers() ? actions->getModel().getSelectedSampleState()->sampleBPM.get() : item->getTempo();
        if (item->isLoop())
            return (float) databaseOrProject;
        // A one-shot shows its playback ratio to the host tempo.
        return item->getTempo() > 0.0 && databaseOrProject > 0.0 ? (float) (hostTempo() / databaseOrProject) : 0.0f;
    };
    bpmInput.valueChanged = [this] (float value)
    {
        if (item == nullptr)
            return;
        if (! item->isLoop() && ! (value > 0.0f))
            return;
        const auto tempo = item->isLoop() ? (double) value : hostTempo() / (double) value;
        item->setTempo (tempo);
        actions->getModel().getSelectedSampleState()->sampleBPM = tempo;
        placeBpmInput();
    };
    bpmInput.editFinished = [this]
    {
        if (item != nullptr)
            actions->getSampleEdits().updateBpm (item, item->getTempo());
        resized();
    };
    bpmInput.valueToText = [] (float value)
    {
        auto text = juce::String (value, 2);
        if (text.length() < 3 || text[text.length() - 3] != '.')
            text << "0";
        return text;
    };
    bpmInput.setTooltip (TRANS ("Adjust sample BPM"));
    bpmInput.addMouseListener (this, false);
    updateWarning();
    addAndInitialise (bpmInput, -1, false);

    penIcon = Icons::create ("pen_icn", juce::Colour (penColour));
    host->addListenerAndNotify (this);
}

void EditButtonsSingle::attach()
{
    typeButton.onClick = [this]
    {
        if (item == nullptr)
            return;
        actions->getSampleEdits().toggleItemLoop (item);
        typeButton.setLoop (item->isLoop());
    };
    bpmButton.onClick = [this]
    {
        if (item == nullptr)
            return;
        EditMenuLookAndFeel lookAndFeel (juce::Colour (menuColour), false);
        juce::Component::SafePointer<EditButtonsSingle> safeThis (this);
        const auto chosen = EditMenus::showBpmEditMenu (bpmButton, bpmMenuOffset, false, &lookAndFeel, showMenu);
        if (safeThis == nullptr || item == nullptr)
            return;
        auto& edits = actions->getSampleEdits();
        if (chosen == EditMenus::halveBpmId)
            edits.halveItemBpm (item);
        else if (chosen == EditMenus::doubleBpmId)
            edits.doubleItemBpm (item);
        else if (chosen == EditMenus::resetBpmId)
            edits.resetItemBpm (item);
    };
    keyButton.onClick = [this]
    {
        if (item == nullptr)
            return;
        EditKeyMenuLookAndFeel lookAndFeel { juce::Colour (menuColour) };
        juce::Component::SafePointer<EditButtonsSingle> safeThis (this);
        const auto chosen = EditMenus::showKeyEditMenu (item->getKey(), keyButton, &lookAndFeel, false, showMenu);
        if (safeThis == nullptr || item == nullptr)
            return;
        if (chosen == EditMenus::resetKeyId)
            actions->getSampleEdits().rescanItemKey (item);
        else if (chosen >= EditMenus::keyBaseId)
            actions->getSampleEdits().setItemKey (item, chosen - EditMenus::keyBaseId);
    };
    typeButton.setTooltip (TRANS ("Change sample type for selected sample"));
    bpmButton.setTooltip (TRANS ("Change BPM for selected sample"));
    keyButton.setTooltip (TRANS ("Change key for selected sample"));
    PanelMenu::bindHoverHelp (*this, typeButton, TRANS ("Edit Type"), TRANS ("Set loop or one-shot for the selected sample."));
    PanelMenu::bindHoverHelp (*this, bpmButton, TRANS ("BPM Adjustment Menu"),
                              TRANS ("Set the selected sample to half tempo, double tempo or reset to default."));
    PanelMenu::bindHoverHelp (*this, keyButton, TRANS ("Key Adjustment Menu"), TRANS ("Set the Musical Key for the selected sample."));
}

//==============================================================================
void EditButtonsSingle::setItem (std::shared_ptr<AudioLibraryItem> newItem)
{
    if (item != nullptr)
        item->removeChangeListener (this);
    item = std::move (newItem);

    const auto shown = item != nullptr;
    for (juce::Component* c : { (juce::Component*) &typeButton, (juce::Component*) &bpmButton, (juce::Component*) &bpmInput,
                                (juce::Component*) &keyButton })
        c->setVisible (shown);

    if (shown)
    {
        updateFromItem();
        item->addChangeListener (this);
    }
    updateWarning();
    if (shown)
        updateFromItem();
    const auto w = projectBpmDiffers() ? warningShift : 0;
    setSize (narrowWidth + w, rowHeight);
    resized();
    repaint();
}

void EditButtonsSingle::updateFromItem()
{
    typeButton.setLoop (item->isLoop());
    keyButton.setKey (item->getKey());
    if (item->isLoop())
    {
        const auto fromLength = SampleEditActions::tempoFromLength ((double) item->getLength());
        bpmInput.minimum = loopMinimum;
        bpmInput.maximum = loopMaximum;
        bpmInput.defaultValue = fromLength > 0.0 ? (float) fromLength : loopDefault;
    }
    else
    {
        bpmInput.minimum = ratioMinimum;
        bpmInput.maximum = ratioMaximum;
        bpmInput.defaultValue = ratioDefault;
    }
    bpmInput.resetToDefaultEnabled = true;
    bpmInput.refresh();
    placeBpmInput();
}

void EditButtonsSingle::updateWarning()
{
    const auto warn = projectBpmDiffers();
    warningIcon.setVisible (warn);
    bpmInput.textColour = juce::Colour (warn ? warningColour : textColour);
    bpmInput.highlightColour = warn ? juce::Colour (warningDragColour) : juce::Colours::white;
    bpmInput.disabledColour = juce::Colours::black;
    bpmInput.repaint();
}

void EditButtonsSingle::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateWarning();
    if (item != nullptr)
        updateFromItem();
    bpmInput.refresh();
    placeBpmInput();
}

//==============================================================================
void EditButtonsSingle::resized()
{
    const auto w = projectBpmDiffers() ? warningShift : 0;
    typeButton.setBounds (typeX, 0, typeWidth, rowHeight);
    bpmButton.setBounds (tempoX, 0, tempoWidth + w, rowHeight);
    keyButton.setBounds (keyX + w, 0, keyWidth, rowHeight);
    warningIcon.setBounds (warningBounds);
    placeBpmInput();
}

void EditButtonsSingle::placeBpmInput()
{
    const auto f = juce::jmax (minimumFieldWidth, bpmInput.getWidth());
    const auto x = (int) (tempoX + (double) fieldCentre - f * 0.5) + (warningIcon.isVisible() ? warningShift : 0);
    bpmInput.setBounds (x, fieldY, f, ScrubbableInput::height);
}

void EditButtonsSingle::paint (juce::Graphics& g)
{
    if (item != nullptr && penIcon != nullptr)
        penIcon->drawWithin (g, penArea, juce::RectanglePlacement::centred, 1.0f);
}

void EditButtonsSingle::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent == &warningIcon)
        showHelp (TRANS ("Sample State Warning"),
                  TRANS ("This shows the the BPM as saved in the project, which does not match the value stored in the database, therefore "
                         "the value shown in the sample list above will look incorrect."));
    else if (e.eventComponent == &bpmInput)
        showHelp (TRANS ("Sample BPM"), TRANS ("Click and drag up/down or use mousewheel to adjust BPM, double click to edit BPM."));
}

void EditButtonsSingle::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent == &warningIcon || e.eventComponent == &bpmInput)
        clearHelp();
}

} // namespace vexa
