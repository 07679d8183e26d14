#pragma once

namespace vexa
{

// Told, on the message thread, that a file's favourite flag changed, or that
// any may have (fileId is FavouritesModel::anyFileChanged).
class FavouritesListener
{
public:
    virtual ~FavouritesListener() = default;
    virtual void favouriteChanged (int fileId) = 0;
};

} // namespace vexa
