#pragma once

#include "platform/ThreadWithModal.h"
#include "state/TagNode.h"

#include <map>
#include <utility>
#include <vector>

namespace vexa
{

// Finds the library files that a new user tag fits: a file matches when a
// word of its name, or failing that of its folder, is the tag's name. Works on
// its own copy of the candidates and writes nothing. Built and run on the
// message thread; the matching runs on the job's thread.
class TagExistingJob : public ThreadWithModal
{
public:
    // File id to (file name, folder text).
    using CandidateFiles = std::map<int, std::pair<juce::String, juce::String>>;

    explicit TagExistingJob (Overlay* modals);
    ~TagExistingJob() override;

    // The ids of the matching files, or the one id -1 when the user cancelled
    // (or the runner's launcher went). Without a runner the job runs itself.
    std::vector<int> applyTag (const TagNode& tag, const CandidateFiles& files, const Runner& runner = {});

    int matchName (const juce::String& text, int fileId) const;

    void run() override;

    static constexpr const char* title = "Applying new tag";
    static constexpr int stopTimeoutMs = 20000;
    static constexpr int cancelledResult = -1;
    static constexpr int noMatch = -1;

private:
    CandidateFiles candidates;
    juce::uint64 numCandidates = 0;
    juce::String tagName;
    int tagId = TagNode::notStoredId;
    std::vector<int> matches;
    bool tagNameIsOneWord = true;
};

} // namespace vexa
