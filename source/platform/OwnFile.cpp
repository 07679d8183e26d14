/*
 * Reads a small file into text in steps: readBytes() checks type and size and loads the bytes,
 * readText() turns them into a string, and nestingDepth() measures XML or JSON before the caller
 * sees it. A failed check ends the read with a Result that names the cause, and describe() puts
 * that into words. The depth counters are flat scans, not parsers, so malformed text still gets a
 * number. isAbsentOrRegular() and setAside() work on the path alone and read no content.
 */
#include "platform/OwnFile.h"
#include "platform/renameFile.h"

#include <cstdio>
#include <cstring>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vexa
{

namespace
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    // Opened without blocking and checked on the open descriptor, so what is
    // checked is what is read.
    OwnFile::Result readBytes (const juce::File& file, juce::MemoryBlock& bytes)
    {
        // Without O_NONBLOCK, opening a pipe that has no writer would wait for one. O_NOCTTY keeps
        // a terminal from becoming the process's controlling one, and O_CLOEXEC keeps the
        // descriptor out of programs started meanwhile.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

        // ENOTDIR means that something above the file in its path is no folder, so the file can't
        // exist either.
        if (fd < 0)
            return errno == ENOENT || errno == ENOTDIR ? OwnFile::Result::missing : OwnFile::Result::unreadable;

        // The checks run in a lambda so that each early return still passes the one close below.
        const auto result = [&]
        {
            struct stat info
            {
            };

            if (::fstat (fd, &info) != 0)
                return OwnFile::Result::unreadable;

            if (S_ISDIR (info.st_mode))
                return OwnFile::Result::missing;

            if (! S_ISREG (info.st_mode))
                return OwnFile::Result::notAFile;

            if ((juce::int64) info.st_size > OwnFile::maxBytes)
                return OwnFile::Result::tooLarge;

            // Read to the end, not to the size seen: the file may grow meanwhile.
            bytes.setSize ((size_t) info.st_size);
            // Counts the bytes read so far, while the block's size is the room available. For a
            // 10-byte file the first read fills 10, the block grows to 4106, and the next read
            // returns 0, which ends the loop.
            size_t filled = 0;

            for (;;)
            {
                if (filled == bytes.getSize())
                {
                    if ((juce::int64) filled >= OwnFile::maxBytes + 1)
                        return OwnFile::Result::tooLarge;

                    // The room stops at one byte over the limit. A file of exactly maxBytes gets
                    // that extra byte, reads 0 into it and passes; one that fills it is too large.
                    bytes.setSize (juce::jmin ((size_t) OwnFile::maxBytes + 1, filled + 4096));
                }

                const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + filled, bytes.getSize() - filled);

                // A signal interrupted the read before it delivered anything, so it is simply
                // tried again.
                if (got < 0 && errno == EINTR)
                    continue;

                if (got < 0)
                    return OwnFile::Result::unreadable;

                if (got == 0)
                    break;

                filled += (size_t) got;
            }

            if ((juce::int64) filled > OwnFile::maxBytes)
                return OwnFile::Result::tooLarge;

            // Cuts off the spare room added for the last read, which would otherwise end up in the
            // text.
            bytes.setSize (filled);
            return OwnFile::Result::ok;
        }();

        ::close (fd);
        return result;
    }
#else
    OwnFile::Result readBytes (const juce::File& file, juce::MemoryBlock& bytes)
    {
        if (! file.exists() || file.isDirectory())
            return OwnFile::Result::missing;

        if (! file.existsAsFile())
            return OwnFile::Result::notAFile;

        if (file.getSize() > OwnFile::maxBytes)
            return OwnFile::Result::tooLarge;

        juce::FileInputStream in (file);

        if (! in.openedOk())
            return OwnFile::Result::unreadable;

        // Asks for one byte more than allowed, so that a file that grew after the size check shows
        // up as too large instead of being cut silently.
        in.readIntoMemoryBlock (bytes, (ssize_t) OwnFile::maxBytes + 1);
        return (juce::int64) bytes.getSize() > OwnFile::maxBytes ? OwnFile::Result::tooLarge : OwnFile::Result::ok;
    }
