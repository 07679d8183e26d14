#pragma once

#include "database/WriterConnection.h"

#include <juce_core/juce_core.h>

namespace vexa
{

// The one way the writer makes a group of writes atomic: a savepoint, which is
// a transaction of its own when the caller has none and a nested part of the
// caller's transaction (a tagging job's) when it has. Holds the writer lock
// for its life. Rolled back when it ends without commit: the whole
// transaction when it began one (as ROLLBACK does even while a failed
// statement is pending), else back to the savepoint; an error of the rollback
// itself (the failed statement already ended the transaction) is swallowed.
class WriterSavepoint
{
public:
    WriterSavepoint (WriterConnection& connection, const juce::String& name);
    ~WriterSavepoint();

    // Releases the savepoint; errors reach the caller.
    void commit();

private:
    WriterConnection::Access access;
    WriterConnection& connection;
    const juce::String name;
    bool beganTransaction = false;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (WriterSavepoint)
};

} // namespace vexa
