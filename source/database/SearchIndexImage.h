#pragma once

#include "database/SearchIndexData.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace vexa
{

// The search index kept in a file beside the database ("vexa.db3-index") when
// the writer closes it, so the next start-up has it in a moment instead of
// reading the whole library. The file names the database state it holds (the
// fingerprint the clean close notes), so one that doesn't match is stale; and
// since it is outside input, every part is checked as it is read back (a
// checksum, then every offset and count against the arrays it points into):
// a file that fails is ignored, never trusted. Any thread, one index at a time.
class SearchIndexImage
{
public:
    static juce::File fileFor (const juce::File& databaseFile);

    // Writes the index, every order settled, for the database in the state
    // the fingerprint names; false when it can't (nothing is left behind).
    // A folder, link or other thing at the path is never replaced.
    static bool write (SearchIndexData& data, const juce::File& databaseFile, const juce::String& fingerprint);
    // The same, its stamp asked for once the index is written (it may wait
    // for the database to close); an empty stamp leaves nothing behind.
    static bool write (SearchIndexData& data, const juce::File& databaseFile, const std::function<juce::String()>& stampOnceWritten);

    // The image at the database's path stamped anew for the database in the
    // state the fingerprint names, its index left as it is: for an index
    // that is still exactly what the image holds. Only the header's stamp is
    // written, so a cut-off write leaves a stamp that names no state, and the
    // image is then ignored. False when it can't (the image is then as stale
    // as before).
    static bool restamp (const juce::File& databaseFile, const juce::String& fingerprint);

    // The index kept for the database in the state the fingerprint names;
    // nothing when there is none, or it is stale or damaged (why says which).
    static std::unique_ptr<SearchIndexData> read (const juce::File& databaseFile, const juce::String& fingerprint,
                                                  size_t settingsLimit, juce::String& why);

    static constexpr const char* suffix = "-index";

private:
    template <typename Io, typename Data>
    static void columnsThrough (Io& io, Data& d);
    static bool holdsTogether (const SearchIndexData& data, juce::String& why);
};

} // namespace vexa
