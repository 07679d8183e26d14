// Feeds damaged state chunks to the built VST3 bundle the way a host restoring
// a damaged project would: through the framework's VST3 hosting code, which
// hands the chunk to the plug-in's IComponent::setState (and the controller's
// setComponentState). Each case runs in a child process of its own, so a crash
// or a hang is seen as such and never stops the other cases.

#include "Vst3DamagedChunkCheck.h"

#include "CaseChildren.h"
#include "DamagedStateCases.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

namespace vexa::hostcheck
{

namespace
{
    // The framework's VST3 wrapper ends every chunk with its private data:
    // 8 zero bytes, the private data, its 8-byte length and this marker.
    constexpr const char* privateDataMarker = "JUCEPrivateData";
    // The 15 letters of the marker without a terminating zero, because the marker is compared and
    // written as raw bytes, not as a C string.
    constexpr std::size_t markerSize = 15;
    constexpr std::size_t fieldSize = 8;
    // 15 + 2 * 8 = 31 bytes, the smallest chunk that can hold the zero field, an empty private
    // part, the length and the marker.
    constexpr std::size_t framingSize = markerSize + 2 * fieldSize;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int parallelChildren = 4;
    // A case needs a few seconds of processor time; beside the whole suite a
    // starved one can take many times that in wall time. A true hang still ends here.
    constexpr auto childTimeout = std::chrono::seconds (120);

    // Reads the 8 bytes just before the marker. The chunk must hold at least 23 bytes (marker plus
    // field), or the offset wraps below zero, so callers check the size first. In a 100-byte chunk
    // the field is bytes 77 to 84 and the marker bytes 85 to 99.
    std::uint64_t lengthFieldOf (const Bytes& chunk)
    {
        std::uint64_t length = 0;
        // The field can sit at any offset, so it is copied out instead of being read through a
        // 64-bit pointer. It is stored little-endian, hence the swap on big-endian machines.
        std::memcpy (&length, chunk.data() + chunk.size() - markerSize - fieldSize, fieldSize);
        return juce::ByteOrder::swapIfBigEndian (length);
    }

    // The counterpart of lengthFieldOf, with the same need for 23 bytes. It takes the chunk by
    // value and changes that copy, so the caller's chunk can be reused for the next length. The
    // size and all other bytes stay as they were.
    Bytes withLengthField (Bytes chunk, std::uint64_t length)
    {
        length = juce::ByteOrder::swapIfBigEndian (length);
        std::memcpy (chunk.data() + chunk.size() - markerSize - fieldSize, &length, fieldSize);
        return chunk;
    }

    bool endsWithMarker (const Bytes& chunk)
    {
        // The size test must come first: the subtraction is unsigned and would wrap for a chunk
        // shorter than the marker.
        return chunk.size() >= markerSize
            && std::memcmp (chunk.data() + chunk.size() - markerSize, privateDataMarker, markerSize) == 0;
    }

    //==============================================================================
    std::unique_ptr<juce::AudioPluginInstance> loadInstance (const juce::String& bundlePath)
    {
        // Scans the bundle and instantiates the first type found. On failure it has already
        // printed a FAIL line and returns null, so callers just stop.
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, juce::File (bundlePath).getFullPathName());

        if (found.isEmpty())
        {
            std::cout << "FAIL the bundle holds no plug-in: " << bundlePath << std::endl;
            return {};
        }

        juce::String error;
        auto instance = format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);

        if (instance == nullptr)
        {
            std::cout << "FAIL the plug-in does not instantiate: " << error << std::endl;
            return {};
        }

