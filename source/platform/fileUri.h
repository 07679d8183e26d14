#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// The "file" URI of an absolute path, as a text/uri-list carries it: every
// byte of the path's UTF-8 other than an unreserved character or "/" is
// percent-encoded, so spaces, "%", "#" and non-ASCII names reach a target
// that decodes the URI as it was given.
juce::String fileUri (const juce::String& absolutePath);

} // namespace vexa
