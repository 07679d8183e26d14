#pragma once

#include <juce_core/juce_core.h>

#include <SQLiteCpp/Statement.h>

#include <variant>
#include <vector>

namespace vexa
{

// SQL assembled at run time together with the values bound to its "?"
// placeholders, in order. Only program-made text goes into the SQL; anything
// that comes from the user, the state tree or the database is a bound value.
class BuiltStatement
{
public:
    using Value = std::variant<juce::int64, juce::String>;

    BuiltStatement() = default;
    explicit BuiltStatement (const juce::String& sql) : text (sql) {}

    BuiltStatement& append (const juce::String& sql)
    {
        text << sql;
        return *this;
    }

    BuiltStatement& append (const BuiltStatement& other)
    {
        text << other.text;
        values.insert (values.end(), other.values.begin(), other.values.end());
        return *this;
    }

    // Appends a placeholder for the value.
    BuiltStatement& bind (const juce::String& value)
    {
        text << "?";
        values.emplace_back (value);
        return *this;
    }

    BuiltStatement& bind (juce::int64 value)
    {
        text << "?";
        values.emplace_back (value);
        return *this;
    }

    // Writes a list of integers as "(1,2,3)"; integers are the only values
    // ever written into the text itself.
    template <typename Container>
    BuiltStatement& appendIntegerList (const Container& ids)
    {
        juce::StringArray parts;
        for (auto id : ids)
            parts.add (juce::String ((juce::int64) id));

        text << "(" << parts.joinIntoString (",") << ")";
        return *this;
    }

    const juce::String& getText() const noexcept { return text; }
    const std::vector<Value>& getValues() const noexcept { return values; }
    bool isEmpty() const noexcept { return text.isEmpty(); }

    void bindTo (SQLite::Statement& statement) const
    {
        int index = 1;
        for (const auto& value : values)
        {
            if (const auto* number = std::get_if<juce::int64> (&value))
                statement.bind (index++, (int64_t) *number);
            else
                statement.bind (index++, std::get<juce::String> (value).toStdString());
        }
    }

private:
    juce::String text;
    std::vector<Value> values;
};

} // namespace vexa
