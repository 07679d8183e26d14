/*
 * Checks what a host would learn about an LV2 bundle and turns the outcome into an exit code, with
 * a mode string choosing the check. One path reads the bundle's metadata through a lilv world; the
 * other runs the plug-in inside Lv2TestHost and compares the values it sends. Both collect
 * mismatches as text rather than stopping at the first, and an empty list means a pass. A third
 * mode turns that round: it runs both paths and fails if a listed check came back empty.
 */
#include "Lv2HostViewCheck.h"
#include "Lv2TestHost.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/presets/presets.h>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

using namespace vexa::hostcheck;

namespace
{
    using Problems = std::vector<std::string>;

    struct Stepped
    {
        const char* id;
        std::vector<std::string> labels; // at 0, 1, 2...
    };

    // The ids are the suffixes of the parameters' URIs and must match letter for letter. The
    // position of a text is the parameter value it belongs to, so MIDImode at 2 has to read
    // "Stop". A renamed or reordered step in the plug-in needs the same change here.
    const std::vector<Stepped> steppedParameters {
        { "FiltersEnbabled", { "Off", "On" } },
        { "Random", { "Off", "On" } },
        { "RandomBack", { "Off", "On" } },
        { "MIDImode", { "Loop", "Full", "Stop" } },
        { "PlaybackMode", { "Forward", "Reverse", "Ping-pong - forward-reverse", "Ping-pong - reverse-forward" } },
        { "StretchType", { "Normal", "Drums", "Smooth" } },
    };

    // Each aspect keeps its own list so that expectUnpatchedFaults can ask the checks one by one
    // whether they found something; allOf joins them for an ordinary run.
    struct Metadata
    {
        Problems labels, email, presets, version, defaults;
    };

