/*
 * Tests the buttons that edit one sample's type, tempo and key inside the mounted sample view. A
 * test mounts the view, selects an analysed file and then drives the row by clicks, typed text or
 * a replaced menu hook. An edit has to agree wherever it is held: in the item, in the selection
 * state and in the database, which is read back by SQL. Edits pass through the message loop, so it
 * is flushed before results are read.
 */
#include "controller/SampleEditActions.h"
#include "state/AudioLibraryItem.h"
#include "state/HostState.h"
#include "ui/sampleview/EditButtonsSingle.h"
#include "ui/sampleview/SampleViewFixture.h"

namespace vexa
{

using namespace test;

namespace
{
    struct EditRow : SampleViewFixture
    {
        EditButtonsSingle& row() { return *dynamic_cast<EditButtonsSingle*> (view->getSlot (SampleView::Slot::editButtons)); }

        // Opens the field with a double click (the last argument is the click count), replaces the
        // text and commits through the Return handler. A failed ASSERT in here ends only this
        // helper, not the calling test.
        void typeTempo (const juce::String& text)
        {
            auto& input = row().getBpmInput();
            input.mouseUp (eventOn (input, { 5, 5 }, juce::ModifierKeys::leftButtonModifier, { 5, 5 }, 2));
            ASSERT_TRUE (input.isEditing());
            input.getEditor().setText (text);
            input.getEditor().onReturnKey();
            flushMessages();
        }

        // Gives the tempo as text with two decimals, so tests compare exact strings such as
        // "140.50" instead of floating point values.
        std::string storedTempo (const juce::String& name)
        {
            return queryText (getDatabaseFile(), "SELECT printf ('%.2f', tempo) FROM sample_meta WHERE id = "
                                                     + std::to_string (itemNamed (name)->getListId()));
        }
    };
} // namespace

TEST_F (EditRow, ShowsTypeTempoAndKeyAndMakesRoomForTheWarningWhenTheProjectTempoDiffers)
{
    mount (225);
    auto& r = row();
    selectAnalysed ("Beat One.wav");
    auto item = itemNamed ("Beat One.wav");
    ASSERT_EQ (r.getItem(), item);
    for (juce::Component* c : { (juce::Component*) &r.getTypeButton(), (juce::Component*) &r.getBpmButton(),
                                (juce::Component*) &r.getKeyButton(), (juce::Component*) &r.getBpmInput() })
        EXPECT_TRUE (c->isVisible());
    // The panel's right edge.
    EXPECT_EQ (r.getRight(), view->getWidth());

    const auto tempo = item->getTempo();
    // The warning adds 18 pixels to the tempo button (65 to 83), which moves the key button from
    // 136 to 154, widens the row from 213 to 231 and shifts the tempo field. A project tempo of 0
    // counts as none, so the item's own tempo is shown without a warning.
    const struct
    {
        double projectTempo;
        bool warning;
        int width, keyX, tempoWidth, fieldShift;
        juce::uint32 fieldColour;
        double shown;
    } cases[] = {
        { tempo, false, 213, 136, 65, 0, EditButtonsSingle::textColour, tempo },
        { 97.0, true, 231, 154, 83, 18, EditButtonsSingle::warningColour, 97.0 },
        { 0.0, false, 213, 136, 65, 0, EditButtonsSingle::textColour, tempo },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.projectTempo);
        selected().sampleBPM = c.projectTempo;
        r.setItem (item); // as the panel hands over the selection
        flushMessages();
        EXPECT_EQ (r.projectBpmDiffers(), c.warning);
        EXPECT_EQ (r.getWarningIcon().isVisible(), c.warning);
        EXPECT_EQ (r.getWidth(), c.width);
        EXPECT_EQ (r.getTypeButton().getBounds(), juce::Rectangle<int> (24, 0, 27, 21));
        EXPECT_EQ (r.getBpmButton().getBounds(), juce::Rectangle<int> (61, 0, c.tempoWidth, 21));
        EXPECT_EQ (r.getKeyButton().getBounds(), juce::Rectangle<int> (c.keyX, 0, 67, 21));
        // The field is centred on x = 86 and counted as at least 20 wide. The cast truncates
        // before the shift is added: a width of 35 gives 68.5, so 68, or 86 with the warning.
        const auto f = juce::jmax (20, r.getBpmInput().getWidth());
        EXPECT_EQ (r.getBpmInput().getX(), (int) (86.0 - f * 0.5) + c.fieldShift);
        EXPECT_EQ (r.getBpmInput().textColour, juce::Colour (c.fieldColour));
        EXPECT_EQ (r.getBpmInput().getText(), juce::String (c.shown, 2));
    }
    EXPECT_EQ (r.getWarningIcon().getTooltip(), "Using BPM from project instead of database");

    // Nothing selected: nothing to edit.
    r.setItem (nullptr);
    EXPECT_FALSE (r.getTypeButton().isVisible());
    EXPECT_FALSE (r.getBpmInput().isVisible());
    EXPECT_FALSE (r.getKeyButton().isVisible());
}

