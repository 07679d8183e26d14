#include "engine/TonalithPluginProcessor.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa
{

TEST (TonalithPluginProcessor, IsAStereoInstrumentWithMidiInput)
{
    TonalithPluginProcessor processor;

    EXPECT_EQ (processor.getName(), "Vexa Tonalith");
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Ouput");
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
}

TEST (TonalithPluginProcessor, RendersSilenceWhateverMidiArrives)
{
    TonalithPluginProcessor processor;
    processor.setPlayConfigDetails (0, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);

    for (int block = 0; block < 4; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 256);

        processor.processBlock (buffer, midi);
        EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    }

    processor.releaseResources();
}

TEST (TonalithPluginProcessor, EditorOpensAsARealWindow)
{
    TonalithPluginProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    ASSERT_TRUE (test::flushMessages());

    EXPECT_TRUE (editor->isOnDesktop());
    EXPECT_GT (editor->getWidth(), 0);

    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

} // namespace vexa
