/*
 * These tests cover the chunk a host stores for the plugin: what goes into it, what a restore
 * takes from it, and which thread does which part. Saving writes the model's tree with the
 * parameters as its last child. Restoring sets the parameters at once, while the model takes its
 * tree on the message thread, so a test that restores from another thread has to run messages
 * before it reads the model. The helpers turn trees into chunks and compare them, and most tests
 * restore into a second processor to show that values came from the chunk.
 */
#include "controller/AppActions.h"
#include "controller/PluginStateStore.h"
#include "controller/RecordingFakes.h"
#include "database/LocalDataService.h"
#include "engine/HostParameters.h"
#include "state/AudioLibraryItem.h"
#include "state/HostState.h"
#include "state/LibraryState.h"
#include "state/SelectedSampleState.h"
#include "state/SharedUserAccountState.h"
#include "state/UserAccountState.h"
#include "state/VexaModel.h"
#include "support/DatabaseTestHelpers.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace vexa
{

using namespace test;

namespace
{
// Child types a saved chunk must contain beside its parameter node. They are looked up by name, so
// their order here does not matter.
const juce::StringArray waveNodes { "LAYOUT", "SAMPLER", "SEARCH_FILTER", "TIMESTRETCHER", "DRAG_OPTION",
                                     "SELECTED_SAMPLE", "HOST", "MIDI", "LOCATION_FILTER", "USER_ACCOUNT",
                                     "AUDIOFILTERS", "LIBRARY_TREE" };

// Reads the value in the parameter's own units, not in 0 to 1. The id must exist, as the returned
// pointer is dereferenced unchecked.
float parameterValue (TonalithPluginProcessor& processor, const juce::String& id)
{
    return processor.getParameterState().getRawParameterValue (id)->load();
}

// The host-facing setter expects a normalised value, so a plain one such as -3.5 is first
// converted with the parameter's own range.
void setParameter (TonalithPluginProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::MemoryBlock save (TonalithPluginProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}

// It searches the raw bytes, so it finds text in any property name or value, whichever node holds
// it, without parsing the tree. The terminating zero is not part of the search.
bool chunkContains (const juce::MemoryBlock& chunk, const char* text)
{
    const auto needle = juce::MemoryBlock (text, std::strlen (text));
    const auto* begin = static_cast<const char*> (chunk.getData());
    return std::search (begin, begin + chunk.getSize(), static_cast<const char*> (needle.getData()),
                        static_cast<const char*> (needle.getData()) + needle.getSize())
           != begin + chunk.getSize();
}

// Writes the same binary form that readFromData reads, so a test can edit a saved tree and hand it
// back as a chunk.
juce::MemoryBlock chunkOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return stream.getMemoryBlock();
}

// Same types, properties (in any order) and children (in order).
bool sameContent (const juce::ValueTree& a, const juce::ValueTree& b)
{
    // With equal property counts, and names unique within a node, it is enough to look up each
    // property of a in b; an extra one in b would have changed the count.
    if (a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties() || a.getNumChildren() != b.getNumChildren())
        return false;

    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        // Asking for the property first tells a missing one from one whose value is void.
        const auto name = a.getPropertyName (i);
        if (! b.hasProperty (name) || a.getProperty (name) != b.getProperty (name))
            return false;
    }

    for (int i = 0; i < a.getNumChildren(); ++i)
        if (! sameContent (a.getChild (i), b.getChild (i)))
            return false;

    return true;
}

// The order of the members matters: the processor is made first, and the references to its
// controller and model are taken from it afterwards. Each test starts from a fresh state.
struct PluginState : ::testing::Test
{
    std::unique_ptr<TonalithPluginProcessor> processor = makeProcessor();
    AppActions& actions = controllerOf (*processor);
    VexaModel& model = actions.getModel();

    void SetUp() override { model.createFreshState(); }
};
} // namespace

