/*
 * Hands the game's requests to the page's JavaScript and takes the player's choices back.
 * onPerformNativeAction sorts each request into a notice, a share or a question and makes at most
 * one call to the page for it. The calls do not wait: a choice comes in later through
 * quiz_web_host_answer, which carries the request's code because nothing here remembers an open
 * question.
 */
#include "host/web/WebHost.h"

#include <emscripten.h>

#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "host/HostQuestions.h"
#include "shell/Protocol.h"

using engine::log;

// UTF8ToString copies each text into a JavaScript string during the call, so the page may keep
// them after the C++ strings behind the pointers are gone.
EM_JS(void, quiz_host_ask,
      (int code, const char* argument, const char* title, const char* message, const char* yes,
       const char* no, const char* picture),
      {
          Module.quizHost.ask({
              code : code,
              argument : UTF8ToString(argument),
              title : UTF8ToString(title),
              message : UTF8ToString(message),
              yes : UTF8ToString(yes),
              no : UTF8ToString(no),
              picture : UTF8ToString(picture)
          });
      });
EM_JS(void, quiz_host_share_app, (const char* channel),
      { Module.quizHost.shareApp(UTF8ToString(channel)); });
EM_JS(void, quiz_host_notice, (int code), { Module.quizHost.notice(code); });

void WebHost::onSetTypeCall(int code) {
    ScriptedHost::onSetTypeCall(code);
    if (!HostQuestions::isQuestion(code) && !HostQuestions::noticeFor(code) &&
        code != protocol::kShareRequest)
        log("host: request %d is not one this host knows; nothing done", code);
}

void WebHost::onPerformNativeAction(const std::string& argument) {
    ScriptedHost::onPerformNativeAction(argument);
    int code = pendingCode();
    if (const char* notice = HostQuestions::noticeFor(code)) {
        log("host: %s (%d)", notice, code);
        quiz_host_notice(code);
        return;
    }
    if (code == protocol::kShareRequest) {
        const char* channel = HostQuestions::channelName(argument);
        log("host: share the app on %s", channel ? channel : argument.c_str());
        quiz_host_share_app(channel ? channel : argument.c_str());
        return;
    }
    // What is left here is neither notice, share nor question; onSetTypeCall logs such codes.
    if (!HostQuestions::isQuestion(code))
        return;
    HostQuestion question;
    if (!HostQuestions::questionFor(code, argument, question)) {
        log("host: request %d with \"%s\" cannot be carried out; answered 0", code,
            argument.c_str());
        // Not inside the dispatcher's call: the page answers on its next turn.
        quiz_host_ask(code, argument.c_str(), "", "", "", "", "");
        return;
    }
    // The help request's picture is offered for download (and to the share sheet).
    std::string picture =
        code == protocol::kHelpRequest
            ? engine::FileService::getInstance().getWritablePath() + "quizgame.png"
            : "";
    quiz_host_ask(code, argument.c_str(), question.title.c_str(), question.message.c_str(),
                  question.yes.c_str(), question.no.c_str(), picture.c_str());
}

// C linkage keeps the name plain for JavaScript, and EMSCRIPTEN_KEEPALIVE stops the linker from
// dropping a function that no C++ code calls.
extern "C" EMSCRIPTEN_KEEPALIVE void quiz_web_host_answer(int code, int choice) {
    HostQuestions::answer(code, choice);
}
