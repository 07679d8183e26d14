#pragma once

#include "DamagedStateCases.h"

#include <string>

namespace vexa::hostcheck
{

// The framework's own text form of binary state ("<size>." then six bits a
// character), which its LV2 and Standalone clients store. Written here so the
// host checks need not link the framework that the plug-in carries.
std::string toFrameworkBase64 (const Bytes& data);

// Strict reading: a decimal size, '.', and exactly the characters that many
// bytes need. False for anything else.
bool fromFrameworkBase64 (const std::string& text, Bytes& data);

} // namespace vexa::hostcheck