TEST_F (PluginState, ARoundTripKeepsEveryNodeAndExactlyOneParameterNodeLast)
{
    setParameter (*processor, HostParameters::gain, 2.0f);
    setParameter (*processor, HostParameters::transpose, -3.5f);
    model.getHostState()->launchQuantise = 8.0f;
    model.getSelectedSampleState()->startPoint = 0.25f;

    // A parameter node left in the live tree is not carried twice.
    model.getStateTree().appendChild (juce::ValueTree (PluginStateStore::parametersType), nullptr);

    const auto chunk = save (*processor);
    const auto saved = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    ASSERT_TRUE (saved.hasType ("WAVE"));
    EXPECT_EQ ((int) saved.getProperty ("version"), VexaModel::currentVersion);

    int parameterNodes = 0;
    for (const auto& child : saved)
        parameterNodes += child.hasType ("PARAMETERS") ? 1 : 0;
    EXPECT_EQ (parameterNodes, 1);
    EXPECT_TRUE (saved.getChild (saved.getNumChildren() - 1).hasType ("PARAMETERS"));

    for (const auto& node : waveNodes)
        EXPECT_TRUE (saved.getChildWithName (node).isValid()) << node;

    // The restore runs on the message thread here, so the model can be read right after it without
    // running the message loop.
    auto other = makeProcessor();
    other->setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_NEAR (parameterValue (*other, HostParameters::gain), 2.0f, 0.001f);
    EXPECT_NEAR (parameterValue (*other, HostParameters::transpose), -3.5f, 0.001f);

    auto& otherModel = controllerOf (*other).getModel();
    EXPECT_EQ (otherModel.getHostState()->launchQuantise.get(), 8.0f);
    EXPECT_EQ (otherModel.getSelectedSampleState()->startPoint.get(), 0.25f);

    // Saving the restored instance gives the same chunk back.
    const auto again = save (*other);
    // The contents are compared rather than the bytes, so properties stored in another order do
    // not count as a difference.
    EXPECT_TRUE (sameContent (juce::ValueTree::readFromData (again.getData(), again.getSize()), saved));
}

TEST_F (PluginState, NoPasswordIsSavedRestoredOrLogged)
{
    LogCapture log;
    // A ValueTree is a handle to shared data, so these two properties land in the live state that
    // is about to be saved.
    auto account = model.getUserAccountState()->getState();
    account.setProperty ("username", "secret.user@example.com", nullptr);
    account.setProperty ("password", "hunter2-live", nullptr);

    const auto chunk = save (*processor);
    // The live password and the one placed in the old chunk both begin with this text, so one
    // search string serves for either. The property name must be absent as well.
    EXPECT_FALSE (chunkContains (chunk, "hunter2"));
    EXPECT_FALSE (chunkContains (chunk, "password"));

    // A chunk an older version wrote, with the password in it.
    auto old = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    // getChildWithName returns a handle to the node inside the tree, so the password becomes part
    // of the chunk written next.
    old.getChildWithName ("USER_ACCOUNT").setProperty ("password", "hunter2-old", nullptr);
    const auto oldChunk = chunkOf (old);

    auto other = makeProcessor();
    other->setStateInformation (oldChunk.getData(), (int) oldChunk.getSize());
    auto& otherModel = controllerOf (*other).getModel();
    EXPECT_FALSE (otherModel.getUserAccountState()->getState().hasProperty ("password"));
    EXPECT_FALSE (chunkContains (save (*other), "hunter2"));

    const auto text = log.text();
    EXPECT_TRUE (text.contains ("AppActions:: V. Type : USER_ACCOUNT"));
    // The property's name may be logged, but nothing may follow the arrow except the line ending,
    // which can take either form.
    EXPECT_TRUE (text.contains ("AppActions:: Prop password -> \n") || text.contains ("AppActions:: Prop password -> \r\n"));
    EXPECT_FALSE (text.contains ("hunter2"));
    EXPECT_FALSE (text.contains ("secret.user"));
}

