// Another process's window that a user drags files out of, as a file
// manager's is: a drag started on it hands the files given to whatever
// window they are dropped on, through the window system. Quits when the drag
// ends or the time is up. The journey check drags a sample folder from it
// onto the plug-in's window.
//
// Usage: vexa_drag_source <x> <y> <seconds> <file or folder>...

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{

class DragArea : public juce::Component
{
public:
    explicit DragArea (juce::StringArray filesToDrag) : files (std::move (filesToDrag)) {}

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (started || e.getDistanceFromDragStart() < 4)
            return;

        started = true;
        juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, this, []
                                                                    {
                                                                        std::cout << "drag ended" << std::endl;
                                                                        juce::JUCEApplication::quit();
                                                                    });
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff406020)); }

private:
    juce::StringArray files;
    bool started = false;
};

class DragWindow : public juce::DocumentWindow
{
public:
    explicit DragWindow (juce::StringArray files)
        : juce::DocumentWindow ("Drag source", juce::Colours::black, juce::DocumentWindow::closeButton),
          area (std::move (files))
    {
        setUsingNativeTitleBar (false);
        setContentNonOwned (&area, false);
    }

    DragArea area;
};

// A framework application, as a file manager is: the window system is set up for it.
class DragSourceApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "vexa_drag_source"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        auto args = getCommandLineParameterArray();
        if (args.size() < 4)
        {
            std::cerr << "usage: vexa_drag_source <x> <y> <seconds> <file or folder>..." << std::endl;
            setApplicationReturnValue (2);
            quit();
            return;
        }
        const auto x = args[0].getIntValue(), y = args[1].getIntValue(), seconds = args[2].getIntValue();
        args.removeRange (0, 3);
        window = std::make_unique<DragWindow> (args);
        window->setBounds (x, y, 300, 200);
        window->setVisible (true);
        juce::Timer::callAfterDelay (seconds * 1000, []
                                     { juce::JUCEApplication::quit(); });
    }

    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<DragWindow> window;
};

} // namespace

// What the framework's application macro would write (it is refused beside a plug-in's definitions).
int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return new DragSourceApplication(); };
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
