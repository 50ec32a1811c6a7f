/*
 * Reads a script line by line and turns each line into calls on the game session. The constructor
 * fills a table from command names to handlers; runLine cuts comments, splits the line and
 * dispatches it, and run answers on the output stream and stops at the first failure. A handler
 * gets the words after the command name and reports trouble by filling `error` and returning
 * false. The handlers hold a reference to the session through this object, so the session must
 * outlive the runner.
 */
#include "host/automation/ScriptRunner.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>

#include "engine/io/SettingsStore.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Scene.h"
#include "host/HostApplication.h"
#include "host/automation/GameSession.h"
#include "host/automation/ScreenProbe.h"
#include "puzzle/Game.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"

namespace {

// Splits at any whitespace, so runs of blanks collapse and the '\r' of a Windows line ending
// vanishes.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

bool number(const std::string& text, float& value) {
    char* end = nullptr;
    errno = 0;
    double parsed = std::strtod(text.c_str(), &end);
    // The empty text needs its own test, because strtod stops at once on it and leaves `end` at
    // the closing zero, as if all had been read. "3x" fails on the leftover x, "1e999" on errno,
    // and "nan" and "inf", which strtod accepts, on isfinite.
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(parsed))
        return false;
    value = static_cast<float>(parsed);
    return true;
}

