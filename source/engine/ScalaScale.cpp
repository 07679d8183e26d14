/*
 * Turns Scala tuning text into frequency ratios and spreads them over the MIDI notes. The bytes
 * pass size and content checks, then a parser reads them character by character into a temporary
 * scale, which replaces the caller's one only if no line was refused. The table repeats the
 * degrees, scaled by powers of the period, up and down from the reference note. The parser leaves
 * its reason in problem, from which the loader chooses between equal temperament and keeping the
 * old tuning.
 */
#include "engine/ScalaScale.h"

#include <cstring>

#include "platform/MainLog.h"

#include <cmath>

namespace vexa
{

namespace
{
    enum class Part
    {
        description,
        count,
        pitches
    };

    bool isBlank (const juce::String& line)
    {
        return line.trim().isEmpty();
    }
} // namespace

// The forms are tried in the order cents, fraction, whole number: "701.955" becomes
// 2^(701.955/1200), about 1.5, "3/2" gives 1.5 and "2" gives 2.
double ScalaScale::parsePitch (const juce::String& line)
{
    if (line.indexOfChar ('.') >= 1)
    {
        const auto space = line.indexOfChar (' ');
        const auto text = space >= 1 ? line.substring (0, space) : line;
        return std::pow (2.0, text.getDoubleValue() / 1200.0);
    }

    const auto slash = line.indexOfChar ('/');

    if (slash < 1)
        return line.getDoubleValue();

    const auto numerator = line.substring (0, slash).getDoubleValue();
    const auto denominator = line.substring (slash + 1).getDoubleValue();

    // Zero is a value takePitch refuses, so a zero denominator never yields an infinite ratio.
    if (numerator == 0.0 || denominator == 0.0)
        return 0.0;

    return numerator / denominator;
}

bool ScalaScale::parseFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    // A tuning is a few lines of text: anything far larger is no tuning and
    // is never read into memory on the caller's thread.
    if (file.existsAsFile() && file.getSize() > maxFileBytes)
    {
        problem = "too large to be a tuning: " + file.getFullPathName();
        return false;
    }

    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
    {
        problem = "can't read " + file.getFullPathName();
        return false;
    }

    // A tuning is text: a file with NUL bytes is something else renamed.
    if (std::memchr (bytes.getData(), 0, bytes.getSize()) != nullptr)
    {
        problem = "not a text file: " + file.getFullPathName();
        return false;
    }

    return parseText (bytes);
}

