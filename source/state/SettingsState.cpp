/*
 * Loads the preferences from an XML file into one ValueTree and writes them back on request. The
 * constructor binds the cached values to that tree with their defaults and then calls load, so a
 * value missing from the file simply reads as its default. A file that can't be read or parsed as
 * a whole is set aside, and number settings that fail the check are removed from the tree, which
 * also brings their defaults back. Later changes stay in memory until save is called.
 */
#include "state/SettingsState.h"

#include "state/DataFolder.h"

#include "platform/OwnFile.h"

#include <cmath>
#include <limits>
#include <locale>
#include <regex>
#include <sstream>

namespace vexa
{

namespace
{
    juce::File getVexaDocumentsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (dataFolder::folderName);
    }
}

juce::String SettingsState::getDefaultRenderedFilesPath()
{
    return getVexaDocumentsFolder().getChildFile ("Renders").getFullPathName();
}

juce::String SettingsState::getDefaultContentDownloadPath()
{
    return getVexaDocumentsFolder().getChildFile ("Downloads").getFullPathName();
}

juce::File SettingsState::getSettingsFile()
{
    // An empty data folder is passed on as an empty File, instead of building a path from the bare
    // file name; save tests for it.
    const auto folder = getDataFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile (settingsFileName);
}

SettingsState::SettingsState()
{
    log->log ("SettingsState::Construct");
    // Registered before load, so stored values that arrive in the tree also lead to a change
    // message.
    state.addListener (this);

    // The null undo manager keeps settings out of any undo history. A default is not written to
    // the tree, so the saved file holds only properties that were loaded or set.
    autoPlay.referTo (state, autoPlayId, nullptr, true);
    loopPreview.referTo (state, loopPreviewId, nullptr, false);
    zeroLatency.referTo (state, zeroLatencyId, nullptr, true);
    autoCheckForUpdates.referTo (state, autoCheckForUpdatesId, nullptr, true);
    sendAnalytics.referTo (state, sendAnalyticsId, nullptr, true);
    showTooltips.referTo (state, showTooltipsId, nullptr, true);
    minimumLoopLengthMsecs.referTo (state, minimumLoopLengthMsecsId, nullptr, defaultMinimumLoopLengthMsecs);
    useSystemFonts.referTo (state, useSystemFontsId, nullptr, false);
    pathForRenderedFiles.referTo (state, pathForRenderedFilesId, nullptr, getDefaultRenderedFilesPath());
    useCustomRenderedFilesPath.referTo (state, useCustomRenderedFilesPathId, nullptr, false);
    renderedPathMaxSizeInGB.referTo (state, renderedPathMaxSizeInGBId, nullptr, defaultRenderedPathMaxSizeInGB);
    limitRenderedFilesStorage.referTo (state, limitRenderedFilesStorageId, nullptr, false);
    showAtoZSectionHeaders.referTo (state, showAtoZSectionHeadersId, nullptr, true);
    hideUnselectableTagsInAtoZ.referTo (state, hideUnselectableTagsInAtoZId, nullptr, true);
    tagDeleteAlways.referTo (state, tagDeleteAlwaysId, nullptr, tagDeleteAskEveryTime);
    contentDownloadPath.referTo (state, contentDownloadPathId, nullptr, getDefaultContentDownloadPath());
    syncBPM.referTo (state, syncBPMId, nullptr, defaultSyncBPM);
    useRMSMetering.referTo (state, useRMSMeteringId, nullptr, false);
    rememberMe.referTo (state, rememberMeId, nullptr, true);
    username.referTo (state, usernameId, nullptr, {});
    password.referTo (state, passwordId, nullptr, {});

    // Fills the tree the cached values are already bound to, and they follow its property changes.
    load();
}

SettingsState::~SettingsState()
{
    state.removeListener (this);
}

