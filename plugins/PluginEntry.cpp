// Glue of the plug-in: puts together the processor of each instance, its
// controller and its editor, which live in layers the processor cannot see.

#include "controller/AppActions.h"
#include "controller/StoreServices.h"
#include "engine/TonalithPluginProcessor.h"
#include "ui/shell/VexaWaveEditor.h"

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
    return new TonalithPluginProcessor (
        [] (TonalithPluginProcessor&) { return std::make_unique<PluginController>(); },
        [] (TonalithPluginProcessor& processor) { return new VexaWaveEditor (processor); });
}

} // namespace vexa

// The framework's plug-in clients create every instance through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return vexa::createTonalithProcessor();
}