TEST_F (PluginState, ARememberedUserNameComesBackToAFreshInstanceFromTheChunkWithoutItsPassword)
{
    juce::SharedResourcePointer<SharedUserAccountState> account;
    // The account is shared by all instances in the process, so its flag is noted here and put
    // back at the end.
    const auto rememberedBefore = account->getRememberMe();
    const juce::String name ("ann.remembered@example.com");

    for (const bool remembered : { true, false })
    {
        SCOPED_TRACE (remembered ? "remembered" : "not remembered");
        // As the login page leaves the account, saved by an instance of its own.
        auto saver = makeProcessor();
        controllerOf (*saver).getModel().createFreshState();
        account->setUsername (name);
        account->setPassword ("hunter2-pass");
        account->setRememberMeFlag (remembered);
        const auto chunk = save (*saver);
        // The name is in the chunk exactly when it is to be remembered; the password is left out
        // in both rounds.
        EXPECT_EQ (chunkContains (chunk, name.toRawUTF8()), remembered);
        EXPECT_FALSE (chunkContains (chunk, "hunter2"));
        EXPECT_FALSE (chunkContains (chunk, "password"));

        // A new session knows no one until the host hands the chunk back.
        account->setUsername ({});
        account->setPassword ({});
        auto fresh = makeProcessor();
        fresh->setStateInformation (chunk.getData(), (int) chunk.getSize());
        flushMessages();
        if (remembered)
        {
            // The name may reach the shared account some messages after the restore, so it is
            // waited for.
            EXPECT_TRUE (runMessageLoopUntil ([&]
                                              { return account->getUsername() == name; }));
        }
        else
        {
            EXPECT_EQ (account->getUsername(), "");
        }
        EXPECT_EQ (account->getPassword(), "");
        EXPECT_FALSE (controllerOf (*fresh).getModel().getUserAccountState()->getState().hasProperty ("password"));
        EXPECT_FALSE (chunkContains (save (*fresh), "hunter2"));
    }

    account->setUsername ({});
    account->setRememberMeFlag (rememberedBefore);
}

TEST_F (PluginState, DamagedChunksLeaveAWorkingInstanceAndTheParametersAsTheyWere)
{
    setParameter (*processor, HostParameters::gain, 2.0f);
    const auto good = save (*processor);

    std::vector<std::pair<std::string, juce::MemoryBlock>> cases;
    // The fixed seed gives the same random chunks in every run, so a failing case can be repeated
    // by its name.
    juce::Random random (1234);

    for (int i = 0; i < 20; ++i)
    {
        juce::MemoryBlock bytes ((size_t) random.nextInt ({ 1, 4000 }));
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        cases.emplace_back ("random " + std::to_string (i), bytes);
    }

    // Lengths are 1, 38, 75 and so on, and stay below the full size, so each case really lacks its
    // end.
    for (size_t cut = 1; cut < good.getSize(); cut += 37)
        cases.emplace_back ("cut at " + std::to_string (cut), juce::MemoryBlock (good.getData(), cut));

    // Counts that promise more than the chunk holds.
    const juce::uint8 manyProperties[] = { 'W', 'A', 'V', 'E', 0, 0x04, 0xff, 0xff, 0xff, 0x7f };
    const juce::uint8 manyChildren[] = { 'W', 'A', 'V', 'E', 0, 0x00, 0x04, 0xff, 0xff, 0xff, 0x7f };
    const juce::uint8 hugeBinary[] = { 'W', 'A', 'V', 'E', 0, 0x01, 1, 'x', 0, 0x04, 0xff, 0xff, 0xff, 0x7f, 8 };
    const juce::uint8 hugeArray[] = { 'W', 'A', 'V', 'E', 0, 0x01, 1, 'x', 0, 0x01, 9, 7, 0x04, 0xff, 0xff, 0xff, 0x7f };
    // The length comes from sizeof, so zeros inside an array do not end the chunk early.
    cases.emplace_back ("many properties", juce::MemoryBlock (manyProperties, sizeof (manyProperties)));
    cases.emplace_back ("many children", juce::MemoryBlock (manyChildren, sizeof (manyChildren)));
    cases.emplace_back ("huge binary", juce::MemoryBlock (hugeBinary, sizeof (hugeBinary)));
    cases.emplace_back ("huge array", juce::MemoryBlock (hugeArray, sizeof (hugeArray)));

    // A chain of a hundred thousand nested nodes.
    juce::MemoryOutputStream deep;
    // Each round writes a type, no properties and one child, and the next round is that child. The
    // last node promises a child that never follows. A reader that calls itself once per level
    // would need a hundred thousand nested calls.
    for (int i = 0; i < 100000; ++i)
    {
        deep.writeString ("N");
        deep.writeCompressedInt (0);
        deep.writeCompressedInt (1);
    }
    cases.emplace_back ("deep", deep.getMemoryBlock());
    cases.emplace_back ("empty", juce::MemoryBlock());

    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        // Each case has its own capture, so each has to produce the message itself.
        LogCapture log;
        processor->setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_TRUE (log.contains ("AppActions:: Value tree from loadState is not valid"));
        EXPECT_NEAR (parameterValue (*processor, HostParameters::gain), 2.0f, 0.001f);
    }

    // Still a working instance: it saves and restores.
    processor->setStateInformation (good.getData(), (int) good.getSize());
    const auto again = save (*processor);
    EXPECT_TRUE (sameContent (juce::ValueTree::readFromData (again.getData(), again.getSize()),
                              juce::ValueTree::readFromData (good.getData(), good.getSize())));
}

