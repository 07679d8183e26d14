// Glue of the plug-in: puts together the processor of each instance, its
// controller and its editor, which live in layers the processor cannot see.

#include "controller/AppActions.h"
#include "controller/StoreServices.h"
#include "engine/TonalithPluginProcessor.h"
#include "ui/kit/DefaultLookAndFeel.h"
#include "ui/editor/VexaWaveEditor.h"

namespace vexa
{

namespace
{
    // The process's online services, held for as long as the controller lives.
    struct OnlineServicesHolder
    {
        juce::SharedResourcePointer<StoreServices> storeServices;
    };

    class PluginController : private OnlineServicesHolder,
                             public AppActions
    {
    public:
        PluginController() : AppActions (&storeServices.get()) {}
    };
}

TonalithPluginProcessor* createTonalithProcessor()
{
    // The editor factory lives as long as the processor, and with it the
    // process's look-and-feel: the first instance installs it, the last removes it.
    auto lookAndFeel = std::make_shared<juce::SharedResourcePointer<DefaultLookAndFeel>>();
    return new TonalithPluginProcessor (
        [] (TonalithPluginProcessor&) { return std::make_unique<PluginController>(); },
        [lookAndFeel] (TonalithPluginProcessor& processor)
        { return new VexaWaveEditor (processor, dynamic_cast<AppActions*> (processor.getController())); });
}

} // namespace vexa

// The framework's plug-in clients create every instance through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return vexa::createTonalithProcessor();
}
