#pragma once

#include <memory>
#include <stdexcept>

namespace vexa
{

class AudioLibraryItem;

// Thrown when a selected sample cannot be loaded; carries the item so that
// the catcher can ask the right question. Copies share the item.
class ItemSelectionException : public std::runtime_error
{
public:
    explicit ItemSelectionException (std::shared_ptr<AudioLibraryItem> failedItem)
        : std::runtime_error ("Exception selecting item"), item (std::move (failedItem)) {}

    const std::shared_ptr<AudioLibraryItem>& getItem() const noexcept { return item; }

private:
    std::shared_ptr<AudioLibraryItem> item;
};

} // namespace vexa
