#pragma once

namespace vexa
{

// Makes the item of a row the sample list's window holds only by file id,
// from the row data the window was loaded with, when the row is first shown
// or asked for. Message thread.
class WindowRowMaker
{
public:
    virtual ~WindowRowMaker() = default;

    // Puts the item of the loaded row into the list at indexInPage (through
    // makeItemForRow); leaves the row empty when its item can't be made.
    virtual void makeWindowRow (int indexInPage, int loadedRow) = 0;
};

} // namespace vexa
