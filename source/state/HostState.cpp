/*
 * Binds tempo and launch settings to properties of the node, with defaults where a property is
 * absent. The launch quantum is stored as its effective length in beats plus two flags, and the
 * setter and getter convert between that and the base length. Whether quantising applies at all
 * depends on linkActive, which is taken once in the constructor.
 */
#include "state/HostState.h"

namespace vexa
{

HostState::HostState (juce::ValueTree node, juce::UndoManager* undoManagerToUse)
    : ValueTreeWrapper (std::move (node), undoManagerToUse)
{
    tempo.referTo (state, Ids::tempo, undoManager, defaultTempo);
    useLink.referTo (state, Ids::useLink, undoManager, false);
    tripletQuantise.referTo (state, Ids::tripletQuantise, undoManager, false);
    dottedQuantise.referTo (state, Ids::dottedQuantise, undoManager, false);
    launchQuantise.referTo (state, Ids::launchQuantise, undoManager, defaultLaunchQuantise);
    gateOrWaitForQuantise.referTo (state, Ids::gateOrWaitForQuantise, undoManager, false);
    retriggerEveryLaunchQuantum.referTo (state, Ids::retriggerEveryLaunchQuantum, undoManager, false);

    // Must follow the referTo of useLink, which until then doesn't reflect the node.
    linkActive = useLink.get();

    launchQuantiseOptions = { { 0.25f, "1/16" }, { 0.5f, "1/8" }, { 1.0f, "1/4" }, { 2.0f, "1/2" },
                              { 4.0f, "1/1" },   { 8.0f, "2/1" }, { 16.0f, "4/1" }, { 32.0f, "8/1" } };
}

void HostState::setLaunchQuantise (const LaunchQuantise& quantise)
{
    dottedQuantise = quantise.dotted;
    tripletQuantise = quantise.triplet;

    // A base of 1 beat is stored as 1.5 when dotted and about 0.667 as a triplet. Dotted wins if
    // both flags are set, and getLaunchQuantise tests in the same order so that it divides by the
    // factor used here.
    if (quantise.dotted)
        launchQuantise = quantise.beats * dottedFactor;
    else if (quantise.triplet)
        launchQuantise = quantise.beats * tripletFactor;
    else
        launchQuantise = quantise.beats;
}

HostState::LaunchQuantise HostState::getLaunchQuantise() const
{
    LaunchQuantise quantise;
    quantise.dotted = dottedQuantise.get();
    quantise.triplet = tripletQuantise.get();

    // Undoes the stored factor: 1.5 beats with the dotted flag reads back as a base of 1.
    if (quantise.dotted)
        quantise.beats = launchQuantise.get() / dottedFactor;
    else if (quantise.triplet)
        quantise.beats = launchQuantise.get() / tripletFactor;
    else
        quantise.beats = launchQuantise.get();

    return quantise;
}

std::vector<HostState::LaunchQuantiseOption> HostState::getLaunchQuantiseOptions() const
{
    return launchQuantiseOptions;
}

void HostState::setTempo (double newTempo)
{
    if (newTempo == tempo.get())
        return;

    // The null undo manager overrides the one given to referTo, keeping tempo out of the undo
    // history.
    tempo.setValue (newTempo, nullptr);
    sendChangeMessage();
}

void HostState::toggleRetrigger()
{
    retriggerEveryLaunchQuantum = ! retriggerEveryLaunchQuantum.get();
    sendChangeMessage();
}

bool HostState::isLaunchQuantised() const
{
    // A stored length of 0 turns quantising off even while linkActive is set.
    return linkActive && launchQuantise.get() != 0.0f;
}

void HostState::setLaunchPending (bool pending)
{
    // A request to wait is dropped when linkActive is false, yet the message is still sent.
    launchPending = linkActive && pending;
    sendChangeMessage();
}

void HostState::reset()
{
    resetToDefaults (tempo, launchQuantise, tripletQuantise, dottedQuantise, useLink, gateOrWaitForQuantise,
                     retriggerEveryLaunchQuantum);
}

} // namespace vexa
