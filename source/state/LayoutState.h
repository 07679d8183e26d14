/*
 * Gives typed access to one ValueTree node: Ids holds the property names, and the CachedValue
 * members give each property a C++ type, so callers need not convert a var by hand. The setters,
 * toggles and queries are the operations offered on top of those members. Members with an enum
 * type depend on the VariantConverter specialisations at the end, which turn the enum into a var
 * and back. selectorBarHeight and introScreenVisible are plain fields outside the tree, so no tree
 * listener hears of a change to introScreenVisible.
 */
#pragma once

#include "state/TagNode.h"
#include "state/FileSource.h"
#include "state/ValueTreeWrapper.h"

namespace vexa
{

// The editor's arrangement saved with the host project (the LAYOUT node):
// window size, side panel and page, context help, sample-table columns and
// orders, tag browser sections, floating windows, product panel, waveform
// range and playback panel. Message thread only.
class LayoutState : public ValueTreeWrapper
{
public:
    // LAYOUT is the type of the node itself and the rest name its properties. The quoted text is
    // what ends up in a saved project, so changing a string cuts the link to values stored under
    // the old one, while renaming only the C++ variable does no harm.
    struct Ids
    {
        static inline const juce::Identifier LAYOUT { "LAYOUT" };
        static inline const juce::Identifier showSampleInfo { "showSampleInfo" };
        static inline const juce::Identifier leftPanelOpen { "leftPanelOpen" };
        static inline const juce::Identifier uiWidth { "uiWidth" };
        static inline const juce::Identifier uiHeight { "uiHeight" };
        static inline const juce::Identifier leftPanelContent { "leftPanelContent" };
        static inline const juce::Identifier tagPanelContent { "tagPanelContent" };
        static inline const juce::Identifier updateAvailable { "updateAvailable" };
        static inline const juce::Identifier newContentAvailable { "newContentAvailable" };
        static inline const juce::Identifier helpParameter { "helpParameter" };
        static inline const juce::Identifier helpText { "helpText" };
        static inline const juce::Identifier showDiagnostic { "showDiagnostic" };
        static inline const juce::Identifier nameColumnWidth { "nameColumnWidth" };
        static inline const juce::Identifier librarySortField { "librarySortField" };
        static inline const juce::Identifier librarySortForwards { "librarySortForwards" };
        static inline const juce::Identifier packSortField { "packSortField" };
        static inline const juce::Identifier packSortForwards { "packSortForwards" };
        static inline const juce::Identifier sampleRow { "sampleRow" };
        static inline const juce::Identifier firstVisibleRowInSampleList { "firstVisibleRowInSampleList" };
        static inline const juce::Identifier lastChosenDirectory { "lastChosenDirectory" };
        static inline const juce::Identifier openAtoZTags { "openAtoZTags" };
        static inline const juce::Identifier settingsOrHelp { "settingsOrHelp" };
        static inline const juce::Identifier showCurrentDownloadsWindow { "showCurrentDownloadsWindow" };
        static inline const juce::Identifier currentDownloadsWindowState { "currentDownloadsWindowState" };
        static inline const juce::Identifier showHelpWindow { "showHelpWindow" };
        static inline const juce::Identifier helpWindowState { "helpWindowState" };
        static inline const juce::Identifier visibleColumns { "visibleColumns" };
        static inline const juce::Identifier showProductInfo { "showProductInfo" };
        static inline const juce::Identifier selectedProductId { "selectedProductId" };
        static inline const juce::Identifier showCoverView { "showCoverView" };
        static inline const juce::Identifier sampleInfoAreaSize { "sampleInfoAreaSize" };
        static inline const juce::Identifier waveformViewStart { "waveformViewStart" };
        static inline const juce::Identifier waveformViewEnd { "waveformViewEnd" };
        static inline const juce::Identifier visibleBottomPanel { "visibleBottomPanel" };
    };

    // Size class of the selected-sample area, derived by that view from its height.
    enum ViewSize
    {
        // The numbers are written out so that reordering the lines cannot change what an
        // enumerator stands for. Give a new size a number of its own instead of shifting these.
        smallest = 0,
        small = 1,
        medium = 2,
        large = 3
    };

    // Playback-control panel shown below the waveform.
    enum GlobalControl
    {
        stretchPanel = 0,
        pitchPanel = 1,
        levelPanel = 2
    };

    // The editor's size: the smallest it may be, and the stored default.
    static constexpr int minimumWidth = 1080;
    static constexpr int minimumHeight = 648;
    // The default must not fall below the minimum. Here it is 30 wider than minimumWidth and
    // exactly as high as minimumHeight, so raising the minimum height means raising defaultHeight
    // too.
    static constexpr int defaultWidth = 1110;
    static constexpr int defaultHeight = 648;
    static constexpr int defaultNameColumnWidth = 300;
    static constexpr int defaultVisibleColumns = 240;
    static constexpr const char* defaultLeftPanelContent = "TagsView";
    static constexpr const char* accountView = "AccountView";
    // 37 characters: 26 letters, the hyphen and ten digits.
    static constexpr const char* allAtoZSections = "ABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789";

