#include "platform/RealLocation.h"

#include "platform/FileIdentity.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace vexa::RealLocation
{

namespace
{
    using Identity = FileIdentity;

    // Where a path really is: its device and inode, links followed.
    std::optional<Identity> identityOf (const juce::File& file)
    {
        return FileIdentity::of (file);
    }

    // The real folders from this one up to the file system's root, links resolved.
    std::vector<Identity> realAncestry (const juce::File& folder)
    {
        std::vector<Identity> chain;
        const auto real = FileIdentity::realPathOf (folder);

        if (real == juce::File())
            return chain;

        for (auto f = real;; f = f.getParentDirectory())
        {
            if (const auto id = identityOf (f))
                chain.push_back (*id);

            if (f.getParentDirectory() == f)
                break;
        }

        return chain;
    }

    bool contains (const std::vector<Identity>& chain, const std::optional<Identity>& id)
    {
        return id.has_value() && std::find (chain.begin(), chain.end(), *id) != chain.end();
    }

    // Whether the target is the folder, lies inside it or holds it, wherever
    // links lead. A target not made yet is judged by the nearest folder above it.
    bool sharesRealLocationImpl (const juce::File& folder, juce::File target)
    {
        const auto folderId = identityOf (folder);

        if (! folderId.has_value())
            return false;

        if (target.isDirectory() && contains (realAncestry (folder), identityOf (target)))
            return true;

        while (! target.exists() && target.getParentDirectory() != target)
            target = target.getParentDirectory();

        return contains (realAncestry (target), folderId);
    }

    // Copies a folder as the library's walk sees it: links followed, each real
    // folder entered once, so a link back up the tree copies nothing and the
    // copy never copies itself. Each file is checked for its size.
    bool copyTree (const juce::File& from, const juce::File& to, std::set<Identity>& entered)
    {
        if (! to.createDirectory())
            return false;

        if (const auto id = identityOf (to))
            entered.insert (*id);

        for (const auto& child : from.findChildFiles (juce::File::findFilesAndDirectories, false))
        {
            const auto copy = to.getChildFile (child.getFileName());

            if (child.isDirectory())
            {
                const auto id = identityOf (child);

                if (id.has_value() && entered.insert (*id).second && ! copyTree (child, copy, entered))
                    return false;
            }
            else if (child.existsAsFile() && (! child.copyFileTo (copy) || copy.getSize() != child.getSize()))
            {
                return false;
            }
        }

        return true;
    }

    bool copyTreeImpl (const juce::File& from, const juce::File& to)
    {
        std::set<Identity> entered;

        if (const auto id = identityOf (from))
            entered.insert (*id);

        return copyTree (from, to, entered);
    }
} // namespace

bool sharesRealLocation (const juce::File& folder, juce::File target)
{
    return sharesRealLocationImpl (folder, std::move (target));
}

bool copyTree (const juce::File& from, const juce::File& to)
{
    return copyTreeImpl (from, to);
}

} // namespace vexa::RealLocation
