#pragma once

#include "controller/LibraryActions.h"
#include "controller/SampleSelectionActions.h"
#include "controller/SearchActions.h"
#include "engine/EngineTestFiles.h"
#include "state/SampleListModel.h"
#include "state/SelectedSampleState.h"
#include "ui/browser/RightPanelView.h"
#include "ui/sampleview/SampleView.h"
#include "ui/kit/FloatingWindowOverlay.h"
#include "ui/support/EditorFixture.h"

namespace vexa::test
{

// The real editor of an instance with a library of real audio files, and the
// selected-sample panel mounted at the foot of the browser as the browser
// panel mounts it: constructed, handed the controller, init(), shown.
struct SampleViewFixture : EditorFixture
{
    juce::File loops;
    // The browser's own panel; or one the test made itself.
    SampleView* view = nullptr;
    std::unique_ptr<SampleView> ownView;

    static constexpr double rate = 48000.0;

    void SetUp() override
    {
        librarySize = 0;
        EditorFixture::SetUp();
        loops = folder.get().getChildFile ("Loops");
        loops.createDirectory();
        writeWav (loops.getChildFile ("Beat One.wav"), rate, 2, (juce::int64) (rate * 4.0), sine (220.0, rate, 0.6f));
        writeWav (loops.getChildFile ("Pad Two.wav"), rate, 1, (juce::int64) (rate * 2.0), sine (110.0, rate, 0.6f));
        processor->setPlayConfigDetails (0, 2, rate, 512);
        processor->prepareToPlay (rate, 512);
        openEditor();
        ASSERT_TRUE (actions().getLibraryActions().addSource (loops, {}));
        answerQuestions();
        actions().getSearchActions().setSearchText ({});
        ASSERT_TRUE (runMessageLoopUntil ([this]
                                          { return actions().getSampleList().getTotalSize() == 2; },
                                          20000));
    }

    void TearDown() override
    {
        ownView.reset();
        view = nullptr;
        EditorFixture::TearDown();
    }

    RightPanelView& rightPanel() { return *dynamic_cast<RightPanelView*> (childNamed ("RightPanelView")); }
    SelectedSampleState& selected() { return *actions().getModel().getSelectedSampleState(); }

    std::shared_ptr<AudioLibraryItem> itemNamed (const juce::String& name)
    {
        auto& list = actions().getSampleList();
        for (int row = 0; row < list.getTotalSize(); ++row)
            if (auto item = list.getItem (row); item != nullptr && item->getFile().getFileName() == name)
                return item;
        return nullptr;
    }

    // Selects the file once its analysis is in: its length (4 s, or 2 s for the
    // pad) is what the fades, the tempos and the ruler use.
    void selectAnalysed (const juce::String& name)
    {
        select (name);
        const auto ms = name == "Pad Two.wav" ? 2000 : 4000;
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return selected().sampleLength.get() == ms && itemNamed (name)->getLength() == ms; },
                                          20000));
    }

    // Selects the file as a click on its row does and waits until the waveform shows it.
    void select (const juce::String& name)
    {
        auto item = itemNamed (name);
        ASSERT_NE (item, nullptr);
        actions().getSampleSelection().selectItem (item, true);
        flushMessages();
        if (view != nullptr)
        {
            // The thumbnail of this file, not the one before: its channels and length.
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (item->getFile()));
            ASSERT_NE (reader, nullptr);
            const auto channels = (int) reader->numChannels;
            const auto seconds = (double) reader->lengthInSamples / reader->sampleRate;
            auto& thumbnail = view->getWaveform().getThumbnail();
            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return thumbnail.getNumChannels() == channels
                                                       && std::abs (thumbnail.getTotalLength() - seconds) < 1.0e-6
                                                       && thumbnail.getNumSamplesFinished() > 0; },
                                              generousWaitMs));
        }
    }

    // The panel the browser mounted; made this high by dragging its handle as the user does.
    SampleView& mount (int height = 225)
    {
        view = dynamic_cast<SampleView*> (&rightPanel().getSampleView());
        EXPECT_NE (view, nullptr);
        setHeight (height);
        return *view;
    }

    void setHeight (int height)
    {
        auto& panel = rightPanel();
        auto& handle = panel.getResizeHandle();
        for (int attempt = 0; attempt < 4 && view->getHeight() != height; ++attempt)
        {
            const juce::Point<int> start { handle.getWidth() / 3, 5 };
            const auto end = start.translated (0, view->getHeight() - height);
            panel.mouseDown (eventOn (handle, start, juce::ModifierKeys::leftButtonModifier, start));
            panel.mouseDrag (eventOn (handle, end, juce::ModifierKeys::leftButtonModifier, start));
            flushMessages();
        }
        ASSERT_EQ (view->getHeight(), height);
    }

    // A second panel built and mounted as the browser does it, owned by the test.
    SampleView& mountOwn (int height = 225, int width = 700)
    {
        ownView = std::make_unique<SampleView>();
        ownView->setBounds (0, rightPanel().getHeight() - height, width, height);
        ActionComponent::setActionsAndInit (*ownView, &actions());
        rightPanel().addAndMakeVisible (*ownView);
        flushMessages();
        return *ownView;
    }

    // The host's transport, when a test sets one playing.
    struct Transport : juce::AudioPlayHead
    {
        double bpm = 120.0;
        bool playing = true;
        juce::int64 frame = 0;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setIsPlaying (playing);
            info.setPpqPosition ((double) frame / (60.0 / bpm * rate));
            info.setTimeInSamples (frame);
            return info;
        }
    } transport;

    // Renders blocks as the host's audio thread does, for this many seconds of audio.
    void render (double seconds)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int done = 0; done < (int) (seconds * rate); done += 512)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
            transport.frame += 512;
        }
    }

    // Renders in steps of this many seconds, running the message loop between
    // them, until the condition holds (false when it never does).
    bool renderUntil (const std::function<bool()>& condition, double step = 0.05)
    {
        return runMessageLoopUntil ([&]
                                    {
                                        render (step);
                                        return condition(); },
                                    generousWaitMs);
    }

    juce::MouseEvent eventOn (juce::Component& component, juce::Point<int> at, juce::ModifierKeys mods,
                              juce::Point<int> downAt, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods, juce::MouseInputSource::defaultPressure,
                 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, downAt.toFloat(), now, clicks, false };
    }
};

} // namespace vexa::test