TEST_F (EditRow, TheTempoFieldKeepsALoopsTempoAndAOneShotsRatioInsideTheirLimits)
{
    mount (225);
    auto& r = row();
    selectAnalysed ("Beat One.wav");
    auto item = itemNamed ("Beat One.wav");
    if (! item->isLoop())
        r.getTypeButton().triggerClick();
    ASSERT_TRUE (item->isLoop());
    // Loop tempos are held between 1 and 999, and text without a number ends at the lower limit.
    // 140.5 comes last because the one-shot ratio below is computed from it.
    const struct
    {
        const char* typed;
        const char* stored;
    } tempos[] = { { "1", "1.00" }, { "2", "2.00" }, { "20000", "999.00" }, { "20001", "999.00" }, { "abc", "1.00" }, { "140.5", "140.50" } };
    for (const auto& t : tempos)
    {
        SCOPED_TRACE (t.typed);
        typeTempo (t.typed);
        EXPECT_EQ (storedTempo ("Beat One.wav"), t.stored);
        EXPECT_EQ (juce::String (item->getTempo(), 2), juce::String (t.stored));
        EXPECT_EQ (juce::String (selected().sampleBPM.get(), 2), juce::String (t.stored));
    }

    // A one-shot shows and takes its playback ratio to the host's tempo.
    actions().getModel().getHostState()->setTempo (120.0);
    r.getTypeButton().triggerClick();
    flushMessages();
    ASSERT_FALSE (item->isLoop());
    EXPECT_FALSE (r.getTypeButton().isLoop());
    EXPECT_FLOAT_EQ (r.getBpmInput().minimum, 0.01f);
    EXPECT_FLOAT_EQ (r.getBpmInput().maximum, 10.0f);
    EXPECT_EQ (r.getBpmInput().getText(), "0.85"); // 120 / 140.5
    // A typed ratio is turned back into a tempo as host tempo / ratio: 120 / 0.5 = 240. 20 is
    // first cut to the maximum of 10, giving 12. The loop limit of 999 does not apply to
    // one-shots.
    typeTempo ("0.5");
    EXPECT_EQ (storedTempo ("Beat One.wav"), "240.00");
    typeTempo ("20");
    EXPECT_EQ (storedTempo ("Beat One.wav"), "12.00");
    typeTempo ("0");
    EXPECT_EQ (storedTempo ("Beat One.wav"), "12000.00"); // the ratio's floor, 0.01

    // Without a tempo a one-shot shows 0 and a drag gives it one.
    item->setTempo (0.0);
    selected().sampleBPM = 0.0;
    r.getBpmInput().refresh();
    EXPECT_EQ (r.getBpmInput().getText(), "0.00");
    // Called directly in place of a drag: 120 / 2 = 60.
    r.getBpmInput().valueChanged (2.0f);
    EXPECT_DOUBLE_EQ (item->getTempo(), 60.0);
}

TEST_F (EditRow, TheMenusHalveDoubleResetAndSetTheKey)
{
    mount (225);
    auto& r = row();
    selectAnalysed ("Pad Two.wav");
    auto item = itemNamed ("Pad Two.wav");
    if (! item->isLoop())
        r.getTypeButton().triggerClick();
    typeTempo ("100");
    int answer = 0;
    juce::Rectangle<int> shownAt;
    std::vector<int> ids;
    // Replaces the popup: records where it would open and which ids it offers, then returns the
    // preset answer, where 0 means nothing was chosen. Entries with id 0, such as separators, are
    // left out.
    r.showMenu = [&] (juce::PopupMenu& menu, juce::Rectangle<int> area)
    {
        shownAt = area;
        ids.clear();
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID != 0)
                ids.push_back (it.getItem().itemID);
        return answer;
    };
    // The order matters, as each step works on the tempo the one before left: 100 halves to 50,
    // doubles to 100, stays when the menu is dismissed, then resets to 4 beats in 2 s, which is
    // 120.
    const struct
    {
        int id;
        const char* tempo;
    } steps[] = { { EditMenus::halveBpmId, "50.00" }, { EditMenus::doubleBpmId, "100.00" }, { 0, "100.00" }, { EditMenus::resetBpmId, "120.00" } }; // 2000 ms as four beats
    for (const auto& s : steps)
    {
        answer = s.id;
        r.getBpmButton().triggerClick();
        // triggerClick only posts the click, so the menu and the edit happen during this flush.
        flushMessages();
        EXPECT_EQ (storedTempo ("Pad Two.wav"), s.tempo) << s.id;
    }
    // ids and shownAt describe the last menu opened, so they are checked before the key menu
    // overwrites them.
    EXPECT_EQ (ids, (std::vector<int> { 1005, 1006, 1007 }));
    const auto button = r.getBpmButton().getScreenBounds();
    EXPECT_EQ (shownAt, juce::Rectangle<int> (button.getX() + 10, button.getY(), button.getWidth(), button.getHeight() + 3));

    // A key's menu id is 1000 plus the key number, and number 0 is no key.
    const struct
    {
        int id;
        int key;
        const char* name;
    } keys[] = { { 1003, 3, "C min" }, { 1035, 35, "B maj" }, { 1000, 0, "No Key" } };
    for (const auto& k : keys)
    {
        answer = k.id;
        r.getKeyButton().triggerClick();
        flushMessages();
        EXPECT_EQ (item->getKey(), k.key);
        EXPECT_EQ (r.getKeyButton().getKey(), k.key);
        EXPECT_EQ (EditKeyButton::keyName (r.getKeyButton().getKey()), k.name);
    }
    const auto keyButton = r.getKeyButton().getScreenBounds();
    EXPECT_EQ (shownAt, juce::Rectangle<int> (keyButton.getX() - 17, keyButton.getY(), keyButton.getWidth(), keyButton.getHeight() + 3));
}

} // namespace vexa
