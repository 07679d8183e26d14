/*
 * Shows an "add" button that turns into a text box for naming a new tag, genre or label. A left
 * click starts the edit; each text change runs validateName(), whose two results, nameValid and
 * isAlias, steer the warning, the colours and what Return does. Return promotes an alternative
 * name, selects an existing tag or creates a new one through the controller's tag actions. Escape,
 * loss of focus or a change of type ends the edit. init() must run before use, since it attaches
 * the child components and their listeners.
 */
#include "ui/sidepanel/CreateTagButton.h"

#include "controller/AppActions.h"
#include "controller/SearchActions.h"
#include "controller/TagActions.h"
#include "state/SearchFilterState.h"
#include "state/TagsModel.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"

namespace vexa
{
namespace
{
    struct TypeTexts
    {
        const char* tooltip;
        const char* warning;
        int boxWidth;
        const char* label;
        const char* validTitle;
        const char* validText;
        const char* invalidTitle;
        const char* invalidText;
    };

    // A type other than genre or label falls back to the tag texts. The sets are static, so the
    // returned reference stays valid.
    const TypeTexts& textsFor (int type)
    {
        static const TypeTexts tag { "Add a new tag to the tag database", "*duplicate tag", 77, "ADD TAG",
                                     "Add User Tag",
                                     "Add a new tag to the Vexa Tonalith database. Any tags you add will only be on "
                                     "this computer. Hold Shift when pressing Enter to scan and add the tag to your "
                                     "existing library.",
                                     "Invalid Tag", "Entered tag is not valid or already exists." };
        static const TypeTexts genre { "Add a new genre to the database", "*duplicate genre", 96, "ADD GENRE",
                                       "Add User Genre",
                                       "Add a new genre to the Vexa Tonalith database. Any genres you add will only be "
                                       "on this computer. Hold Shift when pressing Enter to scan and add the genre to "
                                       "your existing library.",
                                       "Invalid Genre", "Entered Genre is not valid or already exists." };
        static const TypeTexts label { "Add a new label to the database", "*duplicate label", 91, "ADD LABEL",
                                       "Add User Label",
                                       "Add a new label to the Vexa Tonalith database. Any labels you add will only be "
                                       "on this computer. Hold Shift when pressing Enter to scan and add the label to "
                                       "your existing library.",
                                       "Invalid Label", "Entered Label is not valid or already exists." };
        if (type == TagNode::genreTag)
            return genre;
        if (type == TagNode::labelTag)
            return label;
        return tag;
    }
} // namespace

CreateTagButton::CreateTagButton() = default;

CreateTagButton::~CreateTagButton()
{
    editor.removeListener (this);
    editor.removeKeyListener (this);
    editor.removeMouseListener (this);
}

juce::Colour CreateTagButton::typeColour (int type)
{
    if (type == TagNode::genreTag)
        return juce::Colour (Palette::violet);
    if (type == TagNode::labelTag)
        return juce::Colour (Palette::success);
    return juce::Colour (Palette::menuBlue);
}

// To be called once: until then the editor and the warning have no parent and cannot appear.
void CreateTagButton::init()
{
    duplicateLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::invalidBlue));
    duplicateLabel.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, EmbeddedFonts::smallPointHeight));
    duplicateLabel.setJustificationType (juce::Justification::centredRight);
    duplicateLabel.setText (TRANS ("*duplicate tag"), juce::dontSendNotification);
    duplicateLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (duplicateLabel);

    addChildComponent (editor);
    editor.addListener (this);
    editor.setBorder (juce::BorderSize<int> (1));
    editor.addKeyListener (this);
    // Mouse events over the editor come to this component too, so help and hover keep working
    // while the box covers the button.
    editor.addMouseListener (this, false);
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    editor.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, EmbeddedFonts::smallPointHeight));
    // Clicking elsewhere abandons the entry; the next edit starts by emptying the box.
    editor.onFocusLost = [this]
    {
        endEdit();
        clearHelp();
    };
    setTooltip (TRANS ("Add a new tag to the tag database"));
}

