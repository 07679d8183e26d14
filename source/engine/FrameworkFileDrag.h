#pragma once

#include "engine/ExternalFileDrag.h"

namespace vexa
{

// The framework's external drag of files (copy only). Message thread.
class FrameworkFileDrag : public ExternalFileDrag
{
public:
    void dragFiles (const juce::StringArray& paths) override;
};

} // namespace vexa
