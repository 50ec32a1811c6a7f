#pragma once
// Child processes for the desktop tests and benchmarks: started with extra environment in a
// process group of their own, their output to a file, waited for with a limit, and their
// processor time read. Header-only so the benchmarks can use it too.
//
// Waiting here is on real time, as a window runs on real time; every wait is for a condition
// (a socket, a window, a file, a settled screen) with a limit, never a fixed pause.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace xsession {

using Clock = std::chrono::steady_clock;

// The full path of a program on PATH; empty when it is not installed.
inline std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string full = dir + "/" + name;
        if (::access(full.c_str(), X_OK) == 0)
            return full;
    }
    return {};
}

// Polls `done` every 20 ms until it holds or `seconds` have passed.
inline bool waitFor(const std::function<bool()>& done, double seconds) {
    auto limit = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A child process with extra environment variables, its output to a file.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // Asked to end first, so that it can clean up after itself (Xvfb removes its lock file).
    ~Process() {
        signal(SIGTERM);
        if (wait(5) < 0)
            kill(SIGKILL);
    }

    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& outputFile) {
        std::vector<std::string> environment = env;
        for (char** e = environ; *e; ++e)
            environment.emplace_back(*e);
        std::vector<char*> args, envs;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        for (const auto& e : environment)
            envs.push_back(const_cast<char*>(e.c_str()));
        args.push_back(nullptr);
        envs.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // A group of its own, so that what it starts (a message box runs in a child) goes with it.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        int rc = posix_spawn(&mPid, args[0], &actions, &attributes, args.data(), envs.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            mPid = -1;
        return mPid > 0;
    }
    pid_t pid() const { return mPid; }
    bool running() {
        if (mPid <= 0)
            return false;
        int status = 0;
        pid_t r = ::waitpid(mPid, &status, WNOHANG);
        if (r == 0)
            return true;
        if (r == mPid)
            mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        mPid = -1;
        return false;
    }
    void signal(int sig) const {
        if (mPid > 0)
            ::kill(mPid, sig);
    }
    // Waits for the end; the exit status, or -1 when it did not end in time.
    int wait(double seconds) {
        if (!waitFor([&] { return !running(); }, seconds))
            return -1;
        return mStatus;
    }
    void kill(int sig) {
        if (mPid <= 0)
            return;
        ::kill(-mPid, sig);
        int status = 0;
        ::waitpid(mPid, &status, 0);
        mPid = -1;
    }
    // Processor time the process has used, user and system, in seconds.
    double cpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(mPid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::size_t close = text.rfind(')');
        if (close == std::string::npos)
            return -1;
        std::istringstream fields(text.substr(close + 2));
        std::string skip;
        for (int i = 0; i < 11; ++i)
            fields >> skip;  // state .. cmajflt
        double user = 0, system = 0;
        fields >> user >> system;
        return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

private:
    pid_t mPid = -1;
    int mStatus = -1;
};

// Runs a command line and returns what it printed (standard output only).
inline std::string capture(const std::string& command, int* status = nullptr) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        int rc = ::pclose(pipe);
        if (status)
            *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    return output;
}

}  // namespace xsession