void CreateTagButton::endEdit()
{
    editing = false;
    editor.setVisible (false);
    duplicateLabel.setVisible (false);
    repaint();
}

void CreateTagButton::setTagType (int type)
{
    // The typed name was checked against the old type, so an edit under way is dropped, not
    // carried over.
    if (editing)
        endEdit();
    tagType = type;
    const auto& texts = textsFor (type);
    setTooltip (TRANS (texts.tooltip));
    duplicateLabel.setText (TRANS (texts.warning), juce::dontSendNotification);
    boxWidth = texts.boxWidth;
    repaint();
}

void CreateTagButton::setEditing (bool on)
{
    editing = on;
    if (on)
    {
        // Asks for a change notice, so that a name left from an earlier edit is not what the
        // checks last saw.
        editor.setText ({}, true);
        editor.setVisible (true);
        // Comes after the editor is made visible, as a hidden component cannot take the focus.
        editor.grabKeyboardFocus();
    }
    else
    {
        editor.setVisible (false);
    }
    duplicateLabel.setVisible (false);
    repaint();
}

// Sets nameValid and isAlias for the trimmed text; keyPressed() and paint() rely on these and do
// not check again.
void CreateTagButton::validateName()
{
    const auto raw = editor.getText();
    const auto trimmed = raw.trim();
    if (raw.isNotEmpty() && trimmed.isEmpty())
    {
        nameValid = false;
        return;
    }
    const auto lower = trimmed.toLowerCase();
    const auto tag = tagsModel->getTagForKeyword (lower);
    // The keyword found a tag whose own name is different: if "dnb" leads to a tag called "Drum
    // and Bass", then "dnb" is an alias.
    isAlias = tag != nullptr && tag->getName().toLowerCase() != lower;
    nameValid = ! tagsModel->isTagNameTaken (trimmed, tagType);
}

void CreateTagButton::showValidHelp()
{
    const auto& texts = textsFor (tagType);
    showHelp (texts.validTitle, texts.validText);
}

void CreateTagButton::showInvalidHelp()
{
    const auto& texts = textsFor (tagType);
    showHelp (texts.invalidTitle, texts.invalidText);
}

void CreateTagButton::textEditorTextChanged (juce::TextEditor&)
{
    validateName();
    // An alias is let through like a free name, because Return can turn it into a tag of its own.
    if (editing && (nameValid || isAlias))
    {
        showValidHelp();
        duplicateLabel.setVisible (false);
    }
    else
    {
        showInvalidHelp();
        duplicateLabel.setVisible (true);
    }
    repaint();
}

bool CreateTagButton::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (editing)
            endEdit();
        // The key is passed on even when it ended the edit, so parents can react to it too.
        return false;
    }
    if (key.getKeyCode() != juce::KeyPress::returnKey || ! editing)
        return false;

    const auto name = editor.getText().trim();
    if ((nameValid || isAlias) && name.isNotEmpty())
    {
        // Applying a new tag to the library runs a job, and the editor may close meanwhile.
        const juce::Component::SafePointer<CreateTagButton> self (this);
        // Closes the box before any tag action starts; the name was copied above.
        endEdit();
        if (actions != nullptr)
        {
            auto& tagActions = actions->getTagActions();
            // Aliases are tested first, so one is promoted and does not reach the lookup by name
            // or the creation of a tag.
            if (isAlias)
            {
                tagActions.promoteAliasToTag (name, static_cast<TagNode::TagType> (tagType));
            }
            else if (auto existing = tagActions.findTagNamed (name))
            {
                // A name another type's tag already has: that tag is put into
                // the search rather than a second tag of the same name made.
                if (! actions->getModel().getSearchFilterState()->containsTag (existing))
                    tagActions.selectTag (existing);
            }
            else
            {
                // Shift held with Return is handed on from the key press; the help text offers it
                // for scanning the existing library.
                tagActions.createUserTag (name, static_cast<TagNode::TagType> (tagType), false,
                                          key.getModifiers().isShiftDown(), false);
            }
        }
        // The editor is a member, so it may be touched only if this component still exists.
        if (self != nullptr)
            editor.setText ({}, false);
        return true;
    }
    // Return on an empty or blank box closes it, while a refused name stays open for correction.
    if (name.isEmpty())
        endEdit();
    return false;
}

