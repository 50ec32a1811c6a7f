#pragma once
// What a phone's host asks the player for each request it must answer, and how the answer goes
// back: the texts and buttons of the purchase, offer, rating, help and exit questions, shared by
// the desktop's message boxes and the web page's dialogs.
#include <string>

// What the host asks the player: the affirmative button answers 1, the other 0.
struct HostQuestion {
    std::string title;
    std::string message;
    std::string yes;
    std::string no;
};

namespace HostQuestions {

// The question a request asks; false for the requests that are only noted (or carry an argument
// this host does not know).
bool questionFor(int code, const std::string& argument, HostQuestion& question);
// The requests the player is asked about: rating (both), purchase, offer, help and exit.
bool isQuestion(int code);
// The log text of a notice (more games, puzzle solved, a screen shown); null for other codes.
const char* noticeFor(int code);
// The name of a share or help channel word ("FB" is "Facebook"); null for an unknown word.
const char* channelName(const std::string& word);
// The player's choice (1 the affirmative button, 0 the other) through the entry point of the
// request: a purchase's, the exit question's, or the bonus one for the others.
void answer(int code, int choice);

}  // namespace HostQuestions
