/*
 * Feeds byte sequences to the check that decides whether a buffer holds exactly one serialized
 * value tree. Sound bytes come from the framework's own writer; damaged ones are assembled with
 * Build or made by cutting and extending a sound tree. Both kinds go through check(), so the cases
 * differ in nothing but their bytes.
 */
#include "state/TreeBytesCheck.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <vector>

namespace vexa
{

namespace
{
    using Bytes = std::vector<juce::uint8>;

    Bytes bytesOf (const juce::ValueTree& tree)
    {
        // The bytes are copied into the vector because the stream's buffer is gone once the
        // function returns.
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        const auto* data = static_cast<const juce::uint8*> (out.getData());
        return { data, data + out.getDataSize() };
    }

    // Hand-made bytes: names, counts as the framework writes them, raw bytes.
    struct Build
    {
        Build& name (const char* text)
        {
            for (auto* c = text; *c != 0; ++c)
                bytes.push_back ((juce::uint8) *c);

            // The loop stops at the terminator without writing it, yet a name in the stream ends
            // with that zero.
            bytes.push_back (0);
            return *this;
        }

        // A compressed integer is a length byte followed by that many value bytes: 0 becomes 00, 1
        // becomes 01 01, and 0x7fffffff takes five bytes. The sizes in the damaged arrays rely on
        // this.
        Build& count (int value)
        {
            juce::MemoryOutputStream out;
            out.writeCompressedInt (value);
            return raw (Bytes (static_cast<const juce::uint8*> (out.getData()),
                               static_cast<const juce::uint8*> (out.getData()) + out.getDataSize()));
        }

        Build& raw (const Bytes& more)
        {
            bytes.insert (bytes.end(), more.begin(), more.end());
            return *this;
        }

        Bytes bytes;
    };

    bool check (const Bytes& bytes)
    {
        return TreeBytesCheck::isWholeTree (bytes.data(), bytes.size());
    }

    // A chain of nodes, each the only child of the one before.
    juce::ValueTree chain (int depth)
    {
        juce::ValueTree root ("N");
        // Both handles refer to the same node, so what is appended through last grows the tree
        // under root.
        auto last = root;

        for (int i = 0; i < depth; ++i)
        {
            juce::ValueTree next ("N");
            last.appendChild (next, nullptr);
            last = next;
        }

        return root;
    }
}

TEST (TreeBytesCheck, EveryKindOfValueTheFrameworkWritesPasses)
{
    juce::ValueTree tree ("WAVE");
    juce::Array<juce::var> inner { 1, "two" };
    // 1 shifted by 40 does not fit 32 bits and is written as a 64-bit value. The inner array makes
    // the check descend into an array within an array.
    juce::Array<juce::var> array { 1, juce::int64 (1) << 40, 2.5, true, false, "text", juce::var (inner) };
    tree.setProperty ("int", 7, nullptr)
        .setProperty ("int64", juce::int64 (1) << 40, nullptr)
        .setProperty ("double", 0.25, nullptr)
        .setProperty ("yes", true, nullptr)
        .setProperty ("no", false, nullptr)
        .setProperty ("text", "dusty", nullptr)
        .setProperty ("empty", "", nullptr)
        .setProperty ("binary", juce::MemoryBlock ("abc", 3), nullptr)
        .setProperty ("array", array, nullptr)
        .setProperty ("void", juce::var(), nullptr);
    tree.appendChild (juce::ValueTree ("LAYOUT").setProperty ("uiWidth", 1400, nullptr), nullptr);

    EXPECT_TRUE (check (bytesOf (tree)));
}

TEST (TreeBytesCheck, DamagedShapesAreRefused)
{
    const auto good = bytesOf (juce::ValueTree ("WAVE").setProperty ("x", 5, nullptr));
    auto withTail = good;
    withTail.push_back (0);

    struct Case
    {
        const char* name;
        Bytes bytes;
    };

    // The layout is type name, property count, properties, child count; a property is a name, a
    // length that includes the marker byte, the marker and the payload. In "an array item past the
    // array" the length 3 is used up by marker 7 and the two bytes of count (1), so the item
    // starts outside. In "an array promising many items" the length 6 covers the marker and a
    // five-byte count, leaving no room for an item.
    const Case cases[] = {
        { "cut short", Bytes (good.begin(), good.end() - 1) },
        { "bytes after the tree", withTail },
        { "no type name", Build().raw ({ 0 }).count (0).count (0).bytes },
        { "empty property name", Build().name ("W").count (1).raw ({ 0 }).count (0).count (0).bytes },
        { "negative property count", Build().name ("W").count (-1).count (0).bytes },
        { "more properties than bytes", Build().name ("W").count (0x7fffffff).count (0).bytes },
        { "more children than bytes", Build().name ("W").count (0).count (0x7fffffff).bytes },
        { "an integer of three bytes", Build().name ("W").count (1).name ("x").count (4).raw ({ 1, 1, 2, 3 }).count (0).bytes },
        { "a flag with a payload", Build().name ("W").count (1).name ("x").count (2).raw ({ 2, 9 }).count (0).bytes },
        { "a binary longer than the data", Build().name ("W").count (1).name ("x").count (0x7fffffff).raw ({ 8 }).bytes },
        { "an array item past the array",
          Build().name ("W").count (1).name ("x").count (3).raw ({ 7 }).count (1).count (1).raw ({ 2 }).count (0).bytes },
        { "an array promising many items",
          Build().name ("W").count (1).name ("x").count (6).raw ({ 7 }).count (0x7fffffff).count (0).bytes },
    };

    // Without this control the refusals below would prove nothing.
    ASSERT_TRUE (check (good));

    for (const auto& c : cases)
        EXPECT_FALSE (check (c.bytes)) << c.name;

    // A null pointer with a size and a real pointer without one are both refused.
    EXPECT_FALSE (TreeBytesCheck::isWholeTree (nullptr, 4));
    EXPECT_FALSE (TreeBytesCheck::isWholeTree (good.data(), 0));
}

TEST (TreeBytesCheck, OneDepthLimitHoldsForTheWholeState)
{
    // The root comes on top of the depth, so this chain has maxDepth + 1 nodes and still passes;
    // one more is too many.
    EXPECT_TRUE (check (bytesOf (chain (TreeBytesCheck::maxDepth))));
    EXPECT_FALSE (check (bytesOf (chain (TreeBytesCheck::maxDepth + 1))));
}

} // namespace vexa