    // Works in a world that the caller owns and frees. The nodes obtained here must be released
    // before this returns, since they belong to that world.
    void readMetadata (LilvWorld* world, const std::string& bundle, Metadata& found)
    {
        {
            const LilvNodeHolder bundleUri (lilv_new_file_uri (world, nullptr, (bundle + "/").c_str()));
            lilv_world_load_bundle (world, bundleUri.node);
        }

        const LilvPlugin* plugin = nullptr;
        const auto* all = lilv_world_get_all_plugins (world);

        // The last plug-in in the collection is kept, and the pointer stays null when the bundle
        // yields none.
        LILV_FOREACH (plugins, i, all)
            plugin = lilv_plugins_get (all, i);

        if (plugin == nullptr)
        {
            found.labels.push_back ("lilv finds no plug-in in " + bundle);
            return;
        }

        // The description (dsp.ttl) is read when a host first asks the plug-in
        // for any of it, as here for its ports.
        lilv_plugin_get_num_ports (plugin);
        const std::string pluginUri = lilv_node_as_uri (lilv_plugin_get_uri (plugin));
        const LilvNodeHolder scalePoint (lilv_new_uri (world, LV2_CORE__scalePoint));
        const LilvNodeHolder rdfValue (lilv_new_uri (world, "http://www.w3.org/1999/02/22-rdf-syntax-ns#value"));
        const LilvNodeHolder rdfsLabel (lilv_new_uri (world, "http://www.w3.org/2000/01/rdf-schema#label"));
        const LilvNodeHolder lv2Default (lilv_new_uri (world, LV2_CORE__default));

        // Looks through the scale points of a parameter for those at the given value and returns
        // how many there are. The label is that of the last match, and stays as passed in when
        // nothing matches. Returning the count lets the caller tell a missing point (0) from a
        // duplicated one (2 or more).
        const auto labelAt = [&] (const LilvNode* parameter, float value, std::string& label)
        {
            auto* points = lilv_world_find_nodes (world, parameter, scalePoint.node, nullptr);
            int matches = 0;

            LILV_FOREACH (nodes, i, points)
            {
                const auto* point = lilv_nodes_get (points, i);
                auto* pointValue = lilv_world_get (world, point, rdfValue.node, nullptr);
                auto* pointLabel = lilv_world_get (world, point, rdfsLabel.node, nullptr);

                // A point lacking a value or a label does not count as a match. Exact float
                // comparison works because the values sought are small whole numbers, which a
                // float holds exactly.
                if (pointValue != nullptr && pointLabel != nullptr && lilv_node_as_float (pointValue) == value)
                {
                    label = lilv_node_as_string (pointLabel);
                    ++matches;
                }

                // lilv_world_get hands over a new node, so both are freed on each pass;
                // lilv_node_free accepts null.
                lilv_node_free (pointValue);
                lilv_node_free (pointLabel);
            }

            lilv_nodes_free (points);
            return matches;
        };

        for (const auto& stepped : steppedParameters)
        {
            const LilvNodeHolder parameter (lilv_new_uri (world, (pluginUri + ":" + stepped.id).c_str()));

            for (std::size_t i = 0; i < stepped.labels.size(); ++i)
            {
                std::string label;
                // The list index is the value looked up: for StretchType, i = 1 must find one
                // point, labelled "Drums". Two points at 1 are a problem even if both carry the
                // right text.
                const auto matches = labelAt (parameter.node, (float) i, label);

                if (matches != 1 || label != stepped.labels[i])
                    found.labels.push_back (std::string (stepped.id) + " at " + std::to_string (i) + " reads \"" + label
                                            + "\" (" + std::to_string (matches) + " points), not \"" + stepped.labels[i]
                                            + "\"");
                else
                    std::cout << stepped.id << " at " << i << ": " << label << std::endl;
            }
        }

        {
            const LilvNodeHolder parameter (lilv_new_uri (world, (pluginUri + ":Gain").c_str()));
            // A null result means the description states no default, which is reported as
            // "missing" rather than compared.
            auto* value = lilv_world_get (world, parameter.node, lv2Default.node, nullptr);

            if (value == nullptr || lilv_node_as_float (value) != 1.0f)
                found.defaults.push_back ("Gain's default is " + std::string (value != nullptr ? lilv_node_as_string (value) : "missing")
                                          + ", not 1.0");
            lilv_node_free (value);
        }

        {
            auto* email = lilv_plugin_get_author_email (plugin);
            const std::string text = email != nullptr ? lilv_node_as_string (email) : "";
            std::cout << "author e-mail: " << text << std::endl;

            // Searching backwards from position 0 can match only at the very start, so this tests
            // for the prefix. The text must also contain an @; a missing address gives an empty
            // text and fails the first test.
            if (text.rfind ("mailto:", 0) != 0 || text.find ('@') == std::string::npos)
                found.email.push_back ("the maker's e-mail reads \"" + text + "\", not a mail address");
            lilv_node_free (email);
        }

        {
            const LilvNodeHolder presetClass (lilv_new_uri (world, LV2_PRESETS__Preset));
            auto* presets = lilv_plugin_get_related (plugin, presetClass.node);

            LILV_FOREACH (nodes, i, presets)
            {
                const auto* preset = lilv_nodes_get (presets, i);
                // A preset's name may stand in a file of its own that the bundle's manifest merely
                // refers to. Loading the resource brings that data into the world; without it the
                // label lookup below could come back empty for a preset that has a name.
                lilv_world_load_resource (world, preset);
                auto* label = lilv_world_get (world, preset, rdfsLabel.node, nullptr);

                if (label == nullptr || std::string (lilv_node_as_string (label)).empty())
                    found.presets.push_back (std::string ("a preset without a name: ") + lilv_node_as_uri (preset));
                lilv_node_free (label);
            }

            lilv_nodes_free (presets);
        }

        {
            const LilvNodeHolder minorKey (lilv_new_uri (world, LV2_CORE__minorVersion));
            const LilvNodeHolder microKey (lilv_new_uri (world, LV2_CORE__microVersion));
            auto* minor = lilv_world_get (world, lilv_plugin_get_uri (plugin), minorKey.node, nullptr);
            auto* micro = lilv_world_get (world, lilv_plugin_get_uri (plugin), microKey.node, nullptr);
            // An absent number counts as 0. A missing minor version therefore fails the test
            // below, while a missing micro version passes as even: 2.4 is accepted, 0.2 and 2.3
            // are not.
            const auto minorNumber = minor != nullptr ? lilv_node_as_int (minor) : 0;
            const auto microNumber = micro != nullptr ? lilv_node_as_int (micro) : 0;
            std::cout << "version: " << minorNumber << "." << microNumber << std::endl;

            // LV2 reads a minor version of zero, or an odd number, as a development build.
            if (minorNumber <= 0 || minorNumber % 2 != 0 || microNumber % 2 != 0)
                found.version.push_back ("the version reads " + std::to_string (minorNumber) + "."
                                         + std::to_string (microNumber) + ", a development build");
            lilv_node_free (minor);
            lilv_node_free (micro);
        }
    }

    // Owns the world for the length of one read. The result holds plain strings, so it stays
    // usable after the world is gone.
    Metadata readMetadata (const std::string& bundle)
    {
        Metadata found;
        auto* world = lilv_world_new();
        readMetadata (world, bundle, found);
        lilv_world_free (world); // after every node of it is freed
        return found;
    }

    std::string parameterUri (Lv2TestHost& host, const std::string& id)
    {
        // The parameters' URIs are the plug-in's with the id after a colon.
        return host.pluginUri() + ":" + id;
    }

    using Expected = std::vector<std::pair<std::string, float>>;

    // Adds what differs from `expected` in the values the host's instance sent.
    void compareValues (Lv2TestHost& host, const std::map<std::string, float>& values, const Expected& expected,
                        const std::string& when, Problems& problems)
    {
        // The map is keyed by URI, so this counts distinct parameters, not messages. Adding a
        // parameter to the plug-in or removing one means changing the 12 here; the expected list
        // may name just some of them.
        if (values.size() != 12)
            problems.push_back (when + ": " + std::to_string (values.size()) + " values reported, not 12");

        for (const auto& [id, value] : expected)
        {
            // The tolerance in the comparison below absorbs float rounding: 140.00005 would pass
            // for 140, 140.001 would not.
            const auto found = values.find (parameterUri (host, id));

            if (found == values.end())
                problems.push_back (when + ": no value of " + id);
            else if (std::abs (found->second - value) > 1.0e-4f)
                problems.push_back (when + ": " + id + " reads " + std::to_string (found->second) + ", not "
                                    + std::to_string (value));
            else
                std::cout << when << ": " << id << " = " << found->second << std::endl;
        }

    }

