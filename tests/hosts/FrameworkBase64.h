#pragma once

#include "DamagedStateCases.h"

#include <string>
#include <vector>

namespace vexa::hostcheck
{

// The framework's own text form of binary state ("<size>." then six bits a
// character), which its LV2 and Standalone clients store. Written here so the
// host checks need not link the framework that the plug-in carries.
std::string toFrameworkBase64 (const Bytes& data);

// Strict reading: a decimal size, '.', and exactly the characters that many
// bytes need. False for anything else.
bool fromFrameworkBase64 (const std::string& text, Bytes& data);

// Size prefixes of that text form that are wrong in their own way.
extern const std::vector<std::string> damagedSizePrefixes;

Bytes bytesOf (const std::string& text);
std::string textOf (const Bytes& bytes);
Bytes readFile (const std::string& path);
void writeFile (const std::string& path, const Bytes& bytes);

} // namespace vexa::hostcheck
