#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Benchmarks run with HOME and TMPDIR in a private folder, like the tests,
// and their instances check on a port of their own, so another process of
// the product on the machine never makes them wait.
int main (int argc, char** argv)
{
    std::string root = std::filesystem::temp_directory_path().string() + "/vexa-bench-XXXXXX";
    if (mkdtemp (root.data()) == nullptr)
        return 2;
    std::filesystem::create_directories (root + "/home");
    std::filesystem::create_directories (root + "/tmp");
    setenv ("HOME", (root + "/home").c_str(), 1);
    setenv ("TMPDIR", (root + "/tmp").c_str(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    setenv ("VEXA_INSTANCE_PORT", "0", 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    std::error_code ignored;
    std::filesystem::remove_all (root, ignored);
    return result;
}
