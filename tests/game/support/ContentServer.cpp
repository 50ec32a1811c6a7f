/*
 * Starts the Python server as a child process and learns its address from the first line it
 * prints. The constructor forks with a pipe as the child's standard output and blocks on that
 * line; the destructor ends the child and reaps it. The URL stays empty if any step fails.
 */
#include "support/ContentServer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

ContentServer::ContentServer(const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {"python3", std::string(QUIZ_SOURCE_DIR) + "/server/serve",
                                     "--host",  "127.0.0.1",
                                     "--port",  "0"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    int out[2];
    if (pipe(out) != 0)
        return;
    mPid = fork();
    if (mPid == 0) {
        dup2(out[1], STDOUT_FILENO);
        // The request log is kept out of the test output.
        if (std::getenv("QUIZ_SERVER_LOG") == nullptr) {
            if (std::FILE* null = std::fopen("/dev/null", "w"))
                dup2(fileno(null), STDERR_FILENO);
        }
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // With the parent's write end closed, a child that dies early gives fgets end-of-file instead
    // of an endless wait.
    close(out[1]);
    if (mPid < 0) {
        close(out[0]);
        return;
    }
    // The first line names the address; reading it waits until the server listens.
    std::FILE* stream = fdopen(out[0], "r");
    char line[256] = {};
    if (stream && std::fgets(line, sizeof line, stream)) {
        std::string text(line);
        const std::string prefix = "listening on ";
        if (text.rfind(prefix, 0) == 0) {
            mUrl = text.substr(prefix.size());
            while (!mUrl.empty() && (mUrl.back() == '\n' || mUrl.back() == '\r'))
                mUrl.pop_back();
        }
    }
    if (stream)
        std::fclose(stream);
}

ContentServer::~ContentServer() {
    if (mPid <= 0)
        return;
    // waitpid follows the signal so that no zombie process remains.
    kill(mPid, SIGTERM);
    int status = 0;
    waitpid(mPid, &status, 0);
}