void SettingsState::load()
{
    const auto file = getSettingsFile();
    juce::String text;
    const auto read = OwnFile::readText (file, text, OwnFile::Format::xml);

    // No file is an ordinary case, such as a first start: there is nothing to set aside, and the
    // tree stays empty.
    if (read == OwnFile::Result::missing)
    {
        log->log ("SettingsState:: Settings file doesnt exist");
        return;
    }

    if (read != OwnFile::Result::ok)
    {
        log->log ("SettingsState:: Settings file " + file.getFullPathName() + " " + OwnFile::describe (read));
        keepUnreadableFileAside (file);
        log->log ("SettingsState:: Settings loaded");
        return;
    }

    // The parser forgives a file cut short; a whole document ends with the
    // root element's closing bracket.
    juce::XmlDocument document (text);
    const auto xml = document.getDocumentElement();
    const bool whole = document.getLastParseError().isEmpty() && text.trimEnd().endsWithChar ('>');

    if (xml != nullptr && whole && xml->hasTagName (settingsType.toString()))
    {
        // This replaces the tree's whole property set, dropping properties the file lacks, but
        // keeps the same tree, so the cached values and the listener stay attached.
        state.copyPropertiesFrom (juce::ValueTree::fromXml (*xml), nullptr);
        // Must follow the copy, because it inspects the stored texts in the tree before their
        // conversion to numbers.
        dropValuesThatAreNotNumbers();
    }
    else
    {
        keepUnreadableFileAside (file);
    }

    log->log ("SettingsState:: Settings loaded");
}

// A hand-edited or damaged number ("nan", "inf", "1e999", text) would reach
// the engine and the clean-up as NaN or infinity; the default serves instead.
void SettingsState::dropValuesThatAreNotNumbers()
{
    // The flag marks settings held as int, which must also lie within the int range; the other two
    // may be fractions of any finite size.
    for (const auto& [id, isInteger] : { std::pair { minimumLoopLengthMsecsId, true },
                                         std::pair { renderedPathMaxSizeInGBId, false },
                                         std::pair { tagDeleteAlwaysId, true },
                                         std::pair { syncBPMId, false } })
    {
        if (! state.hasProperty (id))
            continue;

        // Copied before the removal below, so that the log can still quote the rejected text.
        const auto text = state[id].toString();

        if (! isFiniteNumber (text, isInteger))
        {
            state.removeProperty (id, nullptr);
            log->log ("SettingsState:: " + id.toString() + " \"" + text + "\" is not a usable number; using the default");
        }
    }
}

bool SettingsState::isFiniteNumber (const juce::String& text, bool mustFitAnInteger)
{
    // Accepts "12", "12.", ".5" and "1e3", with an optional sign and surrounding spaces; "nan",
    // "0x10" and "12abc" fail. It is static so that the pattern is compiled once.
    static const std::regex number ("^\\s*[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?\\s*$");

    // The matcher recurses once per character: a setting's text is short.
    if (text.length() > maxNumberTextLength)
        return false;

    if (! std::regex_match (text.toStdString(), number))
        return false;

    // strtod with the C locale reads "1e999" as infinity.
    std::istringstream stream (text.trim().toStdString());
    // The classic locale fixes the decimal point as a dot, whatever global locale the host process
    // has set.
    stream.imbue (std::locale::classic());
    double value = 0.0;
    stream >> value;

    // On overflow a stream stores the largest double, which is still finite, so "1e999" is caught
    // by the second test. std::abs covers "-1e999" too.
    if (! std::isfinite (value) || std::abs (value) >= std::numeric_limits<double>::max())
        return false;

    // Only the range is tested: 3000000000 fails because it exceeds 2147483647, while 1200.5
    // passes.
    return ! mustFitAnInteger || (value >= (double) std::numeric_limits<int>::min()
                                  && value <= (double) std::numeric_limits<int>::max());
}

// A damaged file is the user's only copy of their settings: keep it for
// support rather than overwrite it with the defaults at the next save.
void SettingsState::keepUnreadableFileAside (const juce::File& file)
{
    const auto aside = OwnFile::setAside (file, unreadableFileRoot);

    if (aside != juce::File())
        log->log ("SettingsState:: Settings file unreadable, kept as " + aside.getFullPathName() + "; using defaults");
    else
        log->log ("SettingsState:: Settings file unreadable and couldn't be kept aside; using defaults");
}

void SettingsState::save()
{
    const auto file = getSettingsFile();

    juce::XmlElement::TextFormat format;
    format.newLineChars = "\r\n";

    // The tree goes through text and back to get an XmlElement, whose writeTo does the file work.
    // If that parse fails, the existing file is left untouched.
    const auto xml = juce::parseXML (state.toXmlString (format));

    if (xml == nullptr)
        return;

    // The empty-path test comes first, so nothing is written when there is no data folder.
    if (file != juce::File() && xml->writeTo (file, format))
        log->log ("SettingsState:: Settings file written");
    else
        log->log ("SettingsState:: Settings not saved");
}

} // namespace vexa
