#pragma once

#include "ui/kit/QuickHelpWrapper.h"

namespace vexa
{

// What the help window shows while the side panel offers no help page of its
// own: the context help, where that page places it (under the 38-px header,
// 144 px high), over the window's own dark background. Message thread.
class ContextHelpPage : public ActionComponent
{
public:
    ContextHelpPage();

    void init() override;
    void resized() override;

    QuickHelpWrapper& getContextHelp() noexcept { return contextHelp; }

    static constexpr int headerHeight = 38;
    static constexpr int contextHelpHeight = 144;

private:
    QuickHelpWrapper contextHelp;
};

} // namespace vexa
