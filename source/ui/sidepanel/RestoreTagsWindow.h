#pragma once

#include "ui/sidepanel/RestoreTagsContent.h"

#include <memory>

namespace vexa
{

class Modals;

// Holds the "Tag management" dialog's content on screen in the editor's
// modal box; each show starts a fresh content with the initial ticks and
// deletes the previous one. The box shows it without owning it. Message
// thread.
class RestoreTagsWindow : public juce::Component
{
public:
    RestoreTagsWindow() = default;

    void show (Modals& modals, const juce::String& title, int width, int height,
               std::function<void (const TagManagementChoice&)> onConfirm);
    RestoreTagsContent* getContent() const noexcept { return content.get(); }

private:
    std::unique_ptr<RestoreTagsContent> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RestoreTagsWindow)
};

} // namespace vexa
