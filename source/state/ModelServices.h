#pragma once

namespace vexa
{

class FavouritesModel;
class LibraryQueries;
class LibraryState;
class MainLog;
class SharedUserAccountState;
class TagsModel;

// The process-wide objects an instance's model and its node wrappers work
// with, handed down by the one holder of the process's services. Every
// reference outlives the model that is given it.
struct ModelServices
{
    MainLog& log;
    LibraryState& library;
    TagsModel& tags;
    FavouritesModel& favourites;
    SharedUserAccountState& account;
    LibraryQueries& libraryQueries;
};

} // namespace vexa
