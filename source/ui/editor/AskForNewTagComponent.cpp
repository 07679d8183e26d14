/*
 * Lays out the form for creating a tag: a prompt, a name field, a type selector and a scan toggle,
 * all at fixed positions. It changes no tags itself; the dialog's owner reads the trimmed name,
 * the type and the toggle through the getters.
 */
#include "ui/editor/AskForNewTagComponent.h"

#include "state/TagNode.h"

namespace vexa
{

AskForNewTagComponent::AskForNewTagComponent()
{
    juce::Component::setName ("AskForNewTagComponent");
    prompt.setText (TRANS ("Please enter your new tag name and choose a type :"), juce::dontSendNotification);
    prompt.setColour (juce::Label::textColourId, juce::Colour (promptColour));
    prompt.setBounds (0, 0, 430, 30);
    addAndMakeVisible (prompt);

    typeSelector.setBounds (340, 34, 100, 25);
    typeSelector.setType (TagNode::standardTag);
    typeSelector.setChoosable (true);
    addAndMakeVisible (typeSelector);

    nameEditor.setBounds (20, 35, 280, 30);
    // The editor draws no background or outline of its own, so the rounded field from paint()
    // shows through it.
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    addAndMakeVisible (nameEditor);

    scanAndApply.setButtonText (TRANS ("Scan libraries and apply new tag"));
    scanAndApply.setToggleState (false, juce::dontSendNotification);
    scanAndApply.setBounds (230, 70, 200, 16);
    addAndMakeVisible (scanAndApply);

    setSize (width, height);
}

void AskForNewTagComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (fieldColour));
    // Spans x 5 to 326, wider than the editor (20 to 300), which leaves room on the left for the
    // plus sign.
    g.fillRoundedRectangle (5.0f, 34.5f, 321.0f, 25.0f, 2.0f);
    g.setColour (juce::Colours::white);
    // Two bars make an 8 px plus centred on (16, 46); it ends at x = 20, where the editor begins.
    g.fillRect (12, 45, 8, 2);
    g.fillRect (15, 42, 2, 8);
}

} // namespace vexa
