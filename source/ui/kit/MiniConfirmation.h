#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/LeftClickOnly.h"
#include "ui/kit/TickBoxLookAndFeel.h"

#include <functional>

namespace vexa
{

// The small yes/no box shown beside the control that asked. While it shows,
// the whole editor belongs to it: a left click outside the box answers No.
// Message thread.
class MiniConfirmation : public ActionComponent
{
public:
    using Callback = std::function<void (bool yes, bool alwaysAsk)>;

    MiniConfirmation();
    ~MiniConfirmation() override;

    // Shows the (translated) text in the box placed from the anchor: its
    // right edge less the offset's x, its top less the offset's y.
    void show (const juce::String& text, juce::Point<int> offset, juce::Component* anchor);
    void setCallback (Callback callback);
    void hide();

    juce::Rectangle<int> getBoxBounds() const { return container.getBounds(); }
    juce::Button& getYesButton() noexcept { return container.yes; }
    juce::Button& getNoButton() noexcept { return container.no; }
    juce::String getText() const { return container.label.getText(); }

    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;

    static constexpr int boxWidth = 150;
    static constexpr int boxHeight = 50;
    static constexpr int boxHeightWithTickBox = 65;

private:
    struct Container : public juce::Component
    {
        Container();
        ~Container() override;
        void resized() override;

        struct Background : public juce::Component
        {
            void paint (juce::Graphics&) override;
        };

        Background background;
        juce::Label label;
        LeftClickOnly<juce::DrawableButton> yes { "yesButton", juce::DrawableButton::ImageRaw };
        LeftClickOnly<juce::DrawableButton> no { "noButton", juce::DrawableButton::ImageRaw };
        LeftClickOnly<juce::ToggleButton> alwaysAsk;
        TickBoxLookAndFeel tickBoxLookAndFeel;
        Callback callback;
        juce::SharedResourcePointer<EmbeddedFonts> fonts;
    };

    void place();
    void answer (bool yes);

    Container container;
    juce::Component::SafePointer<juce::Component> anchor;
    int anchorMode = 1;
    juce::Point<int> offset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MiniConfirmation)
};

} // namespace vexa