// During an edit the help follows the state of the name, wherever the pointer is. Otherwise it
// depends on whether x lies on the drawn box, which can be narrower than the component. Only mouse
// moves clear it elsewhere; entering does not.
void CreateTagButton::showHelpAt (int x, bool clearElsewhere)
{
    if (editing)
    {
        if (! nameValid || isAlias)
            showInvalidHelp();
        else
            showValidHelp();
    }
    else if (x < boxWidth)
    {
        showValidHelp();
    }
    else if (clearElsewhere)
    {
        clearHelp();
    }
}

void CreateTagButton::mouseMove (const juce::MouseEvent& e)
{
    // The event may come from the editor, which starts at x 16, so its x of 5 is 21 here.
    const auto x = e.getEventRelativeTo (this).x;
    showHelpAt (x, true);
    const auto over = x < boxWidth + 3;
    // Repaints only when the hover state changes, not at each movement.
    if (over != hover)
    {
        hover = over;
        repaint();
    }
}

void CreateTagButton::mouseEnter (const juce::MouseEvent& e)
{
    showHelpAt (e.getEventRelativeTo (this).x, false);
}

void CreateTagButton::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
    clearHelp();
}

void CreateTagButton::mouseUp (const juce::MouseEvent& e)
{
    // Releases inside the editor arrive here as well and must not count as clicks on the button.
    if (e.eventComponent != this)
        return;
    // On release the modifiers still hold the button that was let go, so this tests for a left
    // click.
    if (e.mods.isLeftButtonDown() && ! editing && e.x <= boxWidth)
        setEditing (true);
}

void CreateTagButton::resized()
{
    // Starts at 16 to leave the plus sign uncovered; the lower limit of 0 prevents negative sizes
    // in a small component.
    editor.setBounds (16, 1, juce::jmax (0, getWidth() - 4), juce::jmax (0, getHeight() - 4));
    duplicateLabel.setBounds (16, 3, getWidth() - 15, juce::jmax (0, getHeight() - 4));
}

void CreateTagButton::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    const auto ok = ! editing || (nameValid && ! isAlias);
    const auto white = hover ? juce::Colour (Palette::hover) : juce::Colours::white;
    // While editing, the type's colour fills the whole component as a frame for the text box;
    // otherwise only the button, boxWidth wide, is drawn.
    if (editing)
    {
        g.setColour (typeColour (tagType));
        g.fillRoundedRectangle (1.0f, 1.0f, width - 2.0f, height - 2.0f, 2.0f);
    }
    else
    {
        const juce::Rectangle<float> box (1.0f, 1.0f, static_cast<float> (boxWidth), juce::jmax (0.0f, height - 2.0f));
        g.setColour (juce::Colour (Palette::mid));
        g.fillRoundedRectangle (box, 2.0f);
        g.setColour (white);
        g.drawRoundedRectangle (box, 2.0f, 1.0f);
        g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, EmbeddedFonts::smallPointHeight));
        const auto* label = textsFor (tagType).label;
        // The text area is wider for genres and labels, whose captions are longer than "ADD TAG".
        g.drawText (TRANS (label), 22, 3, tagType == TagNode::standardTag ? 55 : 95, 20,
                    juce::Justification::centredLeft, false);
    }

    g.setColour (! ok ? juce::Colour (Palette::invalidBlue) : hover ? juce::Colour (Palette::hover)
                                                          : juce::Colours::white);
    // The plus sign is drawn last in both states, 8 pixels across and centred on (12, 12).
    g.fillRect (8, 11, 8, 2);
    g.fillRect (11, 8, 2, 8);
}

} // namespace vexa
