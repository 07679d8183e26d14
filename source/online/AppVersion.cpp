/*
 * Reads a dotted version text into one integer, with the beta number kept apart. parse splits the
 * text and leadingInteger reads each piece.
 */
#include "online/AppVersion.h"

#include <limits>

namespace vexa
{

// Skips leading spaces, takes one sign and stops at the first non-digit: "12rc" gives 12, and a
// piece without digits gives 0.
int AppVersion::leadingInteger (const juce::String& piece)
{
    auto p = piece.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    auto negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    // Saturates: a site answering "99999999999" must not wrap into an old version.
    juce::int64 value = 0;
    constexpr juce::int64 limit = std::numeric_limits<int>::max();
    while (juce::CharacterFunctions::isDigit (*p))
        value = juce::jmin (limit, value * 10 + (p.getAndAdvance() - '0'));

    return static_cast<int> (negative ? -value : value);
}

void AppVersion::parse (const juce::String& versionText)
{
    text = versionText;
    beta = versionText.contains ("beta");
    // With "beta" removed, "1.2.3.beta4" splits into 1, 2, 3 and 4, and the fourth piece is the
    // beta number.
    parts = juce::StringArray::fromTokens (versionText.replace ("beta", {}), ".", {});

    const auto part = [this] (int index) -> juce::int64
    { return index < parts.size() ? leadingInteger (parts[index]) : 0; };

    // "1.2.3" gives 102003, and a missing piece counts as 0. The sum is 64-bit, so large pieces
    // are clamped to int below instead of wrapping.
    const auto wide = part (0) * 100000 + part (1) * 1000 + part (2);
    code = static_cast<int> (juce::jlimit<juce::int64> (std::numeric_limits<int>::min(),
                                                        std::numeric_limits<int>::max(), wide));
    betaNumber = beta ? static_cast<int> (part (3)) : 0;
}

juce::String AppVersion::toString() const
{
    auto result = "AppVersion:: " + text + ". Value " + juce::String (code);
    if (beta)
        result << " b" << betaNumber;
    return result;
}

} // namespace vexa
