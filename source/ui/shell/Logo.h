#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The maker's logo; a left click opens the maker's home page in the default
// browser. Message thread.
class Logo : public juce::Component
{
public:
    Logo();

    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

    // The page a click opens: the store's host setting.
    static juce::URL getHomePage();

    // Told instead of the browser when set (tests).
    std::function<void (const juce::URL&)> openPage;

private:
    std::unique_ptr<juce::Drawable> drawable;
};

} // namespace vexa
