#pragma once

#include "ui/kit/ActionComponent.h"

namespace vexa
{

// What the pack list shows when the account bought nothing. Message thread.
class NoProducts : public ActionComponent
{
public:
    NoProducts();

    void paint (juce::Graphics&) override;

    static constexpr const char* text = "You have no products in your Vexa account.  To support future development of "
                                        "this free plugin, please buy your samples from Vexa.";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoProducts)
};

} // namespace vexa
