#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vexa
{

// One message of the framework's inter-process connection framing, as the
// instance detector's peers speak it: a little-endian magic number, a
// little-endian payload length, then the payload. Reading is incremental and
// bounded: a frame whose magic differs or whose declared length is above the
// limit is refused as soon as its header is complete, so a peer can never make
// us hold more than the header plus the limit. Not thread-safe; one per
// connection.
class IpcFrame
{
public:
    static constexpr std::uint32_t magic = 0xF2B49E2Cu;
    static constexpr std::size_t headerSize = 8;

    enum class State
    {
        incomplete,
        complete,
        invalid
    };

    explicit IpcFrame (std::size_t maxPayloadBytes);

    // Takes bytes of the stream until the frame is complete or invalid;
    // returns how many it took (bytes after a complete frame are left).
    std::size_t feed (const char* data, std::size_t size);

    State getState() const noexcept { return state; }
    const std::string& getPayload() const noexcept { return payload; }

    // Starts over for the next frame of the same stream.
    void reset();

    // The bytes of one frame carrying the payload.
    static std::string encode (const std::string& payload);

private:
    const std::size_t maxPayloadBytes;
    State state = State::incomplete;
    unsigned char header[headerSize] {};
    std::size_t headerBytes = 0;
    std::size_t declaredLength = 0;
    std::string payload;
};

} // namespace vexa