#endif

    // Skips to just past the end of `terminator`; false when the text ends first.
    bool skipPast (juce::String::CharPointerType& p, const char* terminator)
    {
        const auto length = (int) std::strlen (terminator);

        for (; ! p.isEmpty(); ++p)
        {
            if (p.compareUpTo (juce::CharPointer_ASCII (terminator), length) == 0)
            {
                p += length;
                return true;
            }
        }

        // The pointer now rests at the text's end, which also stops xmlDepth()'s loop; that is why
        // it can ignore this result.
        return false;
    }

    // Counts open elements: "<a><b/><c></c></a>" goes to 1 at a, stays there at b, reaches 2 at c,
    // and the answer is 2.
    int xmlDepth (const juce::String& text)
    {
        int depth = 0, deepest = 0;
        auto p = text.getCharPointer();

        while (! p.isEmpty() && deepest <= OwnFile::maxNesting)
        {
            if (*p != '<')
            {
                ++p;
                continue;
            }

            // Comments and CDATA sections may hold "<" as plain text, so they are skipped whole
            // before anything is taken for a tag.
            if (p.compareUpTo (juce::CharPointer_ASCII ("<!--"), 4) == 0)
            {
                skipPast (p, "-->");
                continue;
            }

            if (p.compareUpTo (juce::CharPointer_ASCII ("<![CDATA["), 9) == 0)
            {
                skipPast (p, "]]>");
                continue;
            }

            const auto kind = p[1];
            const bool closing = kind == '/';
            const bool declaration = kind == '?' || kind == '!';
            juce::juce_wchar quote = 0, previous = 0;
            int brackets = 0;

            // To the tag's end, past quoted values (and a declaration's [...] part).
            for (++p; ! p.isEmpty(); ++p)
            {
                const auto c = *p;

                // Inside quotes only the same quote character matters: the first ">" in <a
                // b="x>y"> does not end the tag.
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (declaration && c == '[')
                {
                    // In <!DOCTYPE r [<!ENTITY e "x">]> the first ">" stands inside the brackets,
                    // so only the last one ends the declaration.
                    ++brackets;
                }
                else if (declaration && c == ']')
                {
                    --brackets;
                }
                else if (c == '>' && brackets <= 0)
                {
                    break;
                }

                previous = c;
            }

            // A tag cut off by the end of the text leaves the pointer on the terminator, which
            // must not be stepped over.
            if (! p.isEmpty())
                ++p;

            // Stray closing tags stop at zero; a negative depth would make later nesting look
            // shallower than it is.
            if (closing)
                depth = juce::jmax (0, depth - 1);
            else if (! declaration && previous != '/')
                deepest = juce::jmax (deepest, ++depth);
        }

        return deepest;
    }

    // Brackets inside strings don't count: {"a":[1,"]"]} gives 2.
    int jsonDepth (const juce::String& text)
    {
        int depth = 0, deepest = 0;
        bool inString = false;

        for (auto p = text.getCharPointer(); ! p.isEmpty() && deepest <= OwnFile::maxNesting; ++p)
        {
            const auto c = *p;

            if (inString)
            {
                if (c == '\\')
                {
                    // A backslash as the last character: skipping the escaped one and then the
                    // loop's own step would run past the terminator.
                    if (p[1] == 0)
                        break;

                    ++p;
                }
                else if (c == '"')
                {
                    inString = false;
                }
            }
            else if (c == '"')
            {
                inString = true;
            }
            else if (c == '[' || c == '{')
            {
                deepest = juce::jmax (deepest, ++depth);
            }
            else if (c == ']' || c == '}')
            {
                depth = juce::jmax (0, depth - 1);
            }
        }

        return deepest;
    }
}

OwnFile::Result OwnFile::readText (const juce::File& file, juce::String& text, Format format)
{
    text = {};

    if (file == juce::File())
        return Result::missing;

    juce::MemoryBlock bytes;
    const auto result = readBytes (file, bytes);

    if (result != Result::ok)
        return result;

    // The cast to int can't overflow, since readBytes() lets through at most maxBytes.
    auto read = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());

    // The counters stop at the first level beyond the limit, so 65 open brackets are enough to
    // refuse a text, and 64 still pass.
    if (format != Format::text && nestingDepth (read, format) > maxNesting)
        return Result::tooDeep;

    text = std::move (read);
    return Result::ok;
}

bool OwnFile::isAbsentOrRegular (const juce::File& file)
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    struct stat info
    {
    };

    // A link whose target is gone also fails with ENOENT and so counts as absent.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR;

    return S_ISREG (info.st_mode);
#else
    return ! file.exists() || file.existsAsFile();
#endif
}

int OwnFile::nestingDepth (const juce::String& text, Format format)
{
    switch (format)
    {
        case Format::xml:
            return xmlDepth (text);
        case Format::json:
            return jsonDepth (text);
        case Format::text:
            break;
    }

    return 0;
}

juce::String OwnFile::describe (Result result)
{
    switch (result)
    {
        case Result::ok:
            return "is fine";
        case Result::missing:
            return "does not exist";
        case Result::notAFile:
            return "is not a regular file";
        case Result::tooLarge:
            return "is larger than " + juce::File::descriptionOfSizeInBytes (maxBytes);
        case Result::unreadable:
            return "can't be read";
        case Result::tooDeep:
            return "nests deeper than " + juce::String (maxNesting) + " levels";
    }

    return {};
}

juce::File OwnFile::setAside (const juce::File& file, const juce::String& nameRoot)
{
    // The new name stays in the same folder and keeps the extension, so the rename has no need to
    // cross file systems.
    const auto aside = file.getParentDirectory().getNonexistentChildFile (nameRoot, file.getFileExtension(), false);

    // A rename only: the framework's move falls back to copying, which would
    // read a pipe or a device without end.
    return renameFile (file, aside) ? aside : juce::File();
}

} // namespace vexa
