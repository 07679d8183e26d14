#pragma once

#include "controller/ToastNotifications.h"
#include "ui/kit/ActionComponent.h"
#include "ui/editor/NotificationLookAndFeel.h"
#include "ui/kit/Palette.h"

#include <memory>
#include <vector>

namespace vexa
{

// The toast layer over the whole editor: toasts slide in at the top right,
// stack downward, stay ten seconds or until answered, then slide out and
// collapse. Clicks on its empty area fall through. Message thread.
class Notifications : public ActionComponent,
                      public ToastNotifications,
                      private juce::Timer
{
public:
    class Toast : public juce::Component
    {
    public:
        enum State : int
        {
            slidingIn = 0,
            countingDown = 1,
            waiting = 2,
            slidingOut = 3,
            finished = 4
        };

        Toast (const ToastMessage& message, juce::LookAndFeel& lookAndFeel);

        // The same text shown again: counts down afresh, slides in again and
        // takes the new message's buttons and answer.
        void restart (const ToastMessage& message);
        // One animation step; false once finished.
        void tick();

        State getState() const noexcept { return state; }
        float getOffset() const noexcept { return offset; }
        int getContentHeight() const noexcept { return contentHeight; }
        int getCountdown() const noexcept { return countdown; }
        const juce::String& getText() const noexcept { return text; }
        juce::TextButton& getFirstButton() noexcept { return firstButton; }
        juce::TextButton& getSecondButton() noexcept { return secondButton; }
        juce::Colour getColour() const;

        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        static constexpr int width = 310;
        static constexpr int countdownTicks = 250;
        static constexpr float startOffset = 300.0f;
        static constexpr juce::uint32 shadowColour = Palette::shadow;

    private:
        void setUp (const ToastMessage& message);
        void answer (bool first);
        bool hasButtons() const;

        State state = slidingIn;
        int type = ToastMessage::information;
        int flags = 0;
        juce::String text;
        juce::TextLayout layout;
        std::function<void (const juce::String&)> onAnswer;
        juce::String firstText, secondText;
        int countdown = countdownTicks;
        bool closeRequested = false;
        bool answered = false;
        float offset = startOffset;
        int contentHeight = 40;
        juce::TextButton firstButton, secondButton;
        juce::Image shadowImage;
        juce::SharedResourcePointer<EmbeddedFonts> fonts;
    };

    Notifications();
    ~Notifications() override;

    void showToast (const ToastMessage& message) override;

    const std::vector<std::unique_ptr<Toast>>& getToasts() const noexcept { return toasts; }
    // One timer step, as the 40 ms timer runs it.
    void step();

    void resized() override;

    static constexpr int timerIntervalMs = 40;

private:
    void timerCallback() override { step(); }

    NotificationLookAndFeel lookAndFeel;
    std::vector<std::unique_ptr<Toast>> toasts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Notifications)
};

} // namespace vexa
