#pragma once

#include "ui/kit/Palette.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

// The sample table's header columns: Signika text, the sorted column in
// blue with a small arrow, nothing over the multi-select column (the
// select-all box covers it). Message thread.
class LibraryTableHeaderLookAndFeel : public VexaLookAndFeel
{
public:
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

    bool libraryHasSources = false;

    static constexpr juce::uint32 sortedColour = Palette::accent;
    static constexpr juce::uint32 arrowColour = Palette::grey99;
    static constexpr juce::uint32 overColour = Palette::hover;

private:
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
};

} // namespace vexa
