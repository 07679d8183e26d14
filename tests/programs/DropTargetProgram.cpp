// Another process's window that accepts files dragged onto it from outside,
// as a host's track would: prints each dropped file's full path on its own
// line and quits after the first drop (or when the time is up, printing
// nothing). Says on stderr when files are first dragged over it, so a check
// knows the drag has reached it before letting go. The real-window drag
// checks drag sample rows onto it.
//
// Usage: vexa_drop_target <x> <y> <seconds>

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{

class DropArea : public juce::Component,
                 public juce::FileDragAndDropTarget
{
public:
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }

    // The files reach this window only with a later position than the
    // drag's first, and the framework's drag source sends one only after it
    // has this window's answer: let go from now on, the drag drops here.
    void fileDragEnter (const juce::StringArray&, int, int) override { std::cerr << "files dragged over" << std::endl; }

    void filesDropped (const juce::StringArray& files, int, int) override
    {
        for (const auto& file : files)
            std::cout << file << std::endl;
        juce::JUCEApplication::quit();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff204060)); }
};

class DropWindow : public juce::DocumentWindow
{
public:
    DropWindow()
        : juce::DocumentWindow ("Drop target", juce::Colours::black, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (false);
        setContentNonOwned (&area, false);
    }

    DropArea area;
};

// A framework application, as a host is: the window system is set up for it.
class DropTargetApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "vexa_drop_target"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        const auto args = getCommandLineParameterArray();
        if (args.size() != 3)
        {
            std::cerr << "usage: vexa_drop_target <x> <y> <seconds>" << std::endl;
            setApplicationReturnValue (2);
            quit();
            return;
        }
        window = std::make_unique<DropWindow>();
        window->setBounds (args[0].getIntValue(), args[1].getIntValue(), 400, 300);
        window->setVisible (true);
        juce::Timer::callAfterDelay (args[2].getIntValue() * 1000, []
                                     { juce::JUCEApplication::quit(); });
    }

    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<DropWindow> window;
};

} // namespace

// What the framework's application macro would write (it is refused beside a plug-in's definitions).
int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return new DropTargetApplication(); };
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
