#pragma once

#include "ui/kit/ActionComponent.h"

namespace vexa
{

// The ring at the mouse while a drag waits for its rendered file. The owner
// starts the timer when the drag begins to wait and stops it when the drag
// goes; it draws nothing while no render runs. Message thread.
class DraggingProgress : public ActionComponent,
                         public juce::Timer
{
public:
    DraggingProgress();
    ~DraggingProgress() override;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

protected:
    // 0 to 1 while the drag's render runs, else -1.
    virtual double getProgress() const;

public:
    static constexpr int size = 26;
    static constexpr float ringWidth = 5.0f;
    static constexpr float ringInset = 7.0f;
};

} // namespace vexa
