#pragma once

#include <optional>
#include <string>

namespace vexa::hostcheck
{

// What an LV2 host sees of a bundle, read with lilv. Modes:
//   --metadata          labelled points of the stepped parameters, the maker's
//                       address, presets, version and Gain's default
//   --values            the values the plug-in reports when asked (patch:Get),
//                       fresh and after a restore
//   --unpatched-faults  each check above must find its fault (the framework's
//                       wrapper as installed)
// The exit code of the check, or nothing for a mode it doesn't know.
std::optional<int> runLv2HostViewCheck (const std::string& mode, const std::string& bundle);

} // namespace vexa::hostcheck
