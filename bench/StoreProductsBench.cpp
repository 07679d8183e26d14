#include "online/ProductListReply.h"

#include <benchmark/benchmark.h>

namespace
{
// A products reply of a large account: 5,000 packs with genres, labels,
// two archives, a cover and entity-laden titles, in no order.
juce::String makeProductsReply (int count)
{
    juce::MemoryOutputStream out;
    out << "{\"success\": true, \"response\": {\"products\": [";

    juce::Random random (42);

    for (int i = 0; i < count; ++i)
    {
        const auto n = random.nextInt (1000000);
        out << (i > 0 ? "," : "") << "{\"id\": " << (1000 + i) << ", \"post_title\": \"Pack &amp; Loops " << n
            << " &#233;dition\", \"genres\": [{\"name\": \"Drum &amp; Bass\", \"url\": \"https://shop.example/genre/dnb/\"}, "
            << "{\"name\": \"House\", \"url\": \"https://shop.example/genre/house/\"}], "
            << "\"vendors\": [{\"name\": \"Label " << (n % 97) << "\", \"url\": \"https://shop.example/label/" << (n % 97) << "/\"}], "
            << "\"downloadable_files\": [{\"s3_link\": \"https://packs.example/" << n << "/part1.zip\"}, "
            << "{\"s3_link\": \"https://packs.example/" << n << "/part2.zip\"}], "
            << "\"img\": \"https://shop.example/covers/" << n << ".jpg\"}";
    }

    out << "]}}";
    return out.toString();
}

// Read into products and sorted by title (the parse), then by label.
void parseAndSortProducts (benchmark::State& state)
{
    const auto reply = makeProductsReply ((int) state.range (0));

    for (auto _ : state)
    {
        auto parsed = vexa::ProductListReply::parse (reply, "https://shop.example");
        auto byLabel = vexa::ProductListReply::sorted (parsed.products, 2, true);
        benchmark::DoNotOptimize (byLabel.data());
    }
}
}

BENCHMARK (parseAndSortProducts)->Arg (5000)->Unit (benchmark::kMillisecond);
