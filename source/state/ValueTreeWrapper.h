#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace vexa
{

// Base of every typed wrapper of a node of the instance's state tree: binds
// the node and the model's undo manager and turns each change of one of the
// node's own properties into an asynchronous change message. Changes inside
// child nodes and added, removed or moved children send nothing.
// Message thread only.
class ValueTreeWrapper : public juce::ValueTree::Listener,
                         public juce::ChangeBroadcaster
{
public:
    ValueTreeWrapper (juce::ValueTree node, juce::UndoManager* undoManagerToUse);
    ~ValueTreeWrapper() override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

    // Replaces the node's properties and children with a copy of the other
    // tree's, through the undo manager; the node keeps its identity, so
    // cached values and every holder of the node see the new content.
    void assign (const juce::ValueTree& other);

    // Gives the target the source's properties in the source's order (the
    // framework's copy keeps the target's own order for the ones both have),
    // so that a state restored from bytes writes back to the same bytes.
    static void copyPropertiesInOrder (juce::ValueTree& target, const juce::ValueTree& source, juce::UndoManager* undoManager);

    // The node as XML text (declaration first, wrapped at 60, "\r\n"); empty
    // for an invalid node.
    juce::String toXmlString() const;

    // Registers the listener and sends a change message at once, so that its
    // first callback reads the current state.
    void addListenerAndNotify (juce::ChangeListener* listener);

    juce::ValueTree& getState() noexcept { return state; }
    const juce::ValueTree& getState() const noexcept { return state; }
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

protected:
    // Removes each property from the node through its cached value's undo
    // manager, so that the cached value reads its default again.
    template <typename... CachedValues>
    static void resetToDefaults (CachedValues&... values)
    {
        (values.resetToDefault(), ...);
    }

    // Re-reads each cached value from the node.
    template <typename... CachedValues>
    static void reread (CachedValues&... values)
    {
        (values.forceUpdateOfCachedValue(), ...);
    }

    juce::ValueTree state;
    juce::UndoManager* undoManager = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE (ValueTreeWrapper)
};

// Stores an enumeration as an integer property while the cached value is
// typed with the enumeration. Specialise juce::VariantConverter with it.
template <typename Enum>
struct EnumVariantConverter
{
    static Enum fromVar (const juce::var& v) { return static_cast<Enum> (static_cast<int> (v)); }
    static juce::var toVar (const Enum& e) { return static_cast<int> (e); }
};

} // namespace vexa
