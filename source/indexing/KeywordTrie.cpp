/*
 * Builds a trie of byte strings, links its states for matching and scans texts with it. addKeyword
 * adds states and marks the links out of date; parseText rebuilds them if needed, then takes one
 * nextState step per byte and emits the outputs of the state it reaches. States refer to one
 * another by index, so the links survive the vector's growth.
 */
#include "indexing/KeywordTrie.h"

#include <deque>

namespace vexa
{

KeywordTrie::KeywordTrie()
    : states (1)
{
}

void KeywordTrie::addKeyword (const std::string& keyword)
{
    if (keyword.empty())
        return;

    size_t state = rootState;

    for (auto c : keyword)
    {
        const auto byte = (unsigned char) c;
        const auto found = states[state].transitions.find (byte);

        if (found != states[state].transitions.end())
        {
            state = found->second;
            continue;
        }

        State next;
        next.depth = states[state].depth + 1;
        states.push_back (std::move (next));
        // The push may move the states, so the parent is looked up again by index afterwards.
        const auto created = states.size() - 1;
        states[state].transitions[byte] = created;
        state = created;
    }

    // A keyword added twice gets a second number, and each match then gives two emits.
    states[state].outputs.emplace (keyword, keywordCount++);
    failureLinksBuilt = false;
}

size_t KeywordTrie::nextState (size_t state, unsigned char byte) const
{
    for (;;)
    {
        const auto& transitions = states[state].transitions;
        const auto found = transitions.find (byte);

        if (found != transitions.end())
            return found->second;

        if (state == rootState)
            return rootState;

        // Failure links lead to shallower states, so this ends at the root at the latest.
        state = states[state].failure;
    }
}

void KeywordTrie::buildFailureLinks()
{
    // Outputs are rebuilt from each state's own keywords, so that adding
    // keywords after a parse never leaves stale inherited outputs behind.
    for (auto& state : states)
    {
        std::set<std::pair<std::string, uint32_t>> own;

        // Inherited outputs are shorter than the state is deep, so length tells them apart.
        for (auto& output : state.outputs)
            if (output.first.size() == state.depth)
                own.insert (output);

        state.outputs = std::move (own);
    }

    std::deque<size_t> queue;

    for (auto& transition : states[rootState].transitions)
    {
        const auto child = transition.second;
        // Set directly, because nextState from the root would return the child itself.
        states[child].failure = rootState;
        queue.push_back (child);
    }

    while (! queue.empty())
    {
        const auto r = queue.front();
        queue.pop_front();

        for (auto& [byte, s] : states[r].transitions)
        {
            queue.push_back (s);
            const auto failure = nextState (states[r].failure, byte);
            states[s].failure = failure;
            // Breadth-first order means the shallower failure state already holds its complete
            // outputs.
            states[s].outputs.insert (states[failure].outputs.begin(), states[failure].outputs.end());
        }
    }

    failureLinksBuilt = true;
}

std::vector<KeywordTrie::Emit> KeywordTrie::parseText (const std::string& text)
{
    if (! failureLinksBuilt)
        buildFailureLinks();

    std::vector<Emit> emits;
    size_t state = rootState;

    for (size_t i = 0; i < text.size(); ++i)
    {
        state = nextState (state, (unsigned char) text[i]);

        // With "he" and "she" in the text "she", i = 2 emits "he" from 1 to 2, then "she" from 0
        // to 2.
        for (auto& [keyword, number] : states[state].outputs)
            emits.push_back ({ i + 1 - keyword.size(), i, keyword, number });
    }

    return emits;
}

} // namespace vexa
