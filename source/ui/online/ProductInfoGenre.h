#pragma once

#include "ui/online/HoverTitle.h"

namespace vexa
{

// One genre of the pack information panel; a click opens its shop page.
// Message thread.
class ProductInfoGenre : public HoverTitle
{
public:
    explicit ProductInfoGenre (juce::String shopLink);

    void mouseUp (const juce::MouseEvent&) override;

    const juce::String& getLink() const noexcept { return link; }

private:
    juce::String link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProductInfoGenre)
};

} // namespace vexa