        // No inputs and two outputs, which matches the two-channel buffer that rendersFiniteAudio
        // passes in. Both calls must come before any block is processed.
        instance->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        instance->prepareToPlay (sampleRate, blockSize);
        return instance;
    }

    // The host keeps the component's chunk (what IComponent::getState wrote)
    // inside its own state; these read and replace just that part.
    Bytes componentChunkOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);

        // Gives null when the host state is not in the binary form that copyXmlToBinary writes.
        // That case falls through to the empty result below.
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        {
            if (auto* component = xml->getChildByName ("IComponent"))
            {
                juce::MemoryBlock chunk;

                // This is JUCE's own base64 form, which carries the byte count in front of the
                // text. It has to be paired with toBase64Encoding, as restoreComponentChunk does,
                // and not with a standard encoder.
                if (chunk.fromBase64Encoding (component->getAllSubText()))
                    return Bytes (static_cast<const std::uint8_t*> (chunk.getData()),
                                  static_cast<const std::uint8_t*> (chunk.getData()) + chunk.getSize());
            }
        }

        // Empty stands for a state with no readable component chunk. chunkProblem then reports it
        // as too short (0 bytes).
        return {};
    }

    // False means only that the host's own state could not be parsed. True says the chunk was
    // handed over, not that the plug-in accepted it, so callers must judge the instance by what it
    // does next.
    bool restoreComponentChunk (juce::AudioPluginInstance& instance, const Bytes& chunk)
    {
        // Starts from the instance's current state, so that whatever else the host keeps in it
        // goes back unchanged.
        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        if (xml == nullptr)
            return false;

        auto* component = xml->getChildByName ("IComponent");

        if (component == nullptr)
            component = xml->createNewChildElement ("IComponent");

        // The old text has to go first: added text would otherwise follow it, and the two
        // encodings would be read back as one string.
        component->deleteAllTextElements();
        component->addTextElement (juce::MemoryBlock (chunk.data(), chunk.size()).toBase64Encoding());

        juce::MemoryBlock damagedHostState;
        juce::AudioProcessor::copyXmlToBinary (*xml, damagedHostState);
        instance.setStateInformation (damagedHostState.getData(), (int) damagedHostState.getSize());
        return true;
    }

    // Twenty blocks with a note played: the instance must render finite audio.
    bool rendersFiniteAudio (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // Channel 1, note 60, at sample 10 of the first block. No note-off follows, so the note
        // stays held through all 20 * 512 = 10240 samples, about 0.21 s at 48 kHz.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 10);

        for (int block = 0; block < 20; ++block)
        {
            // The buffer still holds the previous block's output, which must not be passed in
            // again as input.
            buffer.clear();
            instance.processBlock (buffer, midi);
            // Without this the same note-on would be sent again with the next block, along with
            // any events the plug-in left in the buffer.
            midi.clear();

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        return false;
        }

        return true;
    }

    // Why a saved chunk is not one the wrapper's own reader accepts, or empty.
    std::string chunkProblem (const Bytes& chunk)
    {
        // The order of the tests matters: each one makes the arithmetic of the next valid. From
        // here on the chunk has at least 31 bytes, so the subtractions below cannot wrap.
        if (chunk.size() < framingSize)
            return "too short (" + std::to_string (chunk.size()) + " bytes)";

        if (! endsWithMarker (chunk))
            return "does not end with the private-data marker";

        const auto length = lengthFieldOf (chunk);

        // Compares against the room left instead of adding to the length, because the sum could
        // overflow: 2^64 - 1 plus 31 wraps to 30 and would seem to fit.
        if (length > chunk.size() - framingSize)
            return "private-data length " + std::to_string (length) + " does not fit in "
                 + std::to_string (chunk.size()) + " bytes";

        // With 100 bytes and a length of 40 the private data starts at 100 - 15 - 8 - 40 = 37 and
        // the zero field is bytes 29 to 36. The length test above guarantees that this start is at
        // least 8.
        const auto privateStart = chunk.size() - markerSize - fieldSize - length;

        for (std::size_t i = privateStart - fieldSize; i < privateStart; ++i)
            if (chunk[i] != 0)
                return "the field before the private data is not zero";

        // A length of zero is valid and has no tree to read. Data that cannot be parsed gives an
        // invalid tree, which has no type and so fails here too.
        if (length > 0 && ! juce::ValueTree::readFromData (chunk.data() + privateStart, (std::size_t) length).hasType (privateDataMarker))
            return "the private data is not the wrapper's tree";

        return {};
    }

    //==============================================================================
    int runOneCase (const juce::String& bundlePath, const juce::String& casePath)
    {
        // The child's whole job. It exits with 0 for a pass, 1 when a check on the plug-in fails
        // and 3 when the case could not be set up, that is, when the file or the plug-in did not
        // load.
        std::ifstream in (casePath.toStdString(), std::ios::binary);

        if (! in)
        {
            std::cout << "FAIL cannot read the case " << casePath << std::endl;
            return 3;
        }

        // An empty file is a real case and gives a chunk of 0 bytes, so it is not treated as a
        // read error.
        const Bytes damaged { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };

        auto instance = loadInstance (bundlePath);

        if (instance == nullptr)
            return 3;

        if (! restoreComponentChunk (*instance, damaged))
        {
            std::cout << "FAIL the host's own state could not be read" << std::endl;
            return 1;
        }

        // The line is flushed before rendering starts, so a crash in the steps below does not take
        // it away and the output shows that the restore itself returned.
        std::cout << "restored a damaged chunk of " << damaged.size() << " bytes" << std::endl;

        if (! rendersFiniteAudio (*instance))
        {
            std::cout << "FAIL renders non-finite audio after the damaged chunk" << std::endl;
            return 1;
        }

        // Saving comes after rendering, so the chunk comes from an instance that has already
        // worked with whatever it took from the damage.
        const auto saved = componentChunkOf (*instance);
        const auto problem = chunkProblem (saved);

        if (! problem.empty())
        {
            std::cout << "FAIL the chunk saved afterwards is damaged: " << problem << std::endl;
            return 1;
        }

        // Round trip: the instance gets back what it just saved and must then save the very same
        // bytes. This holds only for a plug-in whose state is written the same way each time.
        restoreComponentChunk (*instance, saved);

        if (componentChunkOf (*instance) != saved)
        {
            std::cout << "FAIL the chunk saved afterwards does not restore to itself" << std::endl;
            return 1;
        }

        if (! rendersFiniteAudio (*instance))
        {
            std::cout << "FAIL renders non-finite audio after restoring its own chunk" << std::endl;
            return 1;
        }

        instance->releaseResources();
        std::cout << "case passed: saved a valid chunk of " << saved.size() << " bytes" << std::endl;
        return 0;
    }

    //==============================================================================
    // Lengths that are each wrong in their own way, for a chunk of `size` bytes.
    std::vector<DamagedState> damagedLengths (const Bytes& chunk)
    {
        // Needs a chunk of at least 31 bytes, which both ways into this function check beforehand.
        // With less, the values below would wrap.
        const auto size = (std::uint64_t) chunk.size();
        const auto original = lengthFieldOf (chunk);
        std::vector<DamagedState> cases;

        // For a 100-byte chunk the first four values are 69, 70, 77 and 100. With 69 the private
        // data starts at byte 8, just behind the zero field; with 70 that field would have to
        // start one byte before the chunk; with 77 the private data itself starts at byte 0. The
        // powers of two lie at the edges of signed and unsigned 32-bit and 64-bit integers.
        const std::pair<const char*, std::uint64_t> values[] = {
            { "the largest that fits", size - framingSize },
            { "one more than fits", size - framingSize + 1 },
            { "leaves no room for the field before it", size - markerSize - fieldSize },
            { "the chunk's size", size },
            { "one more than the chunk's size", size + 1 },
            { "2^31 - 1", 0x7fffffffull },
            { "2^31", 0x80000000ull },
            { "2^32 - 1", 0xffffffffull },
            { "2^32", 0x100000000ull },
            { "2^63", 0x8000000000000000ull },
            { "2^64 - 1", ~0ull },
        };

        for (const auto& [name, value] : values)
            cases.push_back ({ std::string ("private-data length: ") + name, withLengthField (chunk, value) });

        // Sets one byte and keeps the others: a length of 0x0120 becomes 0x01ff for byte 0 and
        // 0xff00000000000120 for byte 7. The constant must be 64 bits wide, since the shift goes
        // up to 56.
        for (int byte = 0; byte < (int) fieldSize; ++byte)
            cases.push_back ({ "private-data length: byte " + std::to_string (byte) + " set to 0xff",
                               withLengthField (chunk, original | (0xffull << (8 * byte))) });

        auto flips = DamagedStateCases::everyBitFlipped (chunk, chunk.size() - markerSize - fieldSize, fieldSize,
                                                         "private-data length");
        cases.insert (cases.end(), flips.begin(), flips.end());
        return cases;
    }

    std::vector<DamagedState> allDamagedChunks (const Bytes& chunk)
    {
        DamagedStateCases damage (20261217u);
        // The intact chunk goes through the same steps as a control: if it fails, the cause is not
        // the damage.
        std::vector<DamagedState> cases { { "the undamaged chunk", chunk } };

        const auto add = [&cases] (std::vector<DamagedState> more)
        {
            cases.insert (cases.end(), std::make_move_iterator (more.begin()), std::make_move_iterator (more.end()));
        };

        // The small sizes lie on and beside the sums of the framing: 8 for a field, 15 for the
        // marker, 23 for both and 31 for the whole. The largest is 1 MiB.
        add (damage.randomBytes ({ 0, 1, 2, 7, 8, 15, 16, 22, 23, 24, 30, 31, 32, 33, 47, 64, 100, 255,
                                   1000, 4096, 65536, 1 << 20 }, 1));
        // Random bytes will hardly ever end with the marker by chance. With it in place the chunk
        // passes the marker test, and its random length field gets read.
        add (damage.randomBytesEndingWith ({ 0, 1, 7, 8, 9, 15, 16, 17, 24, 64, 1000 },
                                           Bytes (privateDataMarker, privateDataMarker + markerSize)));
        add (DamagedStateCases::truncations (chunk, 160));
        add (damage.bitFlips (chunk, 300));
        add (damagedLengths (chunk));
        return cases;
    }

    std::string temporaryFolder()
    {
        const auto* tmp = std::getenv ("TMPDIR");
        // A variable that is set but empty counts as unset; otherwise the folder would land in the
        // file system's root.
        return tmp != nullptr && *tmp != 0 ? tmp : "/tmp";
    }

    // Runs every case in a child of this program; returns the outcomes in order.
    std::vector<ChildOutcome> runCasesInChildren (const juce::String& bundlePath, const std::vector<DamagedState>& cases)
    {
        // The process id keeps the files of runs going on at the same time apart.
        const auto folder = temporaryFolder() + "/vst3-damaged-chunks-" + std::to_string (::getpid());
        juce::File (folder).createDirectory();
        std::vector<ChildCommand> commands;

        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            const auto casePath = folder + "/case-" + std::to_string (i) + ".bin";
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, well before a child opens it.
            std::ofstream (casePath, std::ios::binary)
                .write (reinterpret_cast<const char*> (cases[i].bytes.data()), (std::streamsize) cases[i].bytes.size());
            // The arguments must match what runDamagedChunkMode expects for one case: with the
            // program itself they make four. The second member is a path of its own for each case.
            commands.push_back ({ { currentExecutable(), "--damaged-chunk-case", bundlePath.toStdString(), casePath },
                                  folder + "/home-" + std::to_string (i) });
        }

        return runChildren (commands, parallelChildren, childTimeout, folder + "/logs");
    }

    // Loads the plug-in in this process, not in a child, and is done with it before the cases
    // start. A failed load gives an empty chunk, which both callers turn away.
    Bytes realChunk (const juce::String& bundlePath)
    {
        auto instance = loadInstance (bundlePath);

        if (instance == nullptr)
            return {};

        auto chunk = componentChunkOf (*instance);
        instance->releaseResources();
        return chunk;
    }

    int runAllCases (const juce::String& bundlePath)
    {
        const auto chunk = realChunk (bundlePath);
        // Doubles as the guard for damagedLengths, which relies on the 31 bytes that chunkProblem
        // has made sure of.
        const auto problem = chunkProblem (chunk);

        if (! problem.empty())
        {
            std::cout << "FAIL the plug-in's own chunk is not valid: " << problem << std::endl;
            return 1;
        }

        std::cout << "the plug-in saves a chunk of " << chunk.size() << " bytes (private-data length "
                  << lengthFieldOf (chunk) << ")" << std::endl;

        const auto cases = allDamagedChunks (chunk);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto outcomes = runCasesInChildren (bundlePath, cases);
        int crashed = 0, hung = 0, failed = 0;

        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            const auto& outcome = outcomes[i];

            if (outcome.passed())
                continue;

            // An outcome has one kind, so a failed case adds to just one counter. A child that
            // never started counts as failed, so it cannot pass unnoticed.
            crashed += outcome.kind == ChildOutcome::Kind::crashed ? 1 : 0;
            hung += outcome.kind == ChildOutcome::Kind::hung ? 1 : 0;
            failed += outcome.kind == ChildOutcome::Kind::exited || outcome.kind == ChildOutcome::Kind::notStarted ? 1 : 0;
            std::cout << "FAIL " << cases[i].name << " (" << cases[i].bytes.size() << " bytes): " << outcome.describe()
                      << "\n" << lastLines (outcome.log, 6);
        }

        std::cout << cases.size() << " damaged chunks, each in its own host process, in "
                  << juce::String ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0, 1) << " s: "
                  << crashed << " crashed, " << hung << " hung, " << failed << " failed a check" << std::endl;

        return crashed + hung + failed == 0 ? 0 : 1;
    }

    int runDamagedLengthCases (const juce::String& bundlePath)
    {
        const auto chunk = realChunk (bundlePath);

        // The marker alone is not enough: a chunk of 15 to 30 bytes could end with it and still be
        // too small for the subtractions in damagedLengths.
        if (! endsWithMarker (chunk) || chunk.size() < framingSize)
        {
            std::cout << "FAIL the plug-in's chunk has no private data to damage" << std::endl;
            return 1;
        }

        const auto cases = damagedLengths (chunk);
        const auto outcomes = runCasesInChildren (bundlePath, cases);
        int crashed = 0;

        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            // Only crashes count here. Cases that hang, fail a check or pass are not listed, and
            // the total below shows them just as the difference.
            if (outcomes[i].kind == ChildOutcome::Kind::crashed)
            {
                ++crashed;
                std::cout << "crashed as expected: " << cases[i].name << ": " << outcomes[i].describe() << std::endl;
            }
        }

        std::cout << crashed << " of " << cases.size() << " damaged lengths crash this bundle" << std::endl;
        return crashed > 0 ? 0 : 1;
    }
}

int runDamagedChunkMode (int argc, char** argv)
{
    // The first argument may be absent; the mode is then empty and matches nothing below.
    const juce::String mode (argc > 1 ? argv[1] : "");

    // The argument count is part of the match, so a known mode with too few or too many arguments
    // also ends at -1. Paths are taken as UTF-8, which a plain char pointer given to a
    // juce::String would not allow for.
    if (mode == "--damaged-chunks" && argc == 3)
        return runAllCases (juce::CharPointer_UTF8 (argv[2]));

    if (mode == "--damaged-length-crashes" && argc == 3)
        return runDamagedLengthCases (juce::CharPointer_UTF8 (argv[2]));

    if (mode == "--damaged-chunk-case" && argc == 4)
        return runOneCase (juce::CharPointer_UTF8 (argv[2]), juce::CharPointer_UTF8 (argv[3]));

    return -1;
}

} // namespace vexa::hostcheck
