// The pack download and install from a real static file server (nginx, started here on
// 127.0.0.1 with the configuration in tests/game/nginx): a whole download, a download resumed
// through a range request while the archive's entity tag still matches, and a fresh one when it
// no longer does.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "engine/platform/headless/HeadlessDriver.h"
#include "state/SettingsKeys.h"
#include "support/DownloaderFixture.h"
#include "support/TempDir.h"
#include "support/UpdateRecorder.h"
#include "support/ZipWriter.h"
#include "update/QZXAssetsManager.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";

int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bool ok = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    close(fd);
    return ok ? ntohs(address.sin_port) : 0;
}

bool accepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// nginx in the foreground with the test's configuration, serving `dir`/www; stopped with the
// object.
class StaticServer {
public:
    explicit StaticServer(const std::string& dir) {
        std::ifstream in(std::string(QUIZ_SOURCE_DIR) + "/tests/game/nginx/packs.conf");
        std::stringstream text;
        text << in.rdbuf();
        std::string conf = text.str();
        mPort = freePort();
        for (auto [key, value] : {std::pair<std::string, std::string>{"@DIR@", dir},
                                  {"@PORT@", std::to_string(mPort)}}) {
            for (std::size_t at; (at = conf.find(key)) != std::string::npos;)
                conf.replace(at, key.size(), value);
        }
        const std::string confPath = dir + "/packs.conf";
        std::ofstream(confPath) << conf;
        const std::string errors = dir + "/error.log";
        mPid = fork();
        if (mPid == 0) {
            execl(kNginx, kNginx, "-e", errors.c_str(), "-p", dir.c_str(), "-c", confPath.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // Waiting for a real server to listen, not for game time.
        for (int i = 0; i < 500 && mPid > 0 && !accepts(mPort); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~StaticServer() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }
    bool running() const { return mPid > 0 && accepts(mPort); }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(mPort) + path;
    }

private:
    pid_t mPid = -1;
    int mPort = 0;
};

// The entity tag nginx gives a static file: its modification time and size in hexadecimal.
std::string nginxTag(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    char tag[64];
    std::snprintf(tag, sizeof tag, "\"%llx-%llx\"", static_cast<unsigned long long>(info.st_mtime),
                  static_cast<unsigned long long>(info.st_size));
    return tag;
}

class NginxPack : public DownloaderFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kNginx)) << "nginx is installed by tools/setup";
        DownloaderFixture::SetUp();
        fs::create_directories(mDir.path() + "www/packs");
        writeZip(pack(),
                 {{.name = "pack7/puzzlelist.plist", .content = catalogueXml("CAT:a|OWL:a")},
                  {.name = "pack7/img/a.png", .content = kPicture}});
    }
    std::string pack() const { return mDir.path() + "www/packs/pack1.zip"; }
    void download(const std::string& url) {
        mManager->setResourceUrl(url);
        mManager->update();
        QZXAssetsManager::waitForWorkers();
        mDriver.step();
    }
    // What an interrupted download leaves: the archive's first half and the resume record.
    void keepFirstHalf(const std::string& url, const std::string& tag) {
        std::ifstream in(pack(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(storage() + QZXAssetsManager::kTempPackageName, std::ios::binary)
            << bytes.substr(0, bytes.size() / 2);
        std::ofstream(storage() + QZXAssetsManager::kResumeRecordName) << url << "\n"
                                                                       << tag << "\n";
    }
    void expectInstalled() {
        EXPECT_TRUE(mRecorder.errors.empty());
        EXPECT_EQ(mRecorder.installs, 1);
        EXPECT_EQ(FileService::getInstance().getStringFromFile(storage() + "pack7/img/a.png"),
                  kPicture);
        EXPECT_EQ(SettingsStore::getInstance().getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR),
                  "pack7");
        EXPECT_FALSE(fs::exists(storage() + QZXAssetsManager::kTempPackageName));
        EXPECT_FALSE(fs::exists(storage() + QZXAssetsManager::kResumeRecordName));
    }

    const std::string kPicture = noiseBytes(400000, 11);
};

}  // namespace

TEST_F(NginxPack, ADownloadFromAStaticServerInstalls) {
    StaticServer server(mDir.path());
    ASSERT_TRUE(server.running()) << "see " << mDir.path() << "error.log";
    download(server.url("/packs/pack1.zip"));
    expectInstalled();
    ASSERT_FALSE(mRecorder.progress.empty());
    EXPECT_EQ(mRecorder.progress.back(), 100);
}

TEST_F(NginxPack, AKeptHalfIsResumedByRangeOnlyWhileItsTagMatches) {
    StaticServer server(mDir.path());
    ASSERT_TRUE(server.running()) << "see " << mDir.path() << "error.log";
    const std::string url = server.url("/packs/pack1.zip");
    keepFirstHalf(url, nginxTag(pack()));
    download(url);
    expectInstalled();
    // The first percentage already counts the half that was kept.
    ASSERT_FALSE(mRecorder.progress.empty());
    EXPECT_GE(mRecorder.progress.front(), 49);

    // A half kept from an archive since replaced: the server sends the whole new one.
    mRecorder = {};
    fs::remove_all(storage() + "pack7");
    SettingsStore::getInstance().setIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT, 0);
    keepFirstHalf(url, "\"0-0\"");
    download(url);
    expectInstalled();
}
