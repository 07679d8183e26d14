#pragma once

#include <juce_core/juce_core.h>

#include <string_view>
#include <vector>

namespace vexa
{

// A read-only JSON document over text it does not copy: values are found by
// walking members and elements, and texts are unescaped only when read. Made
// for large store replies, where a full tree of framework values is too slow.
// Malformed text, or nesting deeper than maxDepth, gives an invalid document.
// Keeps pointers into the text: the text must outlive it. Any thread.
class JsonView
{
public:
    enum class Type
    {
        invalid,
        null,
        boolean,
        number,
        string,
        array,
        object
    };

    class Value
    {
    public:
        Type getType() const noexcept;
        bool isObject() const noexcept { return getType() == Type::object; }
        bool isArray() const noexcept { return getType() == Type::array; }

        // A missing member reads as an invalid value.
        Value operator[] (std::string_view name) const noexcept;
        // Elements of an array (members of an object), in order.
        std::vector<Value> elements() const;

        // Another kind of value reads as false, 0 or an empty text.
        bool isTrue() const noexcept;
        juce::int64 toInt64() const noexcept;
        juce::String toString() const;
        // Any scalar as text: a string unescaped, a number as written, true
        // or false; empty for the rest.
        juce::String toText() const;

    private:
        friend class JsonView;
        Value (const JsonView* documentToUse, int indexToUse)
            : document (documentToUse),
              index (indexToUse)
        {
        }

        const JsonView* document = nullptr;
        int index = -1;
    };

    JsonView (const char* text, size_t size);

    bool isValid() const noexcept { return ! nodes.empty(); }
    Value root() const noexcept { return Value (this, isValid() ? 0 : -1); }

    static constexpr int maxDepth = 256;

private:
    struct Node
    {
        Type type;
        std::string_view key;  // raw, between the quotes; empty outside objects
        std::string_view text; // raw: a string between its quotes, a number, a literal
        int firstChild = -1;
        int nextSibling = -1;
    };

    class Parser;
    std::vector<Node> nodes;

    static juce::String unescape (std::string_view raw);
};

} // namespace vexa
