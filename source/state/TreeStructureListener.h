#pragma once

namespace vexa
{

// Told that the shape of the tag tree changed. Called on the message thread.
class TreeStructureListener
{
public:
    virtual ~TreeStructureListener() = default;
    virtual void treeStructureChanged() = 0;
};

} // namespace vexa
