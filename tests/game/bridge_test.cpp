/*
 * Drives the native bridge through a scripted host and checks what the host and the callback see,
 * and in which order. Host overrides and the callback append text to one shared event list, so a
 * single vector comparison covers both sides. The fixture points the global bridge pointer at its
 * own record; send() raises a request, and the HostApplication answer functions later reach the
 * callback that request left pending.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "host/ScriptedHost.h"
#include "shell/JniURL.h"
#include "shell/Protocol.h"

namespace {

// Every host call and every callback, in the order they happened.
std::vector<std::string> gEvents;

class OrderHost : public ScriptedHost {
public:
    // The base runs first, so an event logged during its work would come before this one.
    void onSetTypeCall(int code) override {
        ScriptedHost::onSetTypeCall(code);
        gEvents.push_back("type " + std::to_string(code));
    }
    void onPerformNativeAction(const std::string& argument) override {
        ScriptedHost::onPerformNativeAction(argument);
        gEvents.push_back("perform '" + argument + "'");
    }
};

// The result arrives as a pointer to an int and is turned into text at once, so the pointer is not
// needed after the callback returns.
void recordCallback(void* result) {
    gEvents.push_back("callback " + std::to_string(*static_cast<int*>(result)));
}

class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        gEvents.clear();
        host.install();
        miOSBridge = &record;
    }
    // Both globals point at the fixture's own record, which dies with the fixture; left set, they
    // would dangle into the next test.
    void TearDown() override {
        host.uninstall();
        miOSBridge = nullptr;
        staticPointer = nullptr;
    }
    // A null item stays null on its way to the bridge, so "no item" is not confused with an item
    // of 0.
    void send(int code, int* item = nullptr) {
        std::int32_t copy = item ? *item : 0;
        miOSBridge->onNativeCall(recordCallback, item ? &copy : nullptr, code);
    }

    OrderHost host;
    NativeBridge::NativeHelper record;
};

}  // namespace

TEST_F(Bridge, EachCodeCallsTheHostAndItsCallbackInTheDocumentedOrder) {
    struct Case {
        int code;
        int item;
        std::vector<std::string> events;
    };
    // Order matters within a row: code 100 performs its action and then calls back with 1, while
    // the share request calls back with 1 before 'MAIL' is performed. Rows without a callback
    // entry prove that sending alone does not run it.
    const Case cases[] = {
        {protocol::kMainMenuShownRequest, 0, {"type 100", "perform ''", "callback 1"}},
        {protocol::kMoreGamesRequest, 0, {"type 20", "perform ''", "callback 20"}},
        {protocol::kPuzzleSolvedRequest, 0, {"type 24", "perform ''", "callback 1"}},
        {protocol::kRateRequest, 0, {"type 244", "perform ''"}},
        {protocol::kExitRequest, 0, {"type 989", "perform ''"}},
        {protocol::kShareRequest,
         protocol::kMailShare,
         {"type 488", "callback 1", "perform 'MAIL'"}},
        {protocol::kPurchaseRequest,
         protocol::kPackItems[2],
         {"type 188", "perform 'com.pinwheelapp.games.vuvaroviza.coin3'"}},
        {protocol::kOfferRequest, protocol::kVideoOffer, {"type 288", "perform 'VIDEO'"}},
        {protocol::kHelpRequest, protocol::kOthersHelp, {"type 388", "perform 'MAIL'"}},
        // A code no request has: the host hears it, and nothing is sent or called back.
        {555, 0, {"type 555"}},
    };
    for (const auto& c : cases) {
        gEvents.clear();
        int item = c.item;
        // An item of 0 in the table means that none is passed.
        send(c.code, c.item ? &item : nullptr);
        EXPECT_EQ(gEvents, c.events) << "code " << c.code;
        EXPECT_EQ(staticPointer, miOSBridge);
    }
}

TEST_F(Bridge, AnItemOutsideTheTableIsNeverSentToTheHost) {
    engine::CapturingLog log;
    int unknown = 101;
    send(188, &unknown);
    // A missing item is refused like an unknown one: the type is still reported, but the share's
    // early callback does not run either.
    send(488, nullptr);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"type 188", "type 488"}));
    EXPECT_TRUE(log.contains("no item for request 188"));
}

TEST_F(Bridge, WithoutTheHostMethodsNothingIsSentAndNoCallbackRuns) {
    // TearDown uninstalls again, so a second uninstall has to be harmless.
    host.uninstall();
    send(24);
    EXPECT_TRUE(gEvents.empty());
    EXPECT_EQ(onJniNativeMethodCall(miOSBridge), 0);
}

TEST_F(Bridge, AnswersReachThePendingCallbackAndExitAndAlertFilterOnTheCode) {
    int item = 250;
    send(188, &item);
    // Drops what the request itself logged, leaving only the answers to compare.
    gEvents.clear();
    HostApplication::answerPurchase(1);
    HostApplication::answerBonus(0);
    HostApplication::answerExit(1);   // not pending: 188 is
    HostApplication::answerAlert(1);  // not pending either
    EXPECT_EQ(gEvents, (std::vector<std::string>{"callback 1", "callback 0"}));

    send(244);
    gEvents.clear();
    HostApplication::answerExit(1);
    EXPECT_TRUE(gEvents.empty());

    send(989);
    gEvents.clear();
    HostApplication::answerExit(1);
    HostApplication::answerExit(0);  // an answer arriving twice is delivered twice
    EXPECT_EQ(gEvents, (std::vector<std::string>{"callback 1", "callback 0"}));

    // Set by hand on the record; the callback is still the one passed with request 989.
    record.type = 32;  // an alert request; no screen sends one
    HostApplication::answerAlert(2);
    EXPECT_EQ(gEvents.back(), "callback 2");
}

TEST_F(Bridge, BannerFunctionsCallTheHostMethodOfTheSameName) {
    showAdmobJNI();
    setAdmobVisibleJNI(3);
    setVisibleAdmobJNI(true);
    setAdmobVisibilityJNI("top");
    hideAdmobJNI();
    std::vector<HostCall> expected = {{"showAdmobJNI", std::string()},
                                      {"setAdmobVisibleJNI", 3},
                                      {"setVisibleAdmobJNI", true},
                                      {"setAdmobVisibilityJNI", std::string("top")},
                                      {"hideAdmobJNI", std::string()}};
    // The whole list is compared, so an additional or reordered call fails as well.
    EXPECT_EQ(host.calls(), expected);
}
