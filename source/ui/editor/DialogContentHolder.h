#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vexa
{

class AppActions;

// Keeps a dialog's content alive while the editor's box shows it; never shown
// itself. A new content replaces (and deletes) the previous one. Message thread.
template <typename Content>
class DialogContentHolder : public juce::Component
{
public:
    Content& makeContent (AppActions* controller)
    {
        content = std::make_unique<Content> (controller);
        return *content;
    }

    Content* getContent() const noexcept { return content.get(); }

private:
    std::unique_ptr<Content> content;
};

} // namespace vexa
