#include "ui/sampleview/EditButtons.h"

#include "controller/AppActions.h"
#include "controller/SelectionJobs.h"
#include "ui/kit/EditMenuLookAndFeel.h"
#include "ui/kit/Icons.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

namespace
{
    const juce::Rectangle<float> penArea { 0.0f, 3.0f, 14.0f, 14.0f };
    constexpr float editorCorner = 2.0f;
} // namespace

EditButtons::EditButtons()
    : typeButton (TRANS ("TYPE")),
      bpmButton (TRANS ("BPM")),
      keyButton (TRANS ("KEY"))
{
    setName ("EditButtons");
    buttonLookAndFeel.setColour (VexaLookAndFeel::buttonOutlineColourId, juce::Colour (outlineColour));
    buttonLookAndFeel.setColour (VexaLookAndFeel::buttonOutlineOverColourId, juce::Colour (outlineOverColour));
    buttonLookAndFeel.setColour (juce::TextButton::buttonColourId, juce::Colour (fillColour));
    buttonLookAndFeel.setColour (VexaLookAndFeel::buttonOverColourId, juce::Colour (fillColour));
    buttonLookAndFeel.setColour (VexaLookAndFeel::buttonDownColourId, juce::Colour (fillColour));
}

EditButtons::~EditButtons()
{
    for (auto* button : { &typeButton, &bpmButton, &keyButton })
        button->setLookAndFeel (nullptr);
}

void EditButtons::init()
{
    for (auto* button : { &typeButton, &bpmButton, &keyButton })
    {
        button->setLookAndFeel (&buttonLookAndFeel);
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }
    addChildComponent (bpmEditor);
    bpmEditor.setEditorOnly (true);
    bpmEditor.onCancel = [this]
    { endBpmEdit(); };
    bpmEditor.onValue = [this] (double value)
    { bpmEntered (value); };
    penIcon = Icons::create ("pen_icn", juce::Colour (penColour));
    setBounds (0, 0, rowWidth, rowHeight);
}

void EditButtons::setHelpOnHover (juce::TextButton& button, const juce::String& title, const juce::String& text)
{
    button.onStateChange = [this, &button, title, text]
    {
        if (button.getState() == juce::Button::buttonOver)
            showHelp (title, text);
        else if (button.getState() == juce::Button::buttonNormal)
            showHelp ({}, {});
    };
}

int EditButtons::runMenu (juce::TextButton& button, const std::function<int()>& show)
{
    button.setColour (VexaLookAndFeel::buttonOutlineColourId, juce::Colour (accentColour));
    button.setColour (VexaLookAndFeel::buttonOutlineOverColourId, juce::Colour (accentOverColour));
    button.repaint();
    juce::Component::SafePointer<juce::TextButton> safe (&button);
    const auto result = show();
    if (safe != nullptr)
    {
        button.setColour (VexaLookAndFeel::buttonOutlineColourId, juce::Colour (outlineColour));
        button.setColour (VexaLookAndFeel::buttonOutlineOverColourId, juce::Colour (outlineOverColour));
        button.repaint();
    }
    return result;
}

void EditButtons::attach()
{
    penShown = true;

    typeButton.onClick = [this]
    {
        EditMenuLookAndFeel lookAndFeel (juce::Colour (menuColour), false);
        juce::WeakReference<EditButtons> self (this);
        const auto result = runMenu (typeButton, [&]
                                     { return EditMenus::showTypeEditMenu (typeButton, &lookAndFeel, showMenu); });
        if (self == nullptr || actions == nullptr)
            return;
        if (result == EditMenus::oneShotId || result == EditMenus::loopId)
            actions->getSelectionJobs().setLoopForSelection (result == EditMenus::loopId);
    };

    bpmButton.onClick = [this]
    {
        EditMenuLookAndFeel lookAndFeel (juce::Colour (menuColour), false);
        juce::WeakReference<EditButtons> self (this);
        const auto result = runMenu (bpmButton, [&]
                                     { return EditMenus::showBpmEditMenu (bpmButton, bpmMenuOffset, true, &lookAndFeel, showMenu); });
        if (self == nullptr || actions == nullptr)
            return;
        auto& jobs = actions->getSelectionJobs();
        switch (result)
        {
            case EditMenus::editBpmId:
                startBpmEdit();
                break;
            case EditMenus::halveBpmId:
                jobs.halveBpmForSelection();
                break;
            case EditMenus::doubleBpmId:
                jobs.doubleBpmForSelection();
                break;
            case EditMenus::resetBpmId:
                jobs.resetBpmForSelection();
                break;
            default:
                break;
        }
    };

    keyButton.onClick = [this]
    {
        EditMenuLookAndFeel lookAndFeel (juce::Colour (menuColour), true);
        juce::WeakReference<EditButtons> self (this);
        const auto result = runMenu (keyButton, [&]
                                     { return EditMenus::showKeyEditMenu (-1, keyButton, &lookAndFeel, true, showMenu); });
        if (self == nullptr || actions == nullptr)
            return;
        if (result == EditMenus::resetKeyId)
            actions->getSelectionJobs().rescanKeysForSelection();
        else if (result >= EditMenus::keyBaseId)
            actions->getSelectionJobs().setKeyForSelection (result - EditMenus::keyBaseId);
    };

    typeButton.setTooltip (TRANS ("Change sample type for selected samples"));
    bpmButton.setTooltip (TRANS ("Change BPM for selected samples"));
    keyButton.setTooltip (TRANS ("Change Key for selected samples"));
    setHelpOnHover (typeButton, TRANS ("Set Sample Type"), TRANS ("Set loop or one-shot for all selected samples."));
    setHelpOnHover (bpmButton, TRANS ("BPM Adjustment Menu"),
                    TRANS ("Set all selected samples to half tempo, double tempo or custom tempo."));
    setHelpOnHover (keyButton, TRANS ("Key Adjustment Menu"), TRANS ("Set the Musical Key for all selected samples."));
    repaint();
}

void EditButtons::startBpmEdit()
{
    bpmEditor.attachToActions (actions);
    bpmEditor.setBpm (-1.0, true);
    bpmEditor.setEditorTextWhite();
    bpmEditor.setVisible (true);
    bpmEditor.showEditor();
    bpmButton.setVisible (false);
    repaint();
}

void EditButtons::endBpmEdit()
{
    bpmEditor.setVisible (false);
    bpmButton.setVisible (true);
    repaint();
}

void EditButtons::bpmEntered (double value)
{
    // The editor's text may be anything: only a positive tempo is stored, within the limits.
    if (value > 0.0 && actions != nullptr)
    {
        juce::WeakReference<EditButtons> self (this);
        actions->getSelectionJobs().setBpmForSelection (clampBpm (value));
        if (self == nullptr)
            return;
    }
    endBpmEdit();
}

void EditButtons::resized()
{
    typeButton.setBounds (leftMargin, 0, typeWidth, rowHeight);
    keyButton.setBounds (typeButton.getRight() + buttonGap, 0, keyWidth, rowHeight);
    bpmButton.setBounds (keyButton.getRight() + buttonGap, 0, bpmWidth, rowHeight);
    bpmEditor.setBounds (bpmButton.getBounds());
}

void EditButtons::paint (juce::Graphics& g)
{
    if (! penShown)
        return;
    if (penIcon != nullptr)
        penIcon->drawWithin (g, penArea, juce::RectanglePlacement::centred, 1.0f);
    if (bpmEditor.isVisible())
    {
        g.setColour (juce::Colour (penColour));
        g.fillRoundedRectangle (bpmEditor.getBounds().toFloat(), editorCorner);
    }
}

} // namespace vexa
