/*
 * Replaces entities in one pass with a two-state scan: outside an entity characters are copied,
 * and from '&' on they gather in name until ';' closes it. The name is then looked up in the
 * table, read as a number after '#', or written back with its '&' and ';'. Output is collected as
 * UTF-8 bytes and becomes a juce::String at the end. The table is built on first use and not
 * changed afterwards, so threads can share it.
 */
#include "online/decodeHtmlEntities.h"

#include <map>

namespace vexa
{

namespace
{
    const std::map<juce::String, juce::juce_wchar>& namedEntities()
    {
        static const std::map<juce::String, juce::juce_wchar> table = []
        {
            std::map<juce::String, juce::juce_wchar> t {
                { "amp", 38 },
                { "lt", 60 },
                { "gt", 62 },
                { "nbsp", 160 },
                { "iexcl", 161 },
                { "cent", 162 },
                { "pound", 163 },
                { "curren", 164 },
                { "yen", 165 },
                { "copy", 169 },
                { "laquo", 171 },
                { "reg", 174 },
                { "deg", 176 },
                { "raquo", 187 },
                { "iquest", 191 },
                { "lsquo", 8216 },
                { "rsquo", 8217 },
                { "ldquo", 8220 },
                { "rdquo", 8221 },
                { "euro", 8364 },
                { "trade", 8482 },
            };

            // The names of the code points 192 to 255, in order.
            const char* const latin[] = {
                "Agrave",
                "Aacute",
                "Acirc",
                "Atilde",
                "Auml",
                "Aring",
                "AElig",
                "Ccedil",
                "Egrave",
                "Eacute",
                "Ecirc",
                "Euml",
                "Igrave",
                "Iacute",
                "Icirc",
                "Iuml",
                "ETH",
                "Ntilde",
                "Ograve",
                "Oacute",
                "Ocirc",
                "Otilde",
                "Ouml",
                "times",
                "Oslash",
                "Ugrave",
                "Uacute",
                "Ucirc",
                "Uuml",
                "Yacute",
                "THORN",
                "szlig",
                "agrave",
                "aacute",
                "acirc",
                "atilde",
                "auml",
                "aring",
                "aelig",
                "ccedil",
                "egrave",
                "eacute",
                "ecirc",
                "euml",
                "igrave",
                "iacute",
                "icirc",
                "iuml",
                "eth",
                "ntilde",
                "ograve",
                "oacute",
                "ocirc",
                "otilde",
                "ouml",
                "divide",
                "oslash",
                "ugrave",
                "uacute",
                "ucirc",
                "uuml",
                "yacute",
                "thorn",
                "yuml",
            };

            // Each name takes the next code, so its place in the list decides its value: "times"
            // is the 24th and gets 192 + 23 = 215. A name left out or moved would shift the values
            // of those after it.
            juce::juce_wchar code = 192;

            for (const auto* name : latin)
                t.emplace (name, code++);

            return t;
        }();

        return table;
    }

    constexpr juce::int64 lastCodePoint = 0x10ffff;

    // Leading blanks, an optional sign, digits up to the first other
    // character; -1 for a value that is no character.
    juce::int64 readDecimal (juce::String::CharPointerType p)
    {
        while (*p == ' ' || *p == '\t')
            ++p;

        bool negative = false;

        if (*p == '-' || *p == '+')
            negative = (p.getAndAdvance() == '-');

        juce::int64 value = 0;

        for (; *p >= '0' && *p <= '9'; ++p)
        {
            // The limit is tested after each digit, so a long run of digits stops early and value
            // cannot overflow.
            value = value * 10 + (*p - '0');

            if (value > lastCodePoint)
                return -1;
        }

        // "-0" is let through as 0, which the caller drops.
        if (negative && value != 0)
            return -1;

        // Surrogates are halves of UTF-16 pairs and are not characters that UTF-8 can carry on
        // their own.
        if (value >= 0xd800 && value <= 0xdfff)
            return -1;

        return value;
    }
}

int countNamedHtmlEntities()
{
    return (int) namedEntities().size();
}

juce::String decodeHtmlEntities (const juce::String& text)
{
    if (! text.containsChar ('&'))
        return text;

    const auto& table = namedEntities();
    // Built as UTF-8 bytes: store texts come by the thousand.
    std::string output;
    // Enough for the whole result: an entity is never shorter than its character, as "&lt;" has
    // four bytes for one.
    output.reserve (text.getNumBytesAsUTF8());
    juce::String name;
    bool inEntity = false;

    const auto append = [&output] (juce::juce_wchar c)
    {
        // UTF-8 needs at most four bytes here; write moves the pointer on, and the distance moved
        // is the byte count.
        char bytes[8] = {};
        juce::CharPointer_UTF8 writer (bytes);
        writer.write (c);
        output.append (bytes, (size_t) (writer.getAddress() - bytes));
    };

    const auto appendText = [&output] (const juce::String& s)
    { output.append (s.toRawUTF8(), s.getNumBytesAsUTF8()); };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (! inEntity)
        {
            if (c == '&')
            {
                inEntity = true;
                name.clear();
            }
            else
            {
                append (c);
            }

            continue;
        }

        if (c == '&')
            continue;

        // Nothing limits what a name may hold, so "Tom & Jerry; end" gathers " Jerry", finds no
        // entry and puts "& Jerry;" back unchanged.
        if (c != ';')
        {
            name += juce::String::charToString (c);
            continue;
        }

        if (const auto found = table.find (name); found != table.end())
        {
            append (found->second);
        }
        else if (name.startsWithChar ('#'))
        {
            // "&#8364;" gives 8364, the euro sign. "&#x41;" stops at the 'x' with 0, and 0 adds
            // nothing to the output.
            const auto value = readDecimal (name.getCharPointer() + 1);

            if (value < 0)
                appendText ("&" + name + ";");
            else if (value > 0)
                append ((juce::juce_wchar) value);
        }
        else
        {
            appendText ("&" + name + ";");
        }

        name.clear();
        inEntity = false;
    }

    // The text ended with no ';': "Rock & Roll" holds " Roll" here and gets its '&' back.
    if (inEntity && name.isNotEmpty())
        appendText ("&" + name);

    return juce::String::fromUTF8 (output.data(), (int) output.size());
}

} // namespace vexa
