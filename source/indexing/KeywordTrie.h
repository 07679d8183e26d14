#pragma once

#include "platform/PageAllocator.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vexa
{

// Aho-Corasick automaton over bytes: finds every keyword, overlapping and
// nested, in one pass over a text. No case folding: callers lower-case both
// sides. Not thread-safe; a parse may build the failure links.
class KeywordTrie
{
public:
    struct Emit
    {
        size_t start;          // first byte of the match
        size_t end;            // last byte of the match
        std::string keyword;
        uint32_t number;
    };

    KeywordTrie();

    void addKeyword (const std::string& keyword);
    std::vector<Emit> parseText (const std::string& text);

    uint32_t getNumKeywords() const noexcept { return keywordCount; }

private:
    struct State
    {
        size_t depth = 0;
        std::map<unsigned char, size_t> transitions;
        size_t failure = 0;
        std::set<std::pair<std::string, uint32_t>> outputs;
    };

    static constexpr size_t rootState = 0;

    void buildFailureLinks();
    size_t nextState (size_t state, unsigned char byte) const;

    // Megabytes for a full dictionary, grown by doubling: pages of their own,
    // so the heap's thresholds stay where they were.
    PagedVector<State> states;
    uint32_t keywordCount = 0;
    bool failureLinksBuilt = false;
};

} // namespace vexa
