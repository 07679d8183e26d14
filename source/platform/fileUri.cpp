/*
 * Goes through the path's UTF-8 byte by byte, copying plain characters and writing the others as
 * two hex digits.
 */
#include "platform/fileUri.h"

namespace vexa
{

juce::String fileUri (const juce::String& absolutePath)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    juce::MemoryOutputStream uri;
    uri << "file://";

    for (auto* byte = absolutePath.toRawUTF8(); *byte != 0; ++byte)
    {
        // Unsigned, so the shift below stays within 0 to 15: the bytes C3 A9 become %C3%A9.
        const auto c = (unsigned char) *byte;
        const auto plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
                           || c == '_' || c == '~' || c == '/';

        if (plain)
            uri.writeByte ((char) c);
        else
            uri << '%' << hex[c >> 4] << hex[c & 15];
    }

    return uri.toUTF8();
}

} // namespace vexa
