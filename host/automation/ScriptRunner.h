#pragma once
// Runs automation scripts against a GameSession, one command a line ('#' starts a comment):
//   wait S | wait-network | tap X Y | drag X1 Y1 X2 Y2 S | tap-text TEXT | key back |
//   host purchase|bonus|exit|alert N | host background|foreground | resize W H |
//   dump FILE | screenshot FILE | quit |
//   open-puzzle LEVEL INDEX | tap-letter LETTER
// Points are design points, origin bottom-left. After each command one line goes to the output:
// "ok" or "error: <message>".
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

class GameSession;

class ScriptRunner {
public:
    explicit ScriptRunner(GameSession& session);

    enum class Outcome { Continue, Quit, Failed };

    // Runs one line; `error` holds the message of a failed command.
    Outcome runLine(const std::string& line, std::string& error);
    // Runs every line of the stream as it arrives, printing "ok" / "error: ..." to `out` after
    // each command. Returns the process exit code: 0 at the end of the script, when the script
    // quit or the game ended; 1 after the first failed command (its message also goes to `err`).
    int run(std::istream& in, std::ostream& out, std::ostream& err);

    // Commands added by later parts of the game (or tests): name -> handler of the arguments.
    using Command = std::function<bool(const std::vector<std::string>& args, std::string& error)>;
    void addCommand(const std::string& name, Command command);

private:
    GameSession& mSession;
    std::map<std::string, Command> mCommands;
};