    // A juce::ValueTree passed by value still refers to the same underlying node, so changes made
    // through this object are seen by every other holder of that node. The undo manager is a raw
    // pointer and is not owned through it.
    LayoutState (juce::ValueTree node, juce::UndoManager* undoManagerToUse);

    // A CachedValue keeps a converted copy of its property, refreshes it when the tree changes,
    // and writes to the tree when assigned. Reading one is therefore cheap, and an assignment can
    // trigger tree listeners before it returns. When the property is absent the member yields its
    // default.
    juce::CachedValue<bool> showSampleInfo;
    juce::CachedValue<bool> leftPanelOpen;
    juce::CachedValue<int> uiWidth;
    juce::CachedValue<int> uiHeight;
    juce::CachedValue<juce::String> leftPanelContent;
    juce::CachedValue<TagNode::TagType> tagPanelContent;
    juce::CachedValue<bool> updateAvailable;
    juce::CachedValue<bool> newContentAvailable;
    juce::CachedValue<juce::String> helpParameter;
    juce::CachedValue<juce::String> helpText;
    juce::CachedValue<bool> showDiagnostic;
    juce::CachedValue<int> nameColumnWidth;
    juce::CachedValue<FileSource::SortFields> librarySortField;
    juce::CachedValue<bool> librarySortForwards;
    // A plain int, unlike librarySortField, so it needs no VariantConverter of its own.
    juce::CachedValue<int> packSortField;
    juce::CachedValue<bool> packSortForwards;
    juce::CachedValue<int> sampleRow;
    juce::CachedValue<int> firstVisibleRowInSampleList;
    juce::CachedValue<juce::String> lastChosenDirectory;
    juce::CachedValue<juce::String> openAtoZTags;
    juce::CachedValue<bool> settingsOrHelp;
    juce::CachedValue<bool> showCurrentDownloadsWindow;
    juce::CachedValue<juce::String> currentDownloadsWindowState;
    juce::CachedValue<bool> showHelpWindow;
    juce::CachedValue<juce::String> helpWindowState;
    juce::CachedValue<int> visibleColumns;
    juce::CachedValue<bool> showProductInfo;
    // 64 bits wide, as in showProduct; passing the id through an int on the way would cut off
    // large values.
    juce::CachedValue<juce::int64> selectedProductId;
    juce::CachedValue<bool> showCoverView;
    juce::CachedValue<ViewSize> sampleInfoAreaSize;
    // Start and end are two separate properties. A tree listener told about one of them may still
    // read the old value of the other, so it should not assume that the pair is already
    // consistent.
    juce::CachedValue<double> waveformViewStart;
    juce::CachedValue<double> waveformViewEnd;
    juce::CachedValue<GlobalControl> visibleBottomPanel;

    // Height reserved for the page selector row of the settings and help pages.
    const int selectorBarHeight = 38;

    // Run-time only, never saved: the first-run screen covers the window.
    bool introScreenVisible = false;

    // Every property but the window size and the help title back to its default.
    void reset();

    void setLeftPanelContent (const juce::String& page);
    void toggleLeftPanel();
    void setHelp (const juce::String& title, const juce::String& sentence);
    void showSettingsPage();
    void showHelpPage();
    void toggleHelpWindow();
    void toggleCurrentDownloadsWindow();
    void showProduct (juce::int64 productId);
    void setShowCoverView (bool show);

    // Takes an int although the member holds a FileSource::SortFields. C++ does not convert an int
    // to an enum implicitly, so the conversion has to be spelled out on the way in.
    void setLibrarySortField (int field);
    void setPackSortField (int field);
    void toggleLibrarySortDirection();
    void togglePackSortDirection();
    juce::String getLibrarySortLabel() const;
    juce::String getPackSortLabel() const;

    bool isAtoZSectionOpen (const juce::String& section) const;
    void setAtoZSectionOpen (const juce::String& section, bool open);

    void setWaveformViewRange (double start, double end);
    double getWaveformViewWidth() const;
    double getWaveformZoomFactor() const;
    double getWaveformZoomStep (double distance) const;
};

} // namespace vexa

namespace juce
{
// A specialisation of a juce template has to stand in namespace juce, and must be declared before
// anything makes the compiler instantiate the general converter for that type. These follow the
// class because ViewSize and GlobalControl are nested in it. Another enum held in a CachedValue
// needs a specialisation here as well.
template <>
struct VariantConverter<vexa::TagNode::TagType> : vexa::EnumVariantConverter<vexa::TagNode::TagType> {};
template <>
struct VariantConverter<vexa::FileSource::SortFields> : vexa::EnumVariantConverter<vexa::FileSource::SortFields> {};
template <>
struct VariantConverter<vexa::LayoutState::ViewSize> : vexa::EnumVariantConverter<vexa::LayoutState::ViewSize> {};
template <>
struct VariantConverter<vexa::LayoutState::GlobalControl> : vexa::EnumVariantConverter<vexa::LayoutState::GlobalControl> {};
} // namespace juce