TEST_F (PluginState, ANewerVersionOrAChunkWithoutParametersIsTakenAsFarAsItGoes)
{
    setParameter (*processor, HostParameters::gain, 2.0f);
    // Both temporary chunks live until the end of the full expression, so the pointer stays valid
    // while the tree is read. Nothing changes between the two saves, so the size fits the data.
    auto tree = juce::ValueTree::readFromData (save (*processor).getData(), save (*processor).getSize());

    auto newer = tree.createCopy();
    newer.setProperty ("version", 9, nullptr);
    newer.appendChild (juce::ValueTree ("FUTURE_NODE").setProperty ("x", 1, nullptr), nullptr);
    // The gain is moved away from the saved value, so the 2.0 expected below can only come from
    // the chunk.
    setParameter (*processor, HostParameters::gain, 0.5f);
    const auto newerChunk = chunkOf (newer);
    processor->setStateInformation (newerChunk.getData(), (int) newerChunk.getSize());
    EXPECT_NEAR (parameterValue (*processor, HostParameters::gain), 2.0f, 0.001f);
    // The chunk's version number is kept as it came and not set back to the current one.
    EXPECT_EQ ((int) model.getStateTree().getProperty ("version"), 9);

    const auto resaved = juce::ValueTree::readFromData (save (*processor).getData(), save (*processor).getSize());
    EXPECT_TRUE (resaved.getChildWithName ("FUTURE_NODE").isValid());
    // FUTURE_NODE was appended behind the parameters, yet after a new save the parameter node is
    // last again.
    EXPECT_TRUE (resaved.getChild (resaved.getNumChildren() - 1).hasType ("PARAMETERS"));

    auto withoutParameters = tree.createCopy();
    withoutParameters.removeChild (withoutParameters.getChildWithName ("PARAMETERS"), nullptr);
    withoutParameters.getChildWithName ("HOST").setProperty ("launchQuantise", 2.0f, nullptr);
    // With no parameter node in the chunk the gain stays at this 0.5, while the model still takes
    // the launchQuantise of 2.0 from it.
    setParameter (*processor, HostParameters::gain, 0.5f);
    const auto bare = chunkOf (withoutParameters);
    processor->setStateInformation (bare.getData(), (int) bare.getSize());
    EXPECT_NEAR (parameterValue (*processor, HostParameters::gain), 0.5f, 0.001f);
    EXPECT_EQ (model.getHostState()->launchQuantise.get(), 2.0f);
}

