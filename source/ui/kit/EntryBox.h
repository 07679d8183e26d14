#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/Palette.h"

namespace vexa
{

// A labelled one-line text field of the account forms. Its frame shows its
// status: white when empty, green when filled, red-orange on an error, grey
// and locked when disabled. A password entry offers "Show password" on a
// right click. Control characters never enter the text: they cannot be typed
// or seen in one line, and a pasted one would be sent unseen. Message thread.
class EntryBox : public ActionComponent,
                 public juce::SettableTooltipClient
{
public:
    enum Status
    {
        neutral = 1,
        filled = 2,
        error = 3,
        disabled = 4
    };

    EntryBox();
    ~EntryBox() override;

    void setLabelAndHelp (const juce::String& title, const juce::String& text);
    void setText (const juce::String& text);
    juce::String getText() const;
    void setOnReturnKey (std::function<void()> callback);
    void setPassword();
    bool isPassword() const noexcept { return password; }
    void setTextToShowWhenEmpty (const juce::String& text);
    void setStatus (int newStatus);
    int getStatus() const noexcept { return status; }

    juce::TextEditor& getEditor() noexcept { return editor; }

    // The right-click menu of a password entry, and the handling of its
    // choice (0: dismissed).
    juce::PopupMenu createPasswordMenu (const juce::MouseEvent* event);
    void handlePasswordMenuResult (int itemId);

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    static constexpr juce::juce_wchar passwordCharacter = 0x2022;
    static constexpr int showPasswordItem = 1000;
    static constexpr juce::uint32 placeholderColour = Palette::dimGrey;

    // The text with every control character taken out.
    static juce::String withoutControlCharacters (const juce::String& text);

private:
    struct PrintableOnly;

    juce::TextEditor editor;
    std::unique_ptr<juce::TextEditor::InputFilter> filter;
    juce::String helpTitle, helpText;
    bool password = false;
    int status = neutral;
};

} // namespace vexa