    // Compares a fresh instance with the defaults, changes three parameters, saves, and expects
    // the same values from a second instance after a restore. Mismatches accumulate, but a step
    // that makes the rest pointless returns its own message alone.
    Problems checkValues (const std::string& bundle)
    {
        Problems problems;
        std::optional<Lv2TestHost::Property> saved;

        {
            // This host is destroyed at the end of the block, before the second one is created, so
            // just the saved property carries over.
            Lv2TestHost fresh (bundle);

            if (! fresh.error().empty())
                return { fresh.error() };

            // Sent of its own accord once, then whenever asked.
            const Expected defaults { { "Gain", 1.0f }, { "LowPassCutoff", 140.0f }, { "MIDImode", 0.0f }, { "Transpose", 0.0f } };
            // The order matters: the unasked values are read in the instance's first block, before
            // a request could have prompted them.
            compareValues (fresh, fresh.valuesSentUnasked(), defaults, "a fresh instance", problems);
            compareValues (fresh, fresh.currentValues(), defaults, "a fresh instance asked", problems);

            // These differ from the defaults, so a restore that does nothing shows up as Gain 1.0
            // instead of 2.0. LowPassCutoff is left alone and must come back as 140.
            fresh.setParameter (parameterUri (fresh, "Gain"), 2.0f);
            fresh.setParameter (parameterUri (fresh, "Transpose"), 3.5f);
            fresh.setParameter (parameterUri (fresh, "MIDImode"), 2.0f);
            saved = fresh.saveState();
        }

        if (! saved.has_value())
            return { "the state could not be saved" };

        Lv2TestHost restored (bundle);

        if (! restored.error().empty())
            return { restored.error() };

        // The saved property serves twice: its key and type identify the entry, and its bytes are
        // the value given back.
        if (restored.restoreState (*saved, saved->value) != LV2_STATE_SUCCESS)
            return { "the saved state was refused" };

        const Expected restoredValues { { "Gain", 2.0f }, { "Transpose", 3.5f }, { "MIDImode", 2.0f }, { "LowPassCutoff", 140.0f } };
        compareValues (restored, restored.valuesSentUnasked(), restoredValues, "after a restore", problems);
        compareValues (restored, restored.currentValues(), restoredValues, "after a restore, asked", problems);
        return problems;
    }

    // Prints each problem on a FAIL line and returns the process-style result: 0 for an empty
    // list, 1 otherwise.
    int report (const Problems& problems, const char* passed)
    {
        for (const auto& problem : problems)
            std::cout << "FAIL " << problem << std::endl;

        if (problems.empty())
            std::cout << passed << std::endl;

        return problems.empty() ? 0 : 1;
    }

    Problems allOf (const Metadata& metadata)
    {
        Problems all;

        for (const auto* part : { &metadata.labels, &metadata.email, &metadata.presets, &metadata.version, &metadata.defaults })
            all.insert (all.end(), part->begin(), part->end());

        return all;
    }

    // The framework's wrapper as installed: every check above must see its fault.
    int expectUnpatchedFaults (const std::string& bundle)
    {
        const auto metadata = readMetadata (bundle);
        const auto values = checkValues (bundle);
        Problems missed;

        // The pointers refer to the two locals above, so the table must not outlive this function.
        // The values check gives a single list and stands as one row.
        const std::pair<const char*, const Problems*> checks[] = {
            { "the labels of stepped parameters", &metadata.labels }, { "the maker's e-mail", &metadata.email },
            { "the unnamed preset", &metadata.presets },              { "the version", &metadata.version },
            { "the values asked for", &values },
        };

        for (const auto& [name, problems] : checks)
        {
            // An empty list is the failure here. The other branch may use front() because the list
            // is known to hold something.
            if (problems->empty())
                missed.push_back ("the check of " + std::string (name) + " passes the unpatched wrapper");
            else
                std::cout << "the unpatched wrapper fails the check of " << name << ": " << problems->front() << std::endl;
        }

        return report (missed, "each check finds the unpatched wrapper's fault");
    }
}

std::optional<int> vexa::hostcheck::runLv2HostViewCheck (const std::string& mode, const std::string& bundle)
{
    if (mode == "--metadata")
        return report (allOf (readMetadata (bundle)), "an LV2 host reads the right metadata");

    if (mode == "--values")
        return report (checkValues (bundle), "an LV2 host asking for the values gets the current ones");

    if (mode == "--unpatched-faults")
        return expectUnpatchedFaults (bundle);

    return std::nullopt;
}