TEST_F (PluginState, HostThreadsSaveAndRestoreWithoutWaitingForTheMessageThread)
{
    setParameter (*processor, HostParameters::gain, 2.0f);
    model.getHostState()->launchQuantise = 8.0f;
    const auto chunk = save (*processor);

    auto other = makeProcessor();
    auto& otherModel = controllerOf (*other).getModel();
    // The fresh state gives launchQuantise its default, so the later change to 8 shows when the
    // tree arrives.
    otherModel.createFreshState();

    // The message thread is busy here, waiting for the host's thread: a
    // save or restore that needed it would never finish.
    juce::MemoryBlock savedRightAfter;
    auto done = std::async (std::launch::async, [&]
    {
        other->setStateInformation (chunk.getData(), (int) chunk.getSize());
        other->getStateInformation (savedRightAfter);
    });
    // Waiting on the future blocks the message thread and sends no messages, so the task can
    // finish only if neither call depends on them.
    ASSERT_EQ (done.wait_for (std::chrono::milliseconds (generousWaitMs)), std::future_status::ready);

    // The parameters are in; a save before the model took the tree returns it.
    EXPECT_NEAR (parameterValue (*other, HostParameters::gain), 2.0f, 0.001f);
    // The model has not taken the tree yet, so the save hands back the very bytes that were
    // restored, not the model's older state.
    EXPECT_EQ (savedRightAfter, chunk);

    // The model takes the tree on the message thread.
    EXPECT_EQ (otherModel.getHostState()->launchQuantise.get(), HostState::defaultLaunchQuantise);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return otherModel.getHostState()->launchQuantise.get() == 8.0f; }));

    // Later changes reach a host-thread save through the snapshot.
    otherModel.getHostState()->launchQuantise = 2.0f;
    // The snapshot is brought up to date on the message thread, so messages have to run between
    // the change and the save.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    juce::MemoryBlock later;
    // The immediate join keeps the message thread blocked during the save, so the value has to
    // come from the snapshot.
    std::thread ([&] { other->getStateInformation (later); }).join();
    const auto tree = juce::ValueTree::readFromData (later.getData(), later.getSize());
    EXPECT_EQ ((float) tree.getChildWithName ("HOST").getProperty ("launchQuantise"), 2.0f);
}

TEST_F (PluginState, ARestoredSampleIsOpenedOnlyWhenTheLibraryKnowsIt)
{
    TempFolder temp;
    juce::SharedResourcePointer<LibraryState> library;
    juce::SharedResourcePointer<LocalDataService> database;
    // Library and database are shared objects that can hold entries from elsewhere in the process,
    // so the library is emptied before and after the test and the database is closed at the end.
    library->clear();
    ASSERT_TRUE (database->open (temp / "vexa.db3", true));

    const auto root = temp / "library";
    root.createDirectory();
    const auto known = root.getChildFile ("known.wav");
    const auto stranger = (temp / "elsewhere.wav");
    // The files only have to exist; these four bytes are not a playable sample.
    known.replaceWithText ("RIFF");
    stranger.replaceWithText ("RIFF");

    const auto [sourceId, rootFolderId] = database->sources().createSourceWithRoot (root, "library");
    auto source = library->addSource (sourceId, root, rootFolderId, "library", FileSourceInfo {}, false);
    ASSERT_TRUE (database->files().addLocalFile (known, *source, {}));
    const auto knownId = database->files().findFileByAbsolutePath (known.getFullPathName());
    ASSERT_GT (knownId, 0);

    struct Case
    {
        juce::File file;
        int chunkId;
        bool loaded;
    };

    // The path decides and not the id: the stranger is refused, while the known file is loaded
    // with the wrong id 77 as well as with its right one.
    for (const auto& c : { Case { stranger, 77, false }, Case { known, 77, true }, Case { known, knownId, true } })
    {
        SCOPED_TRACE (c.file.getFullPathName().toStdString());
        auto instance = makeProcessor();
        auto& record = controllerOf (*instance).getCurrentSampleRecord();

        auto tree = juce::ValueTree::readFromData (save (*processor).getData(), save (*processor).getSize());
        auto selected = tree.getChildWithName ("SELECTED_SAMPLE");
        selected.setProperty ("samplePath", c.file.getFullPathName(), nullptr);
        selected.setProperty ("sampleId", c.chunkId, nullptr);
        const auto chunk = chunkOf (tree);
        instance->setStateInformation (chunk.getData(), (int) chunk.getSize());

        EXPECT_EQ (record.getFile() == c.file, c.loaded);
        if (c.loaded)
        {
            // Even when the chunk says 77, the record carries the id under which the database
            // knows the file.
            EXPECT_EQ (record.getSampleId(), knownId);
        }
    }

    database->close();
    library->clear();
}

} // namespace vexa

