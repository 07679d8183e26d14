// A small host with a window, as a DAW is for one instrument track: loads the
// VST3 bundle through the framework's VST3 hosting, gives the instance the
// state an earlier run saved, plays it through the audio device (a JACK
// server where one runs), shows its editor in a window, and when the window
// is closed saves the instance's state for the next run and quits. The
// journey check walks a user's way through the plug-in in this window.
//
// Usage: vexa_vst3_window_host <bundle.vst3> <state file>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <csignal>
#include <iostream>

namespace
{

class HostWindow : public juce::DocumentWindow
{
public:
    HostWindow (juce::AudioProcessorEditor* editor, std::function<void()> onClose)
        : juce::DocumentWindow ("Vexa Tonalith in a VST3 host", juce::Colours::black, juce::DocumentWindow::closeButton),
          closed (std::move (onClose))
    {
        setUsingNativeTitleBar (false);
        setResizable (editor->isResizable(), false);
        setContentOwned (editor, true);
        setTopLeftPosition (200, 150);
    }

    void closeButtonPressed() override { closed(); }

private:
    std::function<void()> closed;
};

class WindowHostApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Vexa Tonalith host"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        const auto args = getCommandLineParameterArray();

        if (args.size() != 2)
            return fail ("usage: vexa_vst3_window_host <bundle.vst3> <state file>", 2);

        stateFile = juce::File (args[1]);
        formats.addFormat (new juce::VST3PluginFormat());
        juce::OwnedArray<juce::PluginDescription> types;
        formats.getFormat (0)->findAllTypesForFile (types, args[0]);

        if (types.isEmpty())
            return fail ("the bundle describes no plug-in", 1);

        juce::String error;
        instance = formats.createPluginInstance (*types[0], 48000.0, 512, error);

        if (instance == nullptr)
            return fail ("no instance: " + error, 1);

        juce::MemoryBlock saved;

        if (stateFile.existsAsFile() && stateFile.loadFileAsData (saved) && saved.getSize() > 0)
            instance->setStateInformation (saved.getData(), (int) saved.getSize());

        // A JACK server where one runs, else whatever device the system has.
        devices.initialiseWithDefaultDevices (0, 2);

        for (auto* type : devices.getAvailableDeviceTypes())
        {
            if (type->getTypeName() == "JACK")
            {
                type->scanForDevices();

                if (! type->getDeviceNames().isEmpty())
                    devices.setCurrentAudioDeviceType ("JACK", true);
            }
        }

        player.setProcessor (instance.get());
        devices.addAudioCallback (&player);

        auto* editor = instance->createEditorIfNeeded();

        if (editor == nullptr)
            return fail ("the instance has no editor", 1);

        window = std::make_unique<HostWindow> (editor, [this] { saveAndQuit(); });
        window->setVisible (true);
        std::cout << "host window open" << std::endl;
    }

    void systemRequestedQuit() override { saveAndQuit(); }

    void shutdown() override
    {
        window.reset();
        devices.removeAudioCallback (&player);
        player.setProcessor (nullptr);
        instance.reset();
    }

private:
    juce::AudioPluginFormatManager formats;
    juce::AudioDeviceManager devices;
    juce::AudioProcessorPlayer player;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<HostWindow> window;
    juce::File stateFile;

    void fail (const juce::String& message, int code)
    {
        std::cerr << message << std::endl;
        setApplicationReturnValue (code);
        quit();
    }

    // As a host saves its project: the editor goes first, then the state is kept.
    void saveAndQuit()
    {
        if (instance != nullptr)
        {
            window.reset();
            juce::MemoryBlock state;
            instance->getStateInformation (state);

            if (! stateFile.replaceWithData (state.getData(), state.getSize()))
                std::cerr << "the state could not be saved to " << stateFile.getFullPathName() << std::endl;
        }

        quit();
    }
};

} // namespace

// What the framework's application macro would write.
int main (int argc, char* argv[])
{
    std::signal (SIGPIPE, SIG_IGN);
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return new WindowHostApplication(); };
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
