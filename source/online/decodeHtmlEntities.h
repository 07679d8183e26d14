#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// Turns the HTML character entities of store texts back into characters: a
// table of named entities (case-sensitive) and decimal numeric ones. An
// unknown name, or a number that is no character (negative, a surrogate, past
// the last code point), stays as written; "&#0;" and hexadecimal forms give
// nothing. Any thread.
juce::String decodeHtmlEntities (const juce::String& text);

// The size of the named-entity table.
int countNamedHtmlEntities();

} // namespace vexa
