/*
 * Packs a payload behind a header of magic number and length, and unpacks it again from a byte
 * stream cut at arbitrary places. feed keeps its progress between calls and stops at the end of a
 * message or on a bad header; reset must come before the next message.
 */
#include "engine/IpcFrame.h"

#include <algorithm>

namespace vexa
{

namespace
{
    std::uint32_t readLittleEndian (const unsigned char* bytes)
    {
        // Built byte by byte, so the result doesn't depend on the machine's byte order.
        return (std::uint32_t) bytes[0]
             | ((std::uint32_t) bytes[1] << 8)
             | ((std::uint32_t) bytes[2] << 16)
             | ((std::uint32_t) bytes[3] << 24);
    }

    void appendLittleEndian (std::string& out, std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back ((char) ((value >> shift) & 0xffu));
    }
}

IpcFrame::IpcFrame (std::size_t maxPayload)
    : maxPayloadBytes (maxPayload)
{
}

void IpcFrame::reset()
{
    state = State::incomplete;
    headerBytes = 0;
    declaredLength = 0;
    payload.clear();
}

std::size_t IpcFrame::feed (const char* data, std::size_t size)
{
    std::size_t used = 0;

    while (state == State::incomplete && used < size)
    {
        if (headerBytes < headerSize)
        {
            // Takes what is missing or what is there, whichever is less, so a header may arrive in
            // pieces.
            const auto n = std::min (headerSize - headerBytes, size - used);
            std::copy (data + used, data + used + n, header + headerBytes);
            headerBytes += n;
            used += n;

            if (headerBytes < headerSize)
                break;

            const auto length = readLittleEndian (header + 4);

            // The length is checked before memory is reserved, so a header can't demand more than
            // the maximum.
            if (readLittleEndian (header) != magic || length > maxPayloadBytes)
            {
                state = State::invalid;
                break;
            }

            declaredLength = length;
            payload.reserve (declaredLength);

            // An empty payload has no bytes to wait for, so the header alone completes it.
            if (declaredLength == 0)
                state = State::complete;

            continue;
        }

        const auto n = std::min (declaredLength - payload.size(), size - used);
        payload.append (data + used, n);
        used += n;

        if (payload.size() == declaredLength)
            state = State::complete;
    }

    return used;
}

std::string IpcFrame::encode (const std::string& payload)
{
    std::string out;
    out.reserve (headerSize + payload.size());
    appendLittleEndian (out, magic);
    appendLittleEndian (out, (std::uint32_t) payload.size());
    out += payload;
    return out;
}

} // namespace vexa
