// Glue of the plug-in: puts together the processor of each instance, its
// controller and its editor, which live in layers the processor cannot see.

#include "controller/AppActions.h"
#include "engine/TonalithPluginProcessor.h"
#include "ui/shell/VexaWaveEditor.h"

namespace vexa
{

TonalithPluginProcessor* createTonalithProcessor()
{
    return new TonalithPluginProcessor (
        [] (TonalithPluginProcessor&) { return std::make_unique<AppActions> (nullptr); },
        [] (TonalithPluginProcessor& processor)
        {
            // The controller is the one made just above.
            return new VexaWaveEditor (processor, static_cast<AppActions&> (*processor.getController()));
        });
}

} // namespace vexa

// The framework's plug-in clients create every instance through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return vexa::createTonalithProcessor();
}
