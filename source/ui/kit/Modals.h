/*
 * Declares a dialog whose state is shared between threads: progress is an atomic and the title
 * text sits beside a lock, while the bar reads a plain copy of the progress on the message thread.
 * A show call describes the box by flag bits, and an answer is kept as a Result and passed to a
 * callback as two booleans. A private timer, whose callbacks run on the message thread, serves the
 * dialog, and the spinner has a second one of its own. Background, title, body and spinner are
 * separate child components, so each can repaint alone.
 */
#pragma once

#include "controller/QuestionBox.h"
#include "platform/ThreadWithModal.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/CancelButton.h"
#include "ui/kit/OKButton.h"
#include "ui/kit/Palette.h"
#include "ui/kit/WarningIcon.h"

#include <atomic>
#include <functional>

namespace vexa
{

// The editor's single in-window dialog: darkens the whole editor and shows
// one centred box with a title, a body text or a caller's content, progress
// or a spinner, a warning icon, up to two buttons and a tick box. A new show
// replaces what the box showed. Message thread, except setTitleText and
// setProgress, which jobs call from their own threads.
class Modals : public ActionComponent,
               public ThreadWithModal::Overlay,
               public QuestionBox,
               public juce::KeyListener,
               private juce::Timer
{
public:
    // Each value is a bit of its own, so options combine with a bitwise or: OK, Cancel and Return
    // as OK give 0x1 | 0x2 | 0x40 = 0x43.
    enum Flags : int
    {
        okButtonFlag = 0x1,
        cancelButtonFlag = 0x2,
        progressBarFlag = 0x4,
        spinnerFlag = 0x8,
        warningIconFlag = 0x10,
        centreTitle = 0x20,
        returnIsOk = 0x40,
        escapeIsCancel = 0x80,
        showEveryTimeToggle = 0x100,
        keepContent = 0x200,
        backdropClickIsCancel = 0x400
    };

    enum Result : int
    {
        none = 0,
        okPressed = 1,
        cancelPressed = 2
    };

    using CloseCallback = std::function<void (bool okPressed, bool showEveryTime)>;

    explicit Modals (AppActions* controller = nullptr);
    ~Modals() override;

    void show (const juce::String& title, const juce::String& body, int flags, bool bodyIsText,
               const juce::String& okText, const juce::String& cancelText, int width, int minHeight) override;
    void showComponent (const juce::String& title, juce::Component* content, int flags, int width, int minHeight);
    void showActionComponent (const juce::String& title, ActionComponent* content);
    void hide() override;
    // Reads this component's own visible flag and hides Component::isShowing, which also needs
    // every parent to be visible.
    bool isShowing() const override { return isVisible(); }
    int getResult() const override { return result; }
    void setProgress (double value) override;
    void setBodyText (const juce::String& text) override;
    void setTitleText (const juce::String& text) override;
    void setToggleText (const juce::String& text);
    void setOnClose (CloseCallback callback, bool keep = false);

    // The controller's questions: the box with the question's flags and
    // buttons; the answer reaches onClose once.
    void ask (const Question& question) override;

    // The two close actions of the buttons (and of Return, Escape, backdrop).
    void clickOk();
    void clickCancel();

    juce::String getTitleText() const;
    // Can be read from any thread; getShownProgress reads a plain double, belongs to the message
    // thread and can lag behind this value.
    double getProgress() const noexcept { return progress.load(); }
    double getShownProgress() const noexcept { return shownProgress; }
    int getBoxHeight() const noexcept { return boxHeight; }
    juce::Rectangle<int> getBoxBounds() const { return background.getBounds(); }
    bool hasPendingChange() const noexcept { return pendingChange.load(); }
    juce::Component* getContent() const noexcept { return content.getComponent(); }
    juce::ToggleButton& getShowEveryTimeToggle() noexcept { return showEveryTime; }
    juce::Button& getOkButton() noexcept { return okButton; }
    juce::Button& getCancelButton() noexcept { return cancelButton; }

    // The KeyListener form, with the component the key came from. Declaring it hides Component's
    // one-argument keyPressed, which the using line brings back.
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    using juce::Component::keyPressed;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int defaultWidth = 540;
    static constexpr int defaultMinHeight = 195;
    static constexpr int timerIntervalMs = 100;
    static constexpr int spinnerIntervalMs = 66;
    static constexpr int spinnerSize = 34;
    static constexpr juce::uint32 boxColour = Palette::dark;
    static constexpr juce::uint32 bodyColour = Palette::grey99;
    static constexpr juce::uint32 spinnerColour = Palette::menuBlue;
    static constexpr float backdropOpacity = 0.666f;

private:
    class Background : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
    };

    class TitleText : public juce::Component
    {
    public:
        // Takes a lock's protection because setTitleText can come from a job while the message
        // thread paints; getText returns a copy, so no caller keeps a reference to a string that
        // another thread may replace.
        void setText (const juce::String& text);
        juce::String getText() const;
        void setCentred (bool shouldCentre);
        void paint (juce::Graphics&) override;

    private:
        juce::CriticalSection lock;
        juce::String text;
        bool centred = false;
        juce::SharedResourcePointer<EmbeddedFonts> fonts;
    };

    class BodyText : public juce::Component
    {
    public:
        // The width is needed here because wrapping decides the height: set the text for the final
        // width before asking getTextHeight, and again when the width changes.
        void setText (const juce::String& text, int width);
        int getTextHeight() const;
        void paint (juce::Graphics&) override;

    private:
        juce::CriticalSection lock;
        juce::TextLayout layout;
        juce::SharedResourcePointer<EmbeddedFonts> fonts;
    };

    // Holds no angle or frame number: a tick only asks for a repaint, so the movement has to come
    // from paint itself. At 66 ms that is about 15 frames a second.
    class Spinner : public juce::Component,
                    private juce::Timer
    {
    public:
        Spinner();
        void start() { startTimer (spinnerIntervalMs); }
        void stop() { stopTimer(); }
        void paint (juce::Graphics&) override;

    private:
        void timerCallback() override { repaint(); }
    };

    void timerCallback() override;
    void close (int resultToReport);
    void removeContent();
    void recomputeBodyHeight();
    int buttonsExtra() const;

    // Starts at the default so that getBoxHeight gives a usable value before the first show.
    int boxHeight = defaultMinHeight;
    OKButton okButton;
    CancelButton cancelButton;
    // The bar polls a message-thread copy; workers write the atomic.
    double shownProgress = 0.0;
    // Keeps a reference to shownProgress, so that field must stay declared before the bar: members
    // are destroyed in reverse order, and the bar must go first.
    juce::ProgressBar progressBar { shownProgress };
    Spinner spinner;
    WarningIcon warningIcon;
    juce::ToggleButton showEveryTime;
    // Turns null by itself when the content is deleted elsewhere, so getContent can return null
    // even after showComponent was given a component.
    juce::Component::SafePointer<juce::Component> content;
    int result = none;
    std::atomic<double> progress { 0.0 };
    Background background;
    BodyText body;
    TitleText title;
    std::atomic<bool> pendingChange { false };
    // Empty at construction; calling an empty std::function throws, so test it before the call.
    CloseCallback onClose;
    bool keepCallback = false;
    int boxWidth = 0;
    int minHeight = 0;
    bool returnOk = false, escapeCancel = false, backdropCancel = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Modals)
};

} // namespace vexa
