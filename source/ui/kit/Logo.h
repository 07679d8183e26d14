#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The maker's logo; a left click opens the maker's home page through the
// web page opener. Message thread.
class Logo : public juce::Component
{
public:
    Logo();

    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

    // The page a click opens: the store's host setting.
    static juce::String getHomePage();

private:
    std::unique_ptr<juce::Drawable> drawable;
};

} // namespace vexa
