#include "state/ValueTreeWrapper.h"

namespace vexa
{

ValueTreeWrapper::ValueTreeWrapper (juce::ValueTree node, juce::UndoManager* undoManagerToUse)
    : state (std::move (node)), undoManager (undoManagerToUse)
{
    state.addListener (this);
}

ValueTreeWrapper::~ValueTreeWrapper()
{
    state.removeListener (this);
    undoManager = nullptr;
    state = {};
}

void ValueTreeWrapper::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    // The node hears its children's changes too; only its own count here.
    if (tree == state)
        sendChangeMessage();
}

void ValueTreeWrapper::assign (const juce::ValueTree& other)
{
    // Copy first: the other tree may be this node or lie inside it, and the
    // framework's copy removes the node's children before reading the source's.
    const auto source = other.createCopy();
    state.copyPropertiesAndChildrenFrom (source, undoManager);
    copyPropertiesInOrder (state, source, undoManager);
    sendChangeMessage();
}

void ValueTreeWrapper::copyPropertiesInOrder (juce::ValueTree& target, const juce::ValueTree& source, juce::UndoManager* undoManager)
{
    target.copyPropertiesFrom (source, undoManager);

    bool sameOrder = target.getNumProperties() == source.getNumProperties();

    for (int i = 0; sameOrder && i < source.getNumProperties(); ++i)
        sameOrder = target.getPropertyName (i) == source.getPropertyName (i);

    if (sameOrder)
        return;

    target.removeAllProperties (undoManager);
    target.copyPropertiesFrom (source, undoManager);
}

juce::String ValueTreeWrapper::toXmlString() const
{
    if (! state.isValid())
        return {};

    return state.toXmlString();
}

void ValueTreeWrapper::addListenerAndNotify (juce::ChangeListener* listener)
{
    addChangeListener (listener);
    sendChangeMessage();
}

} // namespace vexa
