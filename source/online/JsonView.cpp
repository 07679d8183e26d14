/*
 * Parses JSON text once into a flat list of nodes and answers lookups from it without copying
 * strings. Nodes are linked by index through firstChild and nextSibling, with -1 for none, and
 * hold views into the caller's text, which must stay alive and unchanged while values are read.
 * The nested parser checks structure and leaves escapes and numbers raw; Value converts them when
 * asked. Malformed text leaves no nodes, and a lookup that finds nothing gives an invalid value
 * instead of an error.
 */
#include "online/JsonView.h"

#include <cstdlib>
#include <limits>

namespace vexa
{

// A recursive descent over p, which moves only forward. Each parse method starts at the first
// character of its item and leaves p just behind it; a failure is passed straight up, and the
// nodes added by then are left for the constructor to clear.
class JsonView::Parser
{
public:
    Parser (const char* text, size_t size, std::vector<Node>& nodesToFill)
        : p (text),
          end (text + size),
          nodes (nodesToFill)
    {
    }

    bool parseDocument()
    {
        skipSpace();

        if (parseValue ({}, 0) < 0)
            return false;

        skipSpace();
        // Only blanks may follow the value, so "1 2" is malformed.
        return p == end;
    }

private:
    void skipSpace() noexcept
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }

    int add (Type type, std::string_view key, std::string_view text)
    {
        // The index stays valid when the vector grows, which a pointer or reference to the node
        // would not.
        nodes.push_back ({ type, key, text, -1, -1 });
        return (int) nodes.size() - 1;
    }

    // Returns the node's index, -1 on malformed text.
    int parseValue (std::string_view key, int depth)
    {
        // The depth limit bounds the recursion, so deeply nested text fails here instead of using
        // up the stack.
        if (p >= end || depth > maxDepth)
            return -1;

        switch (*p)
        {
            case '{':
                return parseContainer (Type::object, key, depth);
            case '[':
                return parseContainer (Type::array, key, depth);
            case '"':
            {
                std::string_view text;
                return parseString (text) ? add (Type::string, key, text) : -1;
            }
            case 't':
                return parseLiteral ("true", Type::boolean, key);
            case 'f':
                return parseLiteral ("false", Type::boolean, key);
            case 'n':
                return parseLiteral ("null", Type::null, key);
            default:
                return parseNumber (key);
        }
    }

    int parseLiteral (std::string_view literal, Type type, std::string_view key)
    {
        // What follows the literal is left to the caller: in "truex" it meets the x where a comma,
        // a closing bracket or the end belongs, and fails.
        if ((size_t) (end - p) < literal.size() || std::string_view (p, literal.size()) != literal)
            return -1;

        const auto index = add (type, key, std::string_view (p, literal.size()));
        p += literal.size();
        return index;
    }

    int parseNumber (std::string_view key)
    {
        const auto* start = p;

        if (p < end && *p == '-')
            ++p;

        const auto* digits = p;

        while (p < end && ((*p >= '0' && *p <= '9') || *p == '.' || *p == 'e' || *p == 'E' || *p == '+' || *p == '-'))
            ++p;

        // A digit must come first after an optional minus: "-5e3" passes, "-" and ".5" do not.
        // Testing p == digits first also avoids reading at the end of the text.
        if (p == digits || *digits < '0' || *digits > '9')
            return -1;

        return add (Type::number, key, std::string_view (start, (size_t) (p - start)));
    }

    // At the opening quote; leaves p behind the closing one.
    bool parseString (std::string_view& text)
    {
        const auto* start = ++p;

        while (p < end)
        {
            // Unsigned, so the bytes of multi-byte UTF-8 characters are not negative and taken for
            // control characters below.
            const auto c = (unsigned char) *p;

            if (c == '"')
            {
                text = std::string_view (start, (size_t) (p - start));
                ++p;
                return true;
            }

            if (c < 0x20)
                return false;

            if (c == '\\')
            {
                // The escaped character is stepped over unseen, so an escaped quote does not end
                // the string. The text "a\"b" yields the four raw bytes a\"b.
                if (++p >= end)
                    return false;
            }

            ++p;
        }

        return false;
    }

