#pragma once

namespace vexa
{

// Told on the message thread when store packs enter or leave the library's
// results (a logout, a new product list): every instance recounts its tags
// and searches again. The controller implements it.
class StorePacksListener
{
public:
    virtual ~StorePacksListener() = default;
    virtual void storePacksChanged() = 0;
};

} // namespace vexa