bool integer(const std::string& text, int& value) {
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(text.c_str(), &end, 10);
    // The range test matters where long is wider than int: there "3000000000" parses without an
    // error and is caught here. Where long has 32 bits, errno catches it.
    if (text.empty() || *end != '\0' || errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

// The count must match exactly, so an extra word fails as much as a missing one. After a failure
// `values` may be partly filled and must not be used.
bool numbers(const std::vector<std::string>& args, size_t count, std::vector<float>& values,
             std::string& error) {
    if (args.size() != count) {
        error = "expected " + std::to_string(count) + " numbers";
        return false;
    }
    values.resize(count);
    for (size_t i = 0; i < count; ++i) {
        if (!number(args[i], values[i])) {
            error = "not a number: " + args[i];
            return false;
        }
    }
    return true;
}

// Everything after the command word, as typed (tap-text takes a text with spaces).
std::string rest(const std::string& line, const std::string& command) {
    // The first occurrence is the command itself, since the caller passes the first word of this
    // very line. Blanks inside the text survive, which joining the split words would lose:
    // "tap-text  Play   now" gives "Play   now".
    size_t start = line.find(command) + command.size();
    size_t first = line.find_first_not_of(" \t", start);
    if (first == std::string::npos)
        return {};
    size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

}  // namespace

ScriptRunner::ScriptRunner(GameSession& session) : mSession(session) {
    addCommand("wait", [this](const auto& args, std::string& error) {
        std::vector<float> v;
        if (!numbers(args, 1, v, error))
            return false;
        // The comma form sets the message and yields false in one statement; the same idiom is
        // used throughout the handlers. Zero is allowed.
        if (v[0] < 0)
            return (error = "negative wait"), false;
        mSession.advance(v[0]);
        return true;
    });
    // The network runs on real worker threads: this waits until none runs and then lets one frame
    // deliver what they posted.
    addCommand("wait-network", [this](const auto& args, std::string& error) {
        if (!args.empty())
            return (error = "wait-network takes no arguments"), false;
        mSession.waitForNetwork();
        return true;
    });
    addCommand("tap", [this](const auto& args, std::string& error) {
        std::vector<float> v;
        if (!numbers(args, 2, v, error))
            return false;
        mSession.tap({v[0], v[1]});
        return true;
    });
    addCommand("drag", [this](const auto& args, std::string& error) {
        std::vector<float> v;
        if (!numbers(args, 5, v, error))
            return false;
        // The first four numbers are the start and end points, x before y; the fifth is passed on
        // as the last argument.
        mSession.drag({v[0], v[1]}, {v[2], v[3]}, v[4]);
        return true;
    });
    addCommand("key", [this](const auto& args, std::string& error) {
        if (args.size() != 1 || args[0] != "back")
            return (error = "only 'key back' is known"), false;
        mSession.pressBack();
        return true;
    });
    addCommand("host", [this](const auto& args, std::string& error) {
        // The two one-word forms are tried first, because everything after them needs a name and
        // an integer. So "host foo" gets the usage message, while "host foo 1" gets as far as
        // "unknown host answer: foo".
        if (args.size() == 1 && args[0] == "background")
            return mSession.enterBackground(), true;
        if (args.size() == 1 && args[0] == "foreground")
            return mSession.enterForeground(), true;
        int value = 0;
        if (args.size() != 2 || !integer(args[1], value)) {
            return (error = "expected host purchase|bonus|exit|alert N or background|foreground"),
                   false;
        }
        if (args[0] == "purchase") {
            HostApplication::answerPurchase(value);
        } else if (args[0] == "bonus") {
            HostApplication::answerBonus(value);
        } else if (args[0] == "exit") {
            HostApplication::answerExit(value);
        } else if (args[0] == "alert") {
            HostApplication::answerAlert(value);
        } else {
            return (error = "unknown host answer: " + args[0]), false;
        }
        return true;
    });
    addCommand("resize", [this](const auto& args, std::string& error) {
        std::vector<float> v;
        if (!numbers(args, 2, v, error))
            return false;
        // The limits are tested before the cast, so 15.9 is refused rather than cut to 15, while
        // 640.9 passes and becomes 640.
        if (v[0] < 16 || v[1] < 16 || v[0] > 8192 || v[1] > 8192)
            return (error = "the frame must be 16 to 8192 pixels each way"), false;
        mSession.resize(static_cast<int>(v[0]), static_cast<int>(v[1]));
        return true;
    });
    addCommand("dump", [this](const auto& args, std::string& error) {
        // Arguments are split at blanks, so a file name containing a space arrives as two words
        // and is refused; the same goes for screenshot.
        if (args.size() != 1)
            return (error = "expected dump FILE"), false;
        if (!mSession.dumpToFile(args[0]))
            return (error = "could not write " + args[0]), false;
        return true;
    });
    addCommand("screenshot", [this](const auto& args, std::string& error) {
        if (args.size() != 1)
            return (error = "expected screenshot FILE"), false;
        if (!mSession.screenshot(args[0]))
            return (error = "could not write " + args[0]), false;
        return true;
    });
    // A test aid: stores the progress and pushes the puzzle scene straight over the running one,
    // skipping the level list that players choose a level on.
    addCommand("open-puzzle", [this](const auto& args, std::string& error) {
        int level = 0, index = 0;
        if (args.size() != 2 || !integer(args[0], level) || !integer(args[1], index)) {
            return (error = "expected open-puzzle LEVEL INDEX"), false;
        }
        auto& store = mSession.store();
        // The stored progress and the values in memory are both set before the scene is built, so
        // whichever of them is read during the build shows the new puzzle. The numbers are not
        // checked for range here, and if the build fails they stay changed.
        store.setIntegerForKey(keys::CURRENT_PUZZLE_LEVEL, level);
        store.setIntegerForKey(keys::CURRENT_PUZZLE_INDEX, index);
        store.flush();
        mCurrentPuzzleLevel = level;
        mCurrentPuzzleIndex = index;
        engine::Scene* scene = Game::scene();
        if (!scene)
            return (error = "the puzzle scene could not be built"), false;
        engine::Director::getInstance()->pushScene(scene);
        mSession.frame();
        return true;
    });
    // Taps a pool letter of the puzzle screen that shows LETTER and stands in its slot.
    addCommand("tap-letter", [this](const auto& args, std::string& error) {
        if (args.size() != 1 || args[0].empty())
            return (error = "expected tap-letter LETTER"), false;
        ScreenProbe probe(mSession);
        // Asked separately so that the script can tell a wrong screen from a letter that is not
        // available.
        if (!probe.puzzle())
            return (error = "the puzzle screen is not shown"), false;
        if (probe.tapPoolLetter(args[0]))
            return true;
        return (error = "no pool letter shows " + args[0]), false;
    });
}

void ScriptRunner::addCommand(const std::string& name, Command command) {
    // Assignment replaces a command registered earlier under the same name. "quit" and "tap-text"
    // cannot be replaced this way, since runLine handles them before it looks in the table.
    mCommands[name] = std::move(command);
}

ScriptRunner::Outcome ScriptRunner::runLine(const std::string& rawLine, std::string& error) {
    // Without a '#' find returns npos and the whole line is kept; "wait 2 # pause" becomes "wait 2
    // ". The cut applies to every command, so a text for tap-text cannot contain '#'.
    std::string line = rawLine.substr(0, rawLine.find('#'));
    std::vector<std::string> parts = words(line);
    if (parts.empty())
        return Outcome::Continue;
    const std::string command = parts[0];
    if (command == "quit")
        return Outcome::Quit;
    // Stays outside the table because it needs the line as typed, while table commands receive
    // split words.
    if (command == "tap-text") {
        std::string text = rest(line, command);
        if (text.empty())
            return (error = "expected tap-text TEXT"), Outcome::Failed;
        if (!mSession.tapText(text)) {
            error = "no node on screen shows \"" + text + "\"";
            return Outcome::Failed;
        }
        return Outcome::Continue;
    }
    auto found = mCommands.find(command);
    if (found == mCommands.end()) {
        error = "unknown command: " + command;
        return Outcome::Failed;
    }
    // Drops the command name, so that a handler's args[0] is its first argument.
    parts.erase(parts.begin());
    return found->second(parts, error) ? Outcome::Continue : Outcome::Failed;
}

// Returns 0 when the input ends, on "quit" or once the session has ended, and 1 on the first
// failed line; the lines after that one are not run.
int ScriptRunner::run(std::istream& in, std::ostream& out, std::ostream& err) {
    for (std::string line; std::getline(in, line);) {
        std::string error;
        Outcome outcome = runLine(line, error);
        // Tested on the raw line after runLine, which answers Continue for such lines without
        // doing anything. Skipping them keeps one answer per command, so a program driving the
        // game can match answers to what it sent.
        if (line.substr(0, line.find('#')).find_first_not_of(" \t\r") == std::string::npos) {
            continue;  // blank lines and comments get no answer
        }
        if (outcome == Outcome::Failed) {
            out << "error: " << error << std::endl;
            err << "quizgame: " << error << std::endl;
            return 1;
        }
        // std::endl flushes, so a reader at the other end of a pipe sees the answer before the
        // next line is read. "quit" gets its "ok" as well, before the loop ends.
        out << "ok" << std::endl;
        if (outcome == Outcome::Quit || mSession.ended())
            return 0;
    }
    return 0;
}
