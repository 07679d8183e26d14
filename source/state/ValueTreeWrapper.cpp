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
    sendChangeMessage();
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
