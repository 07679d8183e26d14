#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/Palette.h"

namespace vexa
{

class MultipleSelectionModel;
class SampleListModel;

// The box over the table's multi-select column: marks every sample of the
// result, or clears the multi-selection. Message thread.
class SelectAllButton : public ActionComponent,
                        public juce::SettableTooltipClient
{
public:
    explicit SelectAllButton (MultipleSelectionModel& selection);

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;

    void setLibraryHasSources (bool has) noexcept { libraryHasSources = has; }
    bool isAllSelected() const;

    static constexpr juce::uint32 selectionColour = Palette::magenta;
    static constexpr juce::uint32 idleColour = Palette::grey99;

private:
    MultipleSelectionModel& multiSelection;
    bool libraryHasSources = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectAllButton)
};

} // namespace vexa
