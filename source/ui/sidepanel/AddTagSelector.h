#pragma once

#include "indexing/TagSearch.h"
#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/ListBoxBackground.h"
#include "ui/kit/TagPicker.h"

namespace vexa
{

class TagsModel;

// The type-ahead picker of the add-tag dialog: a text box with a "+" in front
// and, floated just above it in the editor's overlay, the tags, labels and
// genres whose names start with the typed text (or one of whose alternative
// names is the whole text), grouped under headings. Up and Down skip the
// headings and wrap; Tab or Return take the selected tag. Once opened it
// stays open for its life; its owner takes the list out of the overlay, and
// so does taking the picker out of the editor.
// Message thread.
class AddTagSelector : public TagPicker,
                       public juce::SettableTooltipClient,
                       public juce::TextEditor::Listener,
                       public juce::ListBoxModel,
                       public juce::KeyListener
{
public:
    AddTagSelector();
    ~AddTagSelector() override;

    // The dialog's picker interface.
    void setActions (AppActions* controller) override { actions = controller; }
    void setOverlay (FloatingWindowOverlay* overlayToUse) override { overlay = overlayToUse; }
    // Opening keeps the picker open; closing takes the list out of the overlay.
    void setListVisible (bool visible) override;
    void setSampleTags (const std::vector<TagNode::Ptr>& tags) override { excluded = tags; }
    void setOpenWidth (int width) override { openWidth = width; }
    juce::String getText() const override { return editor.getText(); }
    bool isSuggestionChosen() const override { return tagChosen; }
    bool isNewTagNameValid (const juce::String& text) const override;

    void showPermanently();
    void removeListFromOverlay();
    void updateSuggestions();
    void chooseTag (const TagNode::Ptr& tag);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

    void textEditorTextChanged (juce::TextEditor&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;
    using juce::Component::keyPressed;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    // Taken out of the editor (its dialog closed or replaced by another), it
    // takes its list out of the overlay too.
    void parentHierarchyChanged() override;

    // Types the text as the user would (the change notice follows).
    void setText (const juce::String& text) { editor.setText (text, true); }
    juce::TextEditor& getEditor() noexcept { return editor; }
    juce::ListBox& getList() noexcept { return list; }
    // The match shown at a row; null for a heading or a row outside the list.
    const TagSearchResult* getMatch (int row) const;
    bool isHeadingRow (int row) const;
    // A heading row's title: "TAGS", "LABELS" or "GENRES".
    juce::String getHeading (int row) const;
    juce::String getRowText (int row) const;

    static constexpr int maxVisibleRows = 13;
    static constexpr int rowHeight = 22;

private:
    // The groups in list order: tags, labels, genres.
    static constexpr int numGroups = 3;
    const std::vector<TagSearchResult>& groupMatches (int group) const;
    int totalMatches() const;
    void open();
    void selectRow (int row);

    bool tagChosen = false;
    int openWidth = 128;
    bool isOpen = false, keepOpen = false;
    bool listNeedsScrollBar = false;
    std::vector<TagSearchResult> tagMatches, genreMatches, labelMatches;
    juce::TextEditor editor;
    juce::ListBox list;
    ListBoxBackground backdrop;
    std::vector<TagNode::Ptr> excluded;
    AppActions* actions = nullptr;
    FloatingWindowOverlay* overlay = nullptr;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    juce::SharedResourcePointer<TagsModel> tagsModel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddTagSelector)
};

} // namespace vexa
