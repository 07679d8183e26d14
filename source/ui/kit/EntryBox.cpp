/*
 * Wraps a text editor in a frame whose colour follows a status. Edits come back through the
 * editor's change callback, which sets the status to neutral or filled; setStatus sets it from
 * outside and also locks or unlocks the editor. The box listens to the editor's mouse events, so
 * its help and its password menu work over the text as well as on the frame. Typed and pasted text
 * is cleaned by the input filter, text set by the program in setText.
 */
#include "ui/kit/EntryBox.h"

#include "ui/kit/Palette.h"

namespace vexa
{
namespace
{
    constexpr int editorInset = 5;
    constexpr float cornerRadius = 2.0f, frameThickness = 1.0f;

    bool isControl (juce::juce_wchar c)
    {
        // The ranges are 0x00 to 0x1f and 0x7f to 0x9f, so tabs and line breaks go too, while the
        // space (0x20) and the no-break space (0xa0) stay.
        return c < 0x20 || (c >= 0x7f && c < 0xa0);
    }

    juce::Colour frameColour (int status)
    {
        switch (status)
        {
            case EntryBox::neutral:
                return juce::Colours::white;
            case EntryBox::filled:
                return juce::Colour (Palette::success);
            case EntryBox::error:
                return juce::Colour (Palette::error);
            case EntryBox::disabled:
                return juce::Colour (Palette::dimGrey);
            // setStatus takes any int; an unknown value gets no frame, as paint stops on a
            // transparent colour.
            default:
                return juce::Colours::transparentBlack;
        }
    }
} // namespace

struct EntryBox::PrintableOnly : juce::TextEditor::InputFilter
{
    juce::String filterNewText (juce::TextEditor&, const juce::String& newInput) override
    {
        return withoutControlCharacters (newInput);
    }
};

juce::String EntryBox::withoutControlCharacters (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        // The copy is made only once a control character turns up, so clean text comes back as the
        // same string.
        if (isControl (*p))
        {
            juce::String cleaned;
            cleaned.preallocateBytes (text.getNumBytesAsUTF8());
            for (auto q = text.getCharPointer(); ! q.isEmpty(); ++q)
                if (! isControl (*q))
                    cleaned += *q;
            return cleaned;
        }
    }
    return text;
}

EntryBox::EntryBox()
    : filter (std::make_unique<PrintableOnly>())
{
    // False leaves ownership with this box. The filter member is destroyed before the editor, so
    // the destructor has to detach it first.
    editor.setInputFilter (filter.get(), false);
    editor.addMouseListener (this, false);
    editor.onTextChange = [this]
    {
        // Any edit also clears an error, since the status is worked out from the text alone.
        status = editor.isEmpty() ? neutral : filled;
        repaint();
    };
    addAndMakeVisible (editor);
}

EntryBox::~EntryBox()
{
    editor.removeMouseListener (this);
    editor.setInputFilter (nullptr, false);
}

void EntryBox::setLabelAndHelp (const juce::String& title, const juce::String& text)
{
    helpTitle = title;
    helpText = text;
}

void EntryBox::setText (const juce::String& text)
{
    // The editor does not run its input filter on setText, so the text is cleaned here. True asks
    // for the change callback, which updates the status.
    editor.setText (withoutControlCharacters (text), true);
}

juce::String EntryBox::getText() const
{
    return editor.getText();
}

void EntryBox::setOnReturnKey (std::function<void()> callback)
{
    editor.onReturnKey = std::move (callback);
}

void EntryBox::setPassword()
{
    password = true;
    // The editor's own right-click menu would otherwise open beside the one from mouseUp.
    editor.setPopupMenuEnabled (false);
    if (editor.getPasswordCharacter() != passwordCharacter)
        editor.setPasswordCharacter (passwordCharacter);
}

void EntryBox::setTextToShowWhenEmpty (const juce::String& text)
{
    editor.setTextToShowWhenEmpty (text, juce::Colour (placeholderColour));
}

void EntryBox::setStatus (int newStatus)
{
    status = newStatus;
    // Every status but disabled unlocks the editor again.
    editor.setEnabled (status != disabled);
    repaint();
}

void EntryBox::resized()
{
    // A 100 by 30 box gives an editor of 90 by 20; below 10 px the size stops at 0 instead of
    // going negative.
    editor.setBounds (editorInset, editorInset, juce::jmax (getWidth() - 2 * editorInset, 0),
                      juce::jmax (getHeight() - 2 * editorInset, 0));
}

void EntryBox::paint (juce::Graphics& g)
{
    const auto colour = frameColour (status);
    if (colour.isTransparent())
        return;
    g.setColour (colour);
    g.drawRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0), (float) juce::jmax (getHeight() - 2, 0),
                            cornerRadius, frameThickness);
}

void EntryBox::mouseEnter (const juce::MouseEvent&)
{
    showHelp (helpTitle, helpText);
}

void EntryBox::mouseExit (const juce::MouseEvent&)
{
    clearHelp();
}

juce::PopupMenu EntryBox::createPasswordMenu (const juce::MouseEvent* event)
{
    juce::PopupMenu menu;
    // The wording follows the current state: while the bullets are shown, the item offers to show
    // the password.
    menu.addItem (showPasswordItem, juce::translate (editor.getPasswordCharacter() == passwordCharacter
                                                         ? "Show password"
                                                         : "Hide password"));
    // The editor's items keep their own ids, so showPasswordItem must differ from all of them.
    editor.addPopupMenuItems (menu, event);
    return menu;
}

void EntryBox::handlePasswordMenuResult (int itemId)
{
    // Character 0 turns masking off, so the item toggles between plain text and bullets.
    if (itemId == showPasswordItem)
        editor.setPasswordCharacter (editor.getPasswordCharacter() == passwordCharacter ? 0 : passwordCharacter);
    else if (itemId != 0)
        editor.performPopupMenuAction (itemId);
}

void EntryBox::mouseUp (const juce::MouseEvent& e)
{
    if (! password || ! e.mods.isPopupMenu())
        return;
    auto menu = createPasswordMenu (&e);
    // The box may be deleted while the menu is open, so the pointer is checked before the choice
    // is handled.
    juce::Component::SafePointer<EntryBox> self (this);
#if JUCE_MODAL_LOOPS_PERMITTED
    const auto result = menu.show();
    if (self != nullptr)
        handlePasswordMenuResult (result);
#else
    menu.showMenuAsync ({}, [self] (int result)
                        {
                            if (self != nullptr)
                                self->handlePasswordMenuResult (result); });
#endif
}

} // namespace vexa
