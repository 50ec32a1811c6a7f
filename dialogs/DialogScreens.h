#pragma once
// What a dialog asks of the screen it lives on. The main menu and the puzzle screen take the
// roles of the dialogs they hold; a dialog finds the screen of the running scene by its tags
// (dialogkit::runningScreen) and calls it through these, so a scene without that screen simply
// hears nothing.

// The coin shop's screens (main menu and puzzle screen).
class ShopScreen {
public:
    virtual ~ShopScreen() = default;
    // A purchase of the pack with this item code has gone through and `credited` coins were
    // credited: the screen shows them.
    virtual void onPurchaseSuccessfull(int item, int credited) = 0;
    virtual void onPurchaseFail() = 0;
    virtual void onAfterCloseStore() = 0;
};

// The free-coins dialog's screen (puzzle screen).
class BonusScreen {
public:
    virtual ~BonusScreen() = default;
    // The offer with this item code is done and paid: the screen closes the dialog.
    virtual void onBonusSuccessful(int item) = 0;
    virtual void onBonusFail() = 0;
    // Whether every offer, the switched-off ones included, is done.
    virtual void onAfterCloseBonus(bool allDone) = 0;
};

// The help dialog's screen (puzzle screen).
class HelpScreen {
public:
    virtual ~HelpScreen() = default;
    virtual void onHelpSuccessful(int item) = 0;
    virtual void onHelpFail() = 0;
    virtual void onAfterCloseHelp() = 0;
};

// The share dialog's screen (main menu).
class ShareScreen {
public:
    virtual ~ShareScreen() = default;
    virtual void onAfterCloseShare() = 0;
};

// The message dialog layer's screen (main menu).
class ExtraScreen {
public:
    virtual ~ExtraScreen() = default;
    virtual void onAfterCloseExtra() = 0;
};
