#pragma once
// The reference content server (server/serve) as a child process on 127.0.0.1 and a port the
// system picks, stopped with the object.
#include <sys/types.h>

#include <string>
#include <vector>

class ContentServer {
public:
    // `arguments` go to server/serve after --host and --port (e.g. {"--packs", dir, "--fault",
    // "cut"}).
    explicit ContentServer(const std::vector<std::string>& arguments = {});
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    bool running() const { return !mUrl.empty(); }
    // "http://127.0.0.1:PORT"
    const std::string& url() const { return mUrl; }

private:
    pid_t mPid = -1;
    std::string mUrl;
};
