#pragma once

#include "controller/EditorServices.h"
#include "controller/EditorWindows.h"
#include "controller/ItemMenu.h"
#include "controller/LibraryDialogs.h"
#include "controller/QuestionBox.h"
#include "controller/StartupScreen.h"
#include "controller/TagDialogs.h"
#include "controller/ToastNotifications.h"
#include "support/FakeOverlay.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace vexa::test
{

// Every service an editor lends its controller, recording what the controller
// asks of it: questions, toasts, progress (in its modal box), start-up
// statuses and alerts, dialogs, menus and windows. Questions and menus are
// answered as the test scripts them, at once, or later by the test itself.
// Message thread.
class RecordingEditorServices : public QuestionBox,
                                public ToastNotifications,
                                public StartupScreen,
                                public TagDialogs,
                                public ItemMenu,
                                public LibraryDialogs,
                                public EditorWindows
{
public:
    struct Alert
    {
        juce::String title, message, button;
    };

    struct Box
    {
        juce::String title, body, okText;
        int flags;
        std::function<void (bool)> onClose;
    };

    struct ShownComponent
    {
        juce::String title;
        juce::Component* content;
        int flags, width, height;
    };

    // The component standing for the editor's top level, if any.
    explicit RecordingEditorServices (juce::Component* editor = nullptr)
    {
        lent.editor = editor;
        lent.modals = &overlay;
        lent.questions = this;
        lent.toasts = this;
        lent.startupScreen = this;
        lent.tagDialogs = this;
        lent.itemMenu = this;
        lent.libraryDialogs = this;
        lent.windows = this;
    }

    // What the controller is handed.
    EditorServices& get() noexcept { return lent; }

    // Every call the controller or its jobs made on any of these services.
    int touches() const noexcept { return calls + overlay.touches.load(); }

    //==============================================================================
    // Questions: a scripted answer closes the question as it is asked.
    void ask (const Question& question) override
    {
        ++calls;
        questions.push_back (question);

        if (! scriptedAnswers.empty())
        {
            const auto ok = scriptedAnswers.front();
            scriptedAnswers.pop_front();
            answer (ok);
        }
    }

    // Answers the newest question as the user would.
    void answer (bool ok)
    {
        auto question = questions.back();

        if (question.onClose)
            question.onClose (ok);
    }

    void showToast (const ToastMessage& toast) override { ++calls; toasts.push_back (toast); }

    void startupStatusChanged (const juce::String& status) override { ++calls; statuses.push_back (status); }

    void showStartupAlert (const juce::String& title, const juce::String& message, const juce::String& button) override
    {
        ++calls;
        alerts.push_back ({ title, message, button });
    }

    //==============================================================================
    // Tag dialogs.
    void ask (const ToggleQuestion& question) override { ++calls; toggleQuestions.push_back (question); }
    void showAddTagPrompt (bool forSelection) override { ++calls; addTagPrompts.push_back (forSelection); }
    void showNewTagPrompt (std::function<void (const juce::String&, int, bool)> onOk) override { ++calls; newTagAnswer = onOk; }

    void showTagManagement (const juce::String& title, int, int,
                            std::function<void (const TagManagementChoice&)> onConfirm) override
    {
        ++calls;
        managementTitle = title;
        managementAnswer = onConfirm;
    }

    // Closes the newest toggle question as the user would.
    void answer (bool ok, bool toggleOn)
    {
        auto question = toggleQuestions.back();
        question.onClose (ok, toggleOn);
    }

    //==============================================================================
    // The item menu: answers with menuChoice, after running whileMenuOpen as
    // if it happened while the menu waited for the user (it may delete this).
    int show (const std::vector<ItemMenu::Entry>& entries) override
    {
        ++calls;
        menus.push_back (entries);
        const auto choice = menuChoice;

        if (auto meanwhile = std::move (whileMenuOpen))
            meanwhile();

        return choice;
    }

    //==============================================================================
    // Library dialogs.
    void show (const juce::String& title, const juce::String& body, int flags, const juce::String& okText,
               std::function<void (bool)> onClose) override
    {
        ++calls;
        boxes.push_back ({ title, body, okText, flags, std::move (onClose) });
    }

    void showMissingLibraries (const juce::String& title, const juce::String& message,
                               std::function<void (bool)> keepOrRemove, std::function<void()> locate) override
    {
        ++calls;
        missingTitle = title;
        missingMessage = message;
        keepOrRemoveHandler = std::move (keepOrRemove);
        locateHandler = std::move (locate);
    }

    // Answers with the next of folderChoices, after running whileChooserOpen.
    juce::Array<juce::File> chooseFolders (const juce::String&, const juce::File& start, bool several) override
    {
        ++calls;
        chooserStarts.add (start);
        chooserAllowedSeveral.push_back (several);
        juce::Array<juce::File> next;

        if (! folderChoices.empty())
        {
            next = folderChoices.front();
            folderChoices.pop_front();
        }

        if (auto meanwhile = std::move (whileChooserOpen))
            meanwhile();

        return next;
    }

    // Presses a button of the last box shown; its handler runs once.
    void answerBox (bool ok)
    {
        if (boxes.empty())
        {
            ADD_FAILURE() << "no box to answer";
            return;
        }

        auto handler = std::move (boxes.back().onClose);
        boxes.back().onClose = nullptr;

        if (handler)
            handler (ok);
    }

    juce::StringArray boxTitles() const
    {
        juce::StringArray titles;

        for (auto& box : boxes)
            titles.add (box.title);

        return titles;
    }

    //==============================================================================
    // Windows.
    void showComponent (const juce::String& title, juce::Component& content, int flags, int width, int height) override
    {
        ++calls;
        shownComponents.push_back ({ title, &content, flags, width, height });
    }

    std::unique_ptr<juce::Component> createAboutContent (int wrapper) override
    {
        ++calls;
        aboutWrapper = wrapper;
        return std::make_unique<juce::Component> ("about");
    }

    std::unique_ptr<juce::Component> createHelpPage() override { ++calls; return std::make_unique<juce::Component> ("help"); }

    std::unique_ptr<juce::KeyMappingEditorComponent> createKeyMappingEditor (juce::KeyPressMappingSet& mappings) override
    {
        ++calls;
        return std::make_unique<juce::KeyMappingEditorComponent> (mappings, true);
    }

    //==============================================================================
    FakeOverlay overlay;
    std::vector<Question> questions;
    std::deque<bool> scriptedAnswers;
    std::vector<ToastMessage> toasts;
    std::vector<juce::String> statuses;
    std::vector<Alert> alerts;

    std::vector<ToggleQuestion> toggleQuestions;
    std::vector<bool> addTagPrompts;
    std::function<void (const juce::String&, int, bool)> newTagAnswer;
    juce::String managementTitle;
    std::function<void (const TagManagementChoice&)> managementAnswer;

    std::vector<std::vector<ItemMenu::Entry>> menus;
    int menuChoice = 0;
    std::function<void()> whileMenuOpen;

    std::vector<Box> boxes;
    std::deque<juce::Array<juce::File>> folderChoices;
    juce::Array<juce::File> chooserStarts;
    // Runs as if while the chooser waited for the user (it may delete this).
    std::function<void()> whileChooserOpen;
    std::vector<bool> chooserAllowedSeveral;
    juce::String missingTitle, missingMessage;
    std::function<void (bool)> keepOrRemoveHandler;
    std::function<void()> locateHandler;

    std::vector<ShownComponent> shownComponents;
    int aboutWrapper = -1;

private:
    EditorServices lent;
    int calls = 0;
};

} // namespace vexa::test
