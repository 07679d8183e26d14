#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// Every colour of the interface, each named once (ARGB). Views and the
// look-and-feel's palette ids take their colours from here, so a colour
// changes in one place. The names say what a colour looks like or what it
// is for where it has one use across the interface.
struct Palette
{
    // Greys, from black to white.
    static constexpr juce::uint32 transparent = 0x00000000;
    static constexpr juce::uint32 black = 0xff000000;
    static constexpr juce::uint32 darkest = 0xff0a0a0a;
    static constexpr juce::uint32 darker = 0xff0f0f0f;
    static constexpr juce::uint32 dark = 0xff171717;
    static constexpr juce::uint32 mid = 0xff1f1f1f;
    static constexpr juce::uint32 grey21 = 0xff212121;
    static constexpr juce::uint32 light = 0xff262626;
    static constexpr juce::uint32 grey2a = 0xff2a2a2a;
    static constexpr juce::uint32 grey2b = 0xff2b2b2b;
    static constexpr juce::uint32 lighter = 0xff333333;
    static constexpr juce::uint32 grey44 = 0xff444444;
    static constexpr juce::uint32 grey4b = 0xff4b4b4b;
    static constexpr juce::uint32 grey4c = 0xff4c4c4c;
    static constexpr juce::uint32 dimGrey = 0xff525252;
    static constexpr juce::uint32 grey69 = 0xff696969;
    static constexpr juce::uint32 logoGrey = 0xff6d6e70;
    static constexpr juce::uint32 grey7f = 0xff7f7f7f;
    static constexpr juce::uint32 grey88 = 0xff888888;
    static constexpr juce::uint32 grey94 = 0xff949494;
    static constexpr juce::uint32 grey99 = 0xff999999;
    static constexpr juce::uint32 greyAa = 0xffaaaaaa;
    static constexpr juce::uint32 hover = 0xffcccccc;
    static constexpr juce::uint32 greyCe = 0xffcecece;
    static constexpr juce::uint32 white = 0xffffffff;
    // Veils and shadows laid over what is below.
    static constexpr juce::uint32 shadowLight = 0x4c000000;
    static constexpr juce::uint32 veilBlack = 0x7f000000;
    static constexpr juce::uint32 veilDarker = 0x7f0f0f0f;
    static constexpr juce::uint32 shadow = 0xaa000000;
    // Blues: the accent and its kin.
    static constexpr juce::uint32 accent = 0xff014bff;
    static constexpr juce::uint32 accentOver = 0xff1d68ff;
    static constexpr juce::uint32 menuBlue = 0xff0666ff;
    static constexpr juce::uint32 menuBlueWash = 0x020666ff;
    static constexpr juce::uint32 menuHeaderBlue = 0xff0349d8;
    static constexpr juce::uint32 scrollBlue = 0xff004ad8;
    static constexpr juce::uint32 darkBlue = 0xff022966;
    static constexpr juce::uint32 invalidBlue = 0xff12366d;
    static constexpr juce::uint32 selectionBlue = 0xff243359;
    // Magentas and violets.
    static constexpr juce::uint32 magenta = 0xffff00ff;
    static constexpr juce::uint32 magentaOver = 0xffdd33dd;
    static constexpr juce::uint32 magentaMenu = 0xffc600cc;
    static constexpr juce::uint32 violet = 0xff7600ff;
    static constexpr juce::uint32 violetDim = 0xff4c3670;
    static constexpr juce::uint32 purple = 0xff8000ff;
    // Greens: success and what is on.
    static constexpr juce::uint32 success = 0xff20bf00;
    static constexpr juce::uint32 successLit = 0xff23bf00;
    static constexpr juce::uint32 successBright = 0xff40c425;
    static constexpr juce::uint32 successOver = 0xff45c92a;
    static constexpr juce::uint32 successGlow = 0xff6ad455;
    static constexpr juce::uint32 successDim = 0xff3d5b34;
    // Reds and oranges: errors and warnings.
    static constexpr juce::uint32 error = 0xffff4203;
    static constexpr juce::uint32 errorDeep = 0xffd43702;
    static constexpr juce::uint32 red = 0xffff0000;
    static constexpr juce::uint32 pink = 0xffff3363;
    static constexpr juce::uint32 warning = 0xffff9203;
    static constexpr juce::uint32 errorWash = 0x66ff2a00;
    static constexpr juce::uint32 tealWash = 0x6600b0b9;
};

} // namespace vexa
