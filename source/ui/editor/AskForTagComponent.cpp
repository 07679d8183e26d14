/*
 * Lets the user put an existing or a new tag on one sample or on the multi-selection. The picker
 * reports typing through change messages and a picked suggestion through a callback; both keep the
 * chosen tag, the type selector and the dialog title in step. Nothing is applied until
 * applyChoice(), which prefers the chosen tag and otherwise uses the typed name and type. The
 * actions must be set before init() for the picker to get its overlay and the sample's tags.
 */
#include "ui/editor/AskForTagComponent.h"

#include "controller/AppActions.h"
#include "controller/TagActions.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"
#include "ui/editor/TagNameField.h"

namespace vexa
{

// The picker is never null after this, so the other methods use it unchecked.
AskForTagComponent::AskForTagComponent (bool selection, std::unique_ptr<TagPicker> p)
    : picker (p != nullptr ? std::move (p) : std::make_unique<TagNameField>()),
      forSelection (selection)
{
    setName ("AskForTagComponent");
    typeSelector.setType (TagNode::standardTag);
    typeSelector.setChoosable (true);
}

AskForTagComponent::~AskForTagComponent()
{
    // Stops listening first, so that hiding the list cannot call back into an object being
    // destroyed.
    picker->removeChangeListener (this);
    closeList();
}

juce::String AskForTagComponent::titleFor (bool selection, bool newTag)
{
    if (newTag)
        return TRANS (selection ? "Add new to tag to selected samples" : "Add new tag to sample");
    return TRANS (selection ? "Add to tag to selected samples" : "Add tag to sample");
}

void AskForTagComponent::init()
{
    typeSelector.setBounds (340, 34, 100, 25);
    // Added hidden: the type appears once the text is a valid name or a suggestion has been
    // chosen.
    addChildComponent (typeSelector);
    picker->setBounds (20, 29, 280, 30);
    addAndMakeVisible (*picker);
    picker->setActions (actions);
    picker->setOverlay (actions != nullptr ? actions->getFloatingWindowOverlay() : nullptr);
    picker->setListVisible (true);
    if (actions != nullptr)
        if (auto* selected = actions->getModel().getSelectedSampleState())
            picker->setSampleTags (selected->getTags());
    picker->setOpenWidth (280);
    picker->addChangeListener (this);
    picker->onSuggestionChosen = [this] (const TagNode::Ptr& tag)
    { suggestionChosen (tag); };
    picker->onTextCallback = [] (const juce::String&) {};
    setSize (width, height);
}

void AskForTagComponent::setTitle (const juce::String& title)
{
    if (actions != nullptr)
        if (auto* modals = actions->getModals())
            modals->setTitleText (title);
}

void AskForTagComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Once the picker no longer holds a chosen suggestion, the remembered tag must go too, or
    // applyChoice() would add it instead of the name now typed.
    if (! picker->isSuggestionChosen())
    {
        chosenTag = nullptr;
        typeSelector.setChoosable (true);
        setTitle (titleFor (forSelection, true));
    }

    if (picker->isNewTagNameValid (picker->getText()))
    {
        if (chosenTag != nullptr)
        {
            typeSelector.setType (chosenTag->getType());
            typeSelector.setChoosable (false);
        }
        else
        {
            typeSelector.setType (TagNode::standardTag);
            typeSelector.setChoosable (true);
        }
        typeSelector.setVisible (true);
    }

    picker->resized();
    picker->repaint();
}

// An existing tag brings its own type, so the selector shows it but is locked; applyChoice() then
// passes the tag alone and ignores the selector.
void AskForTagComponent::suggestionChosen (const TagNode::Ptr& tag)
{
    if (tag == nullptr)
        return;
    if (auto* box = dynamic_cast<juce::Component*> (actions != nullptr ? actions->getModals() : nullptr))
        if (box->isShowing())
            box->grabKeyboardFocus();
    typeSelector.setType (tag->getType());
    typeSelector.setChoosable (false);
    typeSelector.setVisible (true);
    setTitle (titleFor (forSelection, false));
    chosenTag = tag;
}

void AskForTagComponent::applyChoice()
{
    if (actions == nullptr)
        return;
    auto& tags = actions->getTagActions();
    if (chosenTag != nullptr)
    {
        if (forSelection)
            tags.addTagToSelection (chosenTag);
        else
            tags.addTagToSelectedItem (chosenTag);
        return;
    }
    tags.addTagByName (picker->getText(), (TagNode::TagType) typeSelector.getType(), forSelection);
}

void AskForTagComponent::closeList()
{
    picker->setListVisible (false);
}

} // namespace vexa
