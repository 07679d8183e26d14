/*
 * Reads the device identity on one thread while the test thread opens 64 files, then checks that
 * each file can still be read and that the process has the same descriptors open as before. The
 * identity must also equal the framework's own.
 */
#include "platform/DeviceIdentity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vexa
{

namespace
{
    std::set<std::string> openDescriptors()
    {
        // The directory iterator's own descriptor is listed too. It takes the lowest free number,
        // so two calls agree if nothing else changed.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/fd"))
            names.insert (entry.path().filename().string());
        return names;
    }
}

TEST (DeviceIdentity, IsTheFrameworksDeviceIdAndLeavesEveryOtherThreadsFilesOpen)
{
    // Files other threads keep open while the identity is read on another.
    std::vector<juce::File> files;
    std::vector<std::unique_ptr<juce::FileInputStream>> held;
    for (int i = 0; i < 64; ++i)
    {
        files.push_back (juce::File::createTempFile ("held"));
        ASSERT_TRUE (files.back().replaceWithText ("x"));
    }

    const auto before = openDescriptors();
    juce::String identity;
    std::thread reader ([&identity]
                        { identity = getDeviceIdentity(); });
    for (const auto& file : files)
        held.push_back (std::make_unique<juce::FileInputStream> (file));
    reader.join();

    for (auto& stream : held)
    {
        ASSERT_TRUE (stream->openedOk());
        char byte = 0;
        // A stream opened without error may have lost its descriptor since, and only a read
        // reveals that.
        EXPECT_EQ (stream->read (&byte, 1), 1) << "a file opened meanwhile was closed under its reader";
    }
    held.clear();
    EXPECT_EQ (openDescriptors(), before);

    EXPECT_FALSE (identity.isEmpty());
    EXPECT_EQ (identity, juce::SystemStats::getUniqueDeviceID());

    for (const auto& file : files)
        file.deleteFile();
}

} // namespace vexa
