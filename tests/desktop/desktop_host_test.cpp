/*
 * These tests send requests from the game's bridge to a DesktopHost and check the questions it
 * asks, the answers it returns and the lines it logs. A request that needs the player is held
 * until serviceRequests() runs, when the question goes to the fixture's callback and the result
 * comes back through recordAnswer. Notices and shares are answered without a question. Each test
 * must install a host before it sends anything, because SetUp only starts the game. The remaining
 * tests cover the host's text wrapping and the parsing of its policy names.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/host/CallInterface.h"
#include "engine/io/SettingsStore.h"
#include "host/automation/GameSession.h"
#include "host/desktop/DesktopHost.h"
#include "shell/JniURL.h"
#include "shell/Protocol.h"
#include "support/DesktopSupport.h"

using desktop_test::TempDir;

namespace {

std::vector<int> sAnswers;
// The bridge takes a plain function pointer, which cannot capture the fixture, so answers go to a
// static vector. The int is copied at once because the pointer belongs to the caller.
void recordAnswer(void* result) {
    sAnswers.push_back(*static_cast<int*>(result));
}

// The real game on the headless platform with the desktop host answering in place of the
// scripted one; the player's choice in each message box comes from `choice`.
class DesktopHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The vector outlives each fixture, so answers of an earlier test must be dropped here.
        sAnswers.clear();
        session.start();
        session.advance(0.5f);
    }
    // Builds a host with the given policy and puts it in place. The callback reads choice when the
    // question is asked, not when the host is built, so a test may change it between requests.
    // Calling this again replaces the previous host.
    void install(DesktopHost::Policy policy) {
        host = std::make_unique<DesktopHost>(policy, [this](const HostQuestion& q) {
            asked.push_back(q);
            return choice;
        });
        host->install();
    }
    // Sends a request the way the game does, through the bridge. Item 0 means no argument and is
    // passed as null. Otherwise the argument is the address of a local that is gone after the
    // call, so it has to be read before onNativeCall returns.
    void request(int code, int item) {
        std::int32_t local = item;
        miOSBridge->onNativeCall(&recordAnswer, item ? &local : nullptr, code);
    }

    // Declared before session, whose options take the folder's path, and therefore destroyed after
    // it.
    TempDir data;
    GameSession session{SessionOptions{.assetsDir = QUIZ_ASSETS_DIR, .dataDir = data.path()}};
    std::unique_ptr<DesktopHost> host;
    std::vector<HostQuestion> asked;
    // 1 stands for the yes button and 0 for the no button. -1 means that no message box could be
    // shown, which hands the decision to the policy.
    int choice = 1;
};

}  // namespace

TEST_F(DesktopHostTest, EachRequestAsksItsQuestionAndAnswersWithThePlayersChoice) {
    install(DesktopHost::Policy::Decline);
    // The second pack's amount and price are set in the game's store, and its question must quote
    // them: 300 coins for $2.49. Nothing is stored here for the first pack, which is expected at
    // 100 coins for $0.99.
    session.store().setIntegerForKey("Coin2_Amount", 300);
    session.store().setStringForKey("Coin2_PRICE_STRING", "$2.49");
    struct Case {
        int code, item, choice;
        std::string message, yes, no;
    };
    const Case cases[] = {
        {protocol::kPurchaseRequest, protocol::kPackItems[0], 1, "Buy 100 coins for $0.99?", "Buy",
         "Cancel"},
        {protocol::kPurchaseRequest, protocol::kPackItems[1], 0, "Buy 300 coins for $2.49?", "Buy",
         "Cancel"},
        {protocol::kOfferRequest, protocol::kVideoOffer, 1,
         "Watch a short video, then come back. Was it done?", "Done", "Not now"},
        {protocol::kOfferRequest, protocol::kFacebookOffer, 0,
         "Like our page on Facebook, then come back. Was it done?", "Done", "Not now"},
        {protocol::kHelpRequest, protocol::kOthersHelp, 1,
         "Send the picture of this puzzle, quizgame.png in the game's folder, to your friends "
         "on mail. Was it sent?",
         "Done", "Not now"},
        {protocol::kRateWithRewardRequest, 0, 0,
         "Rate the game in the store, then come back. Was it rated?", "Done", "Not now"},
        {protocol::kRateRequest, 0, 1, "Rate the game in the store, then come back. Was it rated?",
         "Done", "Not now"},
        {protocol::kExitRequest, 0, 0, "Do you want to leave the game?", "Leave", "Stay"},
    };
    for (const Case& c : cases) {
        asked.clear();
        sAnswers.clear();
        choice = c.choice;
        request(c.code, c.item);
        EXPECT_TRUE(sAnswers.empty()) << c.code << ": answered later, never inside the request";
        EXPECT_TRUE(asked.empty()) << c.code;
        // The question and its answer both belong to this call. The checks before it show that the
        // request alone neither asked nor answered, and the one at the end of the loop that
        // nothing stays queued.
        host->serviceRequests();
        ASSERT_EQ(asked.size(), 1u) << c.code;
        EXPECT_EQ(asked[0].message, c.message);
        EXPECT_EQ(asked[0].yes, c.yes);
        EXPECT_EQ(asked[0].no, c.no);
        EXPECT_EQ(sAnswers, std::vector<int>{c.choice}) << c.code;
        EXPECT_FALSE(host->hasPendingRequests());
    }
    EXPECT_FALSE(session.ended()) << "Stay keeps the game";
}

TEST_F(DesktopHostTest, WithoutAMessageBoxThePolicyAnswers) {
    choice = -1;
    // Both requests of a round must get the same answer, 1 under Approve and 0 under Decline,
    // since the callback returns -1 each time. Every round installs a new host with its own
    // policy.
    for (auto [policy, expected] :
         {std::pair{DesktopHost::Policy::Approve, 1}, std::pair{DesktopHost::Policy::Decline, 0}}) {
        install(policy);
        sAnswers.clear();
        request(protocol::kPurchaseRequest, protocol::kPackItems[2]);
        request(protocol::kOfferRequest, protocol::kRateOffer);
        host->serviceRequests();
        EXPECT_EQ(sAnswers, (std::vector<int>{expected, expected}));
        EXPECT_TRUE(session.log().contains("policy answers")) << expected;
    }
}

TEST_F(DesktopHostTest, NoticesAreLoggedAndAShareSaysWhereItsTextWent) {
    install(DesktopHost::Policy::Approve);
    request(protocol::kPuzzleSolvedRequest, 0);
    request(protocol::kPuzzleShownRequest, 0);
    request(protocol::kShareRequest, protocol::kMailShare);
    // A code no request has.
    request(77, 0);
    EXPECT_TRUE(asked.empty()) << "nothing is shown inside the game's frame";
    host->serviceRequests();
    // Four requests give three answers: the unknown code 77 is logged and recorded but its
    // callback is not called.
    EXPECT_EQ(sAnswers, (std::vector<int>{1, 1, 1}))
        << "the immediate answers of the notices and the share";
    for (const char* line :
         {"host: puzzle solved (24)", "host: puzzle screen shown (300)",
          "host: share the app on mail", "host: request 77 is not one this host knows"}) {
        EXPECT_TRUE(session.log().contains(line)) << line;
    }
    EXPECT_EQ(host->codes(),
              (std::vector<int>{protocol::kPuzzleSolvedRequest, protocol::kPuzzleShownRequest,
                                protocol::kShareRequest, 77}))
        << "every call is recorded";
    // Without a window there is no clipboard: the notice says so and gives the text instead.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Share");
    EXPECT_TRUE(asked[0].no.empty()) << "a notice has one button";
    // The notice has to carry the full text, since the player has no other way to get it without a
    // clipboard.
    EXPECT_NE(asked[0].message.find(DesktopHost::shareText()), std::string::npos);
    EXPECT_NE(DesktopHost::shareText().find("https://"), std::string::npos) << "the game's link";
}

// More opens the page with the opener, as one argument and without a shell; without an opener
// it says what it would have opened.
TEST_F(DesktopHostTest, MoreOpensTheMoreGamesPageOrSaysWhatItWouldOpen) {
    install(DesktopHost::Policy::Decline);
    const std::string opened = data.path() + "opened.txt";
    const std::string opener = data.path() + "opener";
    {
        std::ofstream script(opener);
        script << "#!/bin/sh\nprintf '%s' \"$1\" > " << opened << "\n";
    }
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    host->setOpener(opener);
    request(20, 0);
    host->serviceRequests();
    EXPECT_TRUE(asked.empty());
    // The opener is a separate process and may finish after serviceRequests() has returned, so the
    // test polls for its file every 10 ms, for about two seconds at most.
    for (int i = 0; i < 200 && !std::filesystem::exists(opened); ++i)
        ::usleep(10000);
    std::ifstream in(opened);
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(page, DesktopHost::moreGamesPage());
    EXPECT_EQ(page.rfind("https://", 0), 0u) << page;

    // A path that does not exist makes the launch fail, and the same request must then turn into a
    // notice containing the page's address.
    host->setOpener(data.path() + "no-such-opener");
    request(20, 0);
    host->serviceRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "More games");
    EXPECT_NE(asked[0].message.find(DesktopHost::moreGamesPage()), std::string::npos);
}

TEST(DesktopHostText, LongTextsAreWrappedAtSpaces) {
    const std::string text =
        "Send the picture of this puzzle, quizgame.png in the game's folder, to your friends "
        "on Facebook. Was it sent?\nsecond paragraph";
    const std::string wrapped = DesktopHost::wrap(text, 30);
    std::stringstream lines(wrapped);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_LE(line.size(), 30u) << line;
    // The first paragraph has 109 characters. Three lines of 30 with two breaks between them hold
    // only 92, so it needs at least four lines, and the second paragraph adds a fifth.
    EXPECT_GE(count, 5);
    std::string joined = wrapped;
    std::replace(joined.begin(), joined.end(), '\n', ' ');
    std::string flat = text;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    // Turning the line breaks back into spaces must restore the text exactly, which shows that
    // wrapping neither drops nor adds a character and keeps the paragraph break.
    EXPECT_EQ(joined, flat) << "only spaces become line breaks";
}

TEST_F(DesktopHostTest, AProductOrOfferItDoesNotKnowIsAnsweredAsNotDone) {
    install(DesktopHost::Policy::Approve);
    // Requests as another version of the game might send them, straight to the host's methods.
    for (auto [code, argument] : {std::pair{188, "com.example.unknown"}, std::pair{288, "MYSPACE"},
                                  std::pair{388, "FAX"}}) {
        // The bridge's fields are filled by hand because these requests bypass onNativeCall, which
        // would otherwise set up the callback that receives the answer.
        miOSBridge->type = code;
        miOSBridge->callback = &recordAnswer;
        staticPointer = miOSBridge;
        auto& calls = engine::host::CallInterface::getInstance();
        engine::host::MethodInfo type, action;
        ASSERT_TRUE(calls.getStaticMethodInfo(type, kHostActivityClass, "onSetTypeCall", "(I)V"));
        ASSERT_TRUE(calls.getStaticMethodInfo(action, kHostActivityClass, "onPerformNativeAction",
                                              "(Ljava/lang/String;)V"));
        // The type call comes first: the action's signature takes only a string, so the code has
        // to be known to the host before the action arrives.
        calls.callStaticVoidMethod(type, {code});
        calls.callStaticVoidMethod(action, {std::string(argument)});
    }
    host->serviceRequests();
    EXPECT_TRUE(asked.empty());
    // The policy is Approve, yet all three answers are 0. An unknown product or offer must be
    // refused before the player or the policy has a say, or the game would reward something that
    // never took place.
    EXPECT_EQ(sAnswers, (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(session.log().contains("cannot be carried out; answered 0"));
}

TEST_F(DesktopHostTest, TheBackKeyOnTheMainMenuAsksToLeaveAndLeaveEndsTheGame) {
    install(DesktopHost::Policy::Decline);
    choice = 0;
    session.pressBack();
    host->serviceRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Leave the game");
    EXPECT_FALSE(session.ended());
    // The same key now gets a yes. The policy is still Decline, so the game can end only because
    // the player's choice counts before the policy.
    choice = 1;
    session.pressBack();
    host->serviceRequests();
    EXPECT_TRUE(session.ended());
}

TEST(DesktopHostPolicy, ParsesApproveAndDeclineOnly) {
    DesktopHost::Policy policy = DesktopHost::Policy::Decline;
    EXPECT_TRUE(DesktopHost::parsePolicy("approve", policy));
    EXPECT_EQ(policy, DesktopHost::Policy::Approve);
    EXPECT_TRUE(DesktopHost::parsePolicy("decline", policy));
    EXPECT_EQ(policy, DesktopHost::Policy::Decline);
    // Names must match exactly: an empty name, another case, another word and a trailing space are
    // all refused.
    for (const char* bad : {"", "Approve", "yes", "approve "}) {
        EXPECT_FALSE(DesktopHost::parsePolicy(bad, policy)) << bad;
    }
}