    int parseContainer (Type type, std::string_view key, int depth)
    {
        // Added before its children, so a parent precedes them in the list and the root is node 0.
        // For {"a":[1,2]} the object is 0, the array 1 and the numbers 2 and 3; 0 has first child
        // 1, 1 has first child 2, and 2 has next sibling 3.
        const auto index = add (type, key, {});
        const auto close = type == Type::object ? '}' : ']';
        int last = -1;
        ++p;
        skipSpace();

        // The one place where a container may close without a member. The loop below demands a
        // value after each comma, so "[1,]" fails.
        if (p < end && *p == close)
        {
            ++p;
            return index;
        }

        for (;;)
        {
            std::string_view memberKey;

            if (type == Type::object)
            {
                if (p >= end || *p != '"' || ! parseString (memberKey))
                    return -1;

                skipSpace();

                if (p >= end || *p != ':')
                    return -1;

                ++p;
                skipSpace();
            }

            const auto child = parseValue (memberKey, depth + 1);

            if (child < 0)
                return -1;

            // Looked up by index again after the recursion, since parsing the child may have moved
            // the nodes.
            if (last < 0)
                nodes[(size_t) index].firstChild = child;
            else
                nodes[(size_t) last].nextSibling = child;

            last = child;
            skipSpace();

            if (p >= end)
                return -1;

            if (*p == ',')
            {
                ++p;
                skipSpace();
                continue;
            }

            if (*p != close)
                return -1;

            ++p;
            return index;
        }
    }

    const char* p;
    const char* const end;
    std::vector<Node>& nodes;
};

JsonView::JsonView (const char* text, size_t size)
{
    // A guess of one node per 16 bytes that merely saves reallocations: 1600 bytes reserve 101.
    nodes.reserve (size / 16 + 1);
    Parser parser (text, size, nodes);

    // No half-built tree is kept.
    if (! parser.parseDocument())
        nodes.clear();
}

JsonView::Type JsonView::Value::getType() const noexcept
{
    return index < 0 ? Type::invalid : document->nodes[(size_t) index].type;
}

JsonView::Value JsonView::Value::operator[] (std::string_view name) const noexcept
{
    // Asking a non-object, or an invalid value, gives an invalid value again, so lookups can be
    // chained without a test at each step.
    if (getType() != Type::object)
        return { document, -1 };

    for (auto child = document->nodes[(size_t) index].firstChild; child >= 0; child = document->nodes[(size_t) child].nextSibling)
    {
        const auto key = document->nodes[(size_t) child].key;

        if (key == name || (key.find ('\\') != std::string_view::npos && unescape (key) == juce::String::fromUTF8 (name.data(), (int) name.size())))
            return { document, child };
    }

    return { document, -1 };
}

std::vector<JsonView::Value> JsonView::Value::elements() const
{
    std::vector<Value> result;
    const auto type = getType();

    if (type != Type::array && type != Type::object)
        return result;

    // Document order; for an object these are the members' values.
    for (auto child = document->nodes[(size_t) index].firstChild; child >= 0; child = document->nodes[(size_t) child].nextSibling)
        result.push_back ({ document, child });

    return result;
}

bool JsonView::Value::isTrue() const noexcept
{
    // The string "true" does not count, only the literal.
    return getType() == Type::boolean && document->nodes[(size_t) index].text == "true";
}

