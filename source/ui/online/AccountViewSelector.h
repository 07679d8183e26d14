#pragma once

#include "online/StoreAccount.h"
#include "ui/online/AccountPanelView.h"
#include "ui/online/LoginView.h"

namespace vexa
{

class LayoutState;

// The side panel's account tab: the login page while nobody is logged in,
// the account page once a login holds; switches the sample table's
// download-status column with it. Message thread.
class AccountViewSelector : public ActionComponent,
                            public juce::ChangeListener
{
public:
    AccountViewSelector();
    ~AccountViewSelector() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The sample table's download-status column in the layout's visibleColumns.
    static constexpr int downloadStatusColumnBit = 0x800;

    LoginView& getLoginView() noexcept { return loginView; }
    AccountPanelView& getAccountPanel() noexcept { return accountPanel; }

private:
    void applyLoginState();
    int headerHeight() const;

    LoginView loginView;
    AccountPanelView accountPanel;
    juce::SharedResourcePointer<StoreAccount> store;
    LayoutState* layout = nullptr;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccountViewSelector)
};

} // namespace vexa