namespace vexa
{
using namespace test;

// A host compares the chunk it gets back with the one it stored and restores
// whatever it got: what an instance saves after any chunk, damaged or not,
// restores to the same bytes, whichever way the host's thread and the message
// thread meet (the restore taken before the save, between save and restore,
// or after both).
TEST_F (PluginState, WhatIsSavedAfterAnyChunkRestoresToTheSameBytes)
{
    // One intact chunk is the source of all cases. Each case is restored, saved, restored from
    // that save and saved again, and the two saves must match byte for byte, a stricter comparison
    // than sameContent.
    const auto good = save (*processor);
    std::vector<std::pair<std::string, juce::MemoryBlock>> cases;

    // Every byte of the root and the first nodes, then a stride through the rest.
    for (size_t byte = 0; byte < good.getSize(); byte += byte < 120 ? 1 : 9)
    {
        juce::MemoryBlock flipped (good);
        // The bit moves along with the byte: byte 13 has bit 5 flipped, byte 16 has bit 0. The
        // step is 1 up to byte 120 and 9 from there on, so the bytes after it are 129, 138 and so
        // on.
        const auto bit = (int) (byte % 8);
        static_cast<juce::uint8*> (flipped.getData())[byte] ^= (juce::uint8) (1 << bit);
        cases.emplace_back ("bit " + std::to_string (bit) + " of byte " + std::to_string (byte), flipped);
    }

    for (size_t cut = 3; cut < good.getSize(); cut += 150)
        cases.emplace_back ("cut at " + std::to_string (cut), juce::MemoryBlock (good.getData(), cut));

    // The call runs off the message thread, which waits in join and so cannot handle messages
    // meanwhile. The join also keeps the captured references valid.
    const auto onHostThread = [] (auto&& call) { std::thread (call).join(); };
    const auto runMessages = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); };
    // Names the moment at which the message thread first gets to apply a restore: after the second
    // restore, between the first restore and the save, or between the save and the second restore.
    enum class Applied { afterBoth, beforeSave, beforeSecondRestore };
    int failures = 0;

    for (const auto applied : { Applied::afterBoth, Applied::beforeSave, Applied::beforeSecondRestore })
    {
        for (const auto& [name, bytes] : cases)
        {
            auto instance = makeProcessor();
            // Messages left from building the instance are handled first, so they cannot mix with
            // those of the restore.
            runMessages();
            juce::MemoryBlock saved, again;

            onHostThread ([&] { instance->setStateInformation (bytes.getData(), (int) bytes.getSize()); });
            if (applied == Applied::beforeSave)
                runMessages();

            onHostThread ([&] { instance->getStateInformation (saved); });
            if (applied == Applied::beforeSecondRestore)
                runMessages();

            onHostThread ([&] { instance->setStateInformation (saved.getData(), (int) saved.getSize()); });
            // Messages run here in every order, so the last save comes after the model had its
            // chance to take the tree.
            runMessages();
            onHostThread ([&] { instance->getStateInformation (again); });

            // The counter goes up only for a mismatch, and only the first five are printed with
            // both trees. Further ones are still counted and show in the final check.
            if (again != saved && ++failures <= 5)
                ADD_FAILURE() << "order " << (int) applied << ", " << name << ":\n"
                              << juce::ValueTree::readFromData (saved.getData(), saved.getSize()).toXmlString()
                              << "\nrestores to\n"
                              << juce::ValueTree::readFromData (again.getData(), again.getSize()).toXmlString();
        }
    }

    EXPECT_EQ (failures, 0);
}
} // namespace vexa
