#pragma once

#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

class SettingsState;

// The interface's look-and-feel: owns the palette (ids 8000 to 8039 and the
// framework's widget colours, their values from Palette) and draws buttons, tick boxes, labels, menus,
// scroll bars, tooltips and alerts flat and dark. One shared instance per
// process is the desktop default; views that draw differently own an
// instance of it or of a subclass. Message thread.
class VexaLookAndFeel : public juce::LookAndFeel_V4
{
public:
    enum ColourIds
    {
        accentColourId = 8000,
        sampleViewBackgroundColourId = 8001,
        sampleViewInnerColourId = 8002,
        sampleViewLabelColourId = 8003,
        playbackPanelColourId = 8004,
        leftPanelBackgroundColourId = 8005,
        rightPanelBackgroundColourId = 8006,
        toolbarBackgroundColourId = 8007,
        iconColourId = 8008,
        iconOverColourId = 8009,
        iconOnColourId = 8010,
        iconOnOverColourId = 8011,
        multiSelectIconColourId = 8012,
        multiSelectIconOverColourId = 8013,
        multiSelectIconOnColourId = 8014,
        multiSelectIconOnOverColourId = 8015,
        rowColourId = 8019,
        rowOverColourId = 8020,
        rowSelectedColourId = 8021,
        rowSelectedOverColourId = 8022,
        helpTextColourId = 8026,
        panelHeaderTextColourId = 8028,
        filterBarColourId = 8029,
        listTextColourId = 8030,
        listBackgroundColourId = 8031,
        tickBoxDisabledColourId = 8032,
        buttonOutlineColourId = 8033,
        buttonOutlineOverColourId = 8034,
        buttonOverColourId = 8035,
        buttonDownColourId = 8036,
        buttonTextOverColourId = 8037,
        tickBoxOutlineColourId = 8038,
        tickBoxOutlineOverColourId = 8039,

        firstPaletteId = 8000,
        lastPaletteId = 8039
    };

    VexaLookAndFeel();
    ~VexaLookAndFeel() override;

    // The palette's own value of a colour id 8000 to 8039 (transparent for
    // any other id), for a widget drawn outside this look-and-feel.
    static juce::Colour getPaletteDefault (int colourId);

    // The line width of button outlines.
    virtual float getButtonOutlineThickness() const { return 2.0f; }

    static void drawDropdownChevron (juce::Graphics& g, bool highlighted, float x, float y, float width,
                                     float height, bool enabled, juce::Colour colour,
                                     juce::Colour highlightColour);
    static void drawProgressRing (juce::Graphics& g, float centreX, float centreY, float progress,
                                  float diameter, float ringWidth, bool withOuterRings);

    // A popup-menu shortcut text as shown: the text between the first and the
    // last apostrophe when it names a "shortcut", and single punctuation
    // characters spelled out.
    static juce::String describeShortcut (const juce::String& shortcutText);

    const EmbeddedFonts& getFonts() const { return *fonts; }

    // Scroll bars.
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    juce::Path getTickShape (float height) override;

    // Buttons.
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area,
                                   juce::Colour backgroundColour, bool isOpen, bool isMouseOver) override;
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    // Alert windows.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // Popup menus.
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    int getPopupMenuBorderSize() override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    // Tooltips.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawPropertyPanelSectionHeader (juce::Graphics&, const juce::String& name, bool isOpen, int width,
                                         int height) override;
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;

protected:
    // The arrow of an item with a sub-menu, drawn at the right of the area
    // (whose width it takes).
    static void drawSubMenuArrow (juce::Graphics&, juce::Rectangle<float>& area, const juce::Font& font,
                                  juce::Colour colour);

    bool insetLeft = true, insetTop = true, insetRight = true, insetBottom = true;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    juce::SharedResourcePointer<SettingsState> settings;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexaLookAndFeel)
};

} // namespace vexa