juce::int64 JsonView::Value::toInt64() const noexcept
{
    if (getType() != Type::number)
        return 0;

    const auto text = document->nodes[(size_t) index].text;
    // The C conversions need a terminating null, which a view into the text lacks.
    const std::string copy (text);
    const auto value = std::strtod (copy.c_str(), nullptr);

    // The largest int64 becomes 2^63 as a double, one more than the type holds, so the bound
    // itself is excluded. Text such as 1e999 turns into infinity and gives 0 here; without the
    // test the cast below would be undefined.
    if (! (value > (double) std::numeric_limits<juce::int64>::min() && value < (double) std::numeric_limits<juce::int64>::max()))
        return 0;

    // Whole numbers beyond double precision keep their digits.
    if (text.find_first_of (".eE") == std::string_view::npos)
        return (juce::int64) std::strtoll (copy.c_str(), nullptr, 10);

    // Fractions are cut toward zero: 2.9 gives 2, -2.9 gives -2, and 1e3 gives 1000.
    return (juce::int64) value;
}

juce::String JsonView::Value::toString() const
{
    if (getType() != Type::string)
        return {};

    return unescape (document->nodes[(size_t) index].text);
}

juce::String JsonView::Value::toText() const
{
    const auto type = getType();
    if (type == Type::string)
        return toString();

    if (type != Type::number && type != Type::boolean)
        return {};

    // Numbers keep the document's spelling, so 1.50 stays "1.50". Null, containers and invalid
    // values gave an empty text above.
    const auto text = document->nodes[(size_t) index].text;
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

juce::String JsonView::unescape (std::string_view raw)
{
    // The common case needs no decoding. Bytes that are not valid UTF-8 give an empty string, as
    // they do at the end.
    if (raw.find ('\\') == std::string_view::npos)
        return juce::CharPointer_UTF8::isValidString (raw.data(), (int) raw.size())
                   ? juce::String::fromUTF8 (raw.data(), (int) raw.size())
                   : juce::String();

    std::string out;
    out.reserve (raw.size());

    const auto appendCode = [&out] (juce::juce_wchar c)
    {
        char bytes[8] = {};
        juce::CharPointer_UTF8 writer (bytes);
        writer.write (c);
        out.append (bytes, (size_t) (writer.getAddress() - bytes));
    };

    const auto readHex = [&raw] (size_t at) -> int
    {
        // Exactly four digits are read from at; too few characters or a non-hex one gives -1.
        if (at + 4 > raw.size())
            return -1;

        int value = 0;

        for (size_t i = at; i < at + 4; ++i)
        {
            const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) raw[i]);

            if (digit < 0)
                return -1;

            value = value * 16 + digit;
        }

        return value;
    };

    for (size_t i = 0; i < raw.size(); ++i)
    {
        if (raw[i] != '\\' || i + 1 >= raw.size())
        {
            out += raw[i];
            continue;
        }

        switch (raw[++i])
        {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
            {
                auto code = readHex (i + 1);

                if (code < 0)
                    return {};

                // Now at the last hex digit; the loop's own step moves past it.
                i += 4;

                if (code >= 0xd800 && code <= 0xdbff && i + 6 < raw.size() + 1 && raw.substr (i + 1, 2) == "\\u")
                {
                    const auto low = readHex (i + 3);

                    if (low >= 0xdc00 && low <= 0xdfff)
                    {
                        code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                        i += 6;
                    }
                }

                // A null would end the string early and a lone surrogate has no valid UTF-8 form,
                // so both become the replacement character. An escape after a lone high surrogate
                // has not been consumed and is decoded on its own.
                if (code == 0 || (code >= 0xd800 && code <= 0xdfff))
                    code = 0xfffd;

                appendCode ((juce::juce_wchar) code);
                break;
            }
            default:
                // Quote, backslash and slash stand for themselves; an unknown escape likewise just
                // loses its backslash.
                out += raw[i];
                break;
        }
    }

    // Plain bytes were copied unchecked, so the result is validated as a whole.
    return juce::CharPointer_UTF8::isValidString (out.data(), (int) out.size()) ? juce::String::fromUTF8 (out.data(), (int) out.size())
                                                                                : juce::String();
}

} // namespace vexa