bool ScalaScale::parseText (const juce::MemoryBlock& bytes)
{
    ScalaScale read;
    read.ratios[0] = 1.0;

    auto part = Part::description;
    auto inComment = false;
    auto finished = false;
    juce::MemoryOutputStream line;

    auto currentLine = [&line]
    { return juce::String::fromUTF8 ((const char*) line.getData(), (int) line.getDataSize()); };

    // False when the scale must be refused.
    auto takePitch = [&]() -> bool
    {
        const auto text = currentLine();
        line.reset();

        if (isBlank (text))
            return true;

        const auto ratio = parsePitch (text);

        // Catches cents so large that the power overflows, and the 0 that parsePitch gives for
        // unreadable text.
        if (! std::isfinite (ratio) || ratio <= 0.0)
        {
            read.problem = "pitch line \"" + text.trim() + "\" is not a positive ratio";
            return false;
        }

        // At count 128 the unison and degrees fill slots 0 to 127; slot 128 is left for a period,
        // so only a smaller ratio is refused here.
        if (read.count > maxCount - 1 && ratio < defaultPeriod)
        {
            read.problem = "more pitches than the " + juce::String (maxCount - 1) + " a scale can hold";
            return false;
        }

        // A period sets how far every octave of notes moves: beyond this one
        // the table's ratios leave what a double holds.
        if (ratio >= defaultPeriod && ratio > maxPeriod)
        {
            read.problem = "a period of " + text.trim() + ", beyond " + juce::String (maxPeriod) + "/1";
            return false;
        }

        read.ratios[(size_t) read.count] = ratio;

        // The period does not raise count, so it lies one past the last degree, where getPeriod
        // looks; lines after it are ignored.
        if (ratio >= defaultPeriod)
        {
            read.periodRead = true;
            finished = true;
        }
        else
        {
            ++read.count;
        }

        return true;
    };

    const auto* data = static_cast<const char*> (bytes.getData());

    for (size_t i = 0; i < bytes.getSize() && ! finished; ++i)
    {
        const auto c = data[i];

        if (inComment)
        {
            // The newline that ends a comment is consumed with it, so a comment line does not move
            // the parser to the next part.
            inComment = c != '\n';
            continue;
        }

        if (c == '!')
        {
            inComment = true;

            // The comment will swallow this line's newline, so a pitch standing before the "!" has
            // to be taken now.
            if (part == Part::pitches && line.getDataSize() > 1 && ! takePitch())
            {
                problem = read.problem;
                return false;
            }

            continue;
        }

        switch (part)
        {
            case Part::description:
                if (c == '\n')
                {
                    line.reset();
                    part = Part::count;
                }
                else
                {
                    line.writeByte (c);
                }
                break;

            case Part::count:
                if (c == '\n')
                {
                    // The number is only tested for zero; otherwise the list ends at the period or
                    // at the end of the text, whatever count was declared.
                    const auto declared = currentLine().getIntValue();
                    line.reset();

                    if (declared == 0)
                        finished = true;
                    else
                        part = Part::pitches;
                }
                else
                {
                    line.writeByte (c);
                }
                break;

            case Part::pitches:
                if (c == '\n')
                {
                    if (! takePitch())
                    {
                        problem = read.problem;
                        return false;
                    }
                }
                else
                {
                    line.writeByte (c);
                }
                break;
        }
    }

    // A last pitch line without a newline at the end of the file.
    if (! finished && part == Part::pitches && line.getDataSize() > 0 && ! takePitch())
    {
        problem = read.problem;
        return false;
    }

    *this = read;

    // The scale has been replaced by now, so this false differs from a refusal, which leaves the
    // old ratios in place.
    if (count <= 1)
        problem = "no pitches";

    return count > 1;
}

double ScalaScale::getPeriod() const noexcept
{
    if (! periodRead)
        return defaultPeriod;

    return ratios[(size_t) count];
}

TuningTable ScalaScale::makeTuning() const
{
    TuningTable table;

    if (count < 3)
        return table;

    // In double all through: a period within its bound raised to any note's
    // number of periods stays finite and non-zero.
    const auto period = getPeriod();
    const auto degrees = count;

    for (int note = 0; note < TuningTable::numNotes; ++note)
    {
        const auto d = note - TuningTable::referenceNote;
        // Floor on a double rounds down below the reference note, where integer division would
        // round towards zero. With 7 degrees, d = -1 gives k = -1 and i = 6: the top degree, one
        // period lower.
        const auto k = (int) std::floor ((double) d / degrees);
        const auto i = ((d % degrees) + degrees) % degrees;
        table.setRatio (note, ratios[(size_t) i] * std::pow (period, (double) k));
    }

    return table;
}

std::optional<TuningTable> loadScalaTuning (ScalaScale& scale, const juce::File& file, MainLog& log)
{
    ScalaScale read;

    if (! read.parseFile (file))
    {
        // A refused file also has count 1, so the text tells the two cases apart; it must stay the
        // same as the one parseText sets.
        if (read.count <= 1 && read.problem == "no pitches")
        {
            log.log ("ScalaTuning:: " + file.getFullPathName() + " holds no pitches, using equal temperament");
            scale = read;
            return TuningTable::makeEqualTempered();
        }

        log.log ("ScalaTuning:: Refused " + file.getFullPathName() + ": " + read.problem);
        return std::nullopt;
    }

    scale = read;
    return scale.makeTuning();
}

} // namespace vexa
