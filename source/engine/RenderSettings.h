#pragma once

namespace vexa
{

// Which processing applies to the selected sample when it is dragged out:
// what a rendered copy has to carry, or that the library file itself will do.
struct RenderSettings
{
    bool pitched = false;
    bool stretched = false;
    bool trimmed = false;
    bool gain = false;
    bool filtered = false;
    bool faded = false;
    bool stereo = false;
    bool forwardOnly = true;
    bool dragRaw = false;

    // No edit, mono and played forward: the file itself sounds the same.
    bool isNothingToProcess() const noexcept
    {
        return ! (pitched || stretched || trimmed || gain || filtered || faded || stereo) && forwardOnly;
    }

    bool usesLibraryFile() const noexcept { return dragRaw || isNothingToProcess(); }

    bool operator== (const RenderSettings& other) const noexcept
    {
        return pitched == other.pitched && stretched == other.stretched && trimmed == other.trimmed
               && gain == other.gain && filtered == other.filtered && faded == other.faded
               && stereo == other.stereo && forwardOnly == other.forwardOnly && dragRaw == other.dragRaw;
    }

    bool operator!= (const RenderSettings& other) const noexcept { return ! operator== (other); }
};

} // namespace vexa
