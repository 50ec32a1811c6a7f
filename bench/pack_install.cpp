// Installing a content pack from the local content server: our staged install (download, unpack
// into the staging folder with every check, move into place and record the keys) against
// `curl -o` followed by `unzip -o` of the same archive from the same server, side by side in one
// run, and the memory of our install for a 10 MB and a 100 MB archive. Debian's unzip is Info-ZIP
// UnZip with its own inflate (it is not linked with zlib: `unzip -v` lists no USE_ZLIB), and
// Debian ships no Info-ZIP build that is, so that comparison cannot be made here.
//
// Each install runs in a child process so that its peak resident memory can be read alone.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchResult.h"
#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "update/QZXAssetsManager.h"

namespace fs = std::filesystem;

namespace {

// `files` incompressible files of `fileBytes` each, in folders of 100, deflated as packs are.
bool makeArchive(const std::string& path, int files, std::size_t fileBytes) {
    if (fs::exists(path))
        return true;
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    std::mt19937_64 random(files);
    std::vector<unsigned char> data(fileBytes);
    for (int i = 0; i < files; ++i) {
        for (std::size_t j = 0; j < fileBytes; j += 8) {
            std::uint64_t v = random();
            std::copy_n(reinterpret_cast<unsigned char*>(&v),
                        std::min<std::size_t>(8, fileBytes - j),
                        data.begin() + static_cast<long>(j));
        }
        std::string name =
            "bigpack/set" + std::to_string(i / 100) + "/pz_" + std::to_string(i) + ".png";
        zip_fileinfo info{};
        if (zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, Z_BEST_SPEED) != ZIP_OK ||
            zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK) {
            zipClose(zip, nullptr);
            return false;
        }
    }
    return zipClose(zip, nullptr) == ZIP_OK;
}

struct Server {
    pid_t pid = -1;
    std::string url;
};

Server startServer(const std::string& packs) {
    Server server;
    int out[2];
    if (pipe(out) != 0)
        return server;
    server.pid = fork();
    if (server.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        if (std::FILE* null = std::fopen("/dev/null", "w"))
            dup2(fileno(null), STDERR_FILENO);
        std::string serve = std::string(QUIZ_SOURCE_DIR) + "/server/serve";
        execlp("python3", "python3", serve.c_str(), "--port", "0", "--packs", packs.c_str(),
               nullptr);
        _exit(127);
    }
    close(out[1]);
    std::FILE* stream = fdopen(out[0], "r");
    char line[256] = {};
    if (stream && std::fgets(line, sizeof line, stream)) {
        server.url = line + std::string("listening on ").size();
        while (!server.url.empty() && server.url.back() == '\n')
            server.url.pop_back();
    }
    if (stream)
        std::fclose(stream);
    return server;
}

struct Run {
    double seconds = 0;
    long peakKb = 0;
    bool ok = false;
};

// Runs `body` in a child process; its time, peak resident memory and success.
Run inChild(const std::function<bool()>& body) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0)
        _exit(body() ? 0 : 1);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

Run ourInstall(const std::string& url, const std::string& into) {
    fs::remove_all(into);
    fs::create_directories(into);
    return inChild([&] {
        auto& files = engine::FileService::getInstance();
        files.setWritablePath(into);
        engine::SettingsStore::getInstance().open(into + "settings.sqlite");
        QZXAssetsManager* manager = QZXAssetsManager::create(url, into);
        bool ok =
            manager && manager->downLoad() && manager->uncompress() && manager->installStaged();
        engine::SettingsStore::getInstance().close();
        return ok;
    });
}

Run curlAndUnzip(const std::string& url, const std::string& into) {
    fs::remove_all(into);
    fs::create_directories(into);
    return inChild([&] {
        std::string archive = into + "pack.zip";
        std::string command = "curl -s -f -o '" + archive + "' '" + url + "' && unzip -o -q '" +
                              archive + "' -d '" + into + "'";
        return std::system(command.c_str()) == 0;
    });
}

// The unpacked pictures under a folder: both sides must have written all of them.
int pictures(const std::string& folder) {
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".png")
            ++count;
    }
    return count;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string loadAverage() {
    char text[128] = {};
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(text, sizeof text, file))
            text[0] = 0;
        std::fclose(file);
    }
    std::string load(text);
    return load.substr(0, load.find(' ', load.find(' ', load.find(' ') + 1) + 1));
}

}  // namespace

int main() {
    std::string root = (fs::temp_directory_path() / "bench-pack-install/").string();
    std::string packs = root + "packs/";
    fs::create_directories(packs);
    if (!makeArchive(packs + "big.zip", 1000, 100 * 1000) ||
        !makeArchive(packs + "small.zip", 100, 100 * 1000)) {
        std::fprintf(stderr, "could not write the archives\n");
        return 1;
    }
    Server server = startServer(packs);
    if (server.url.empty()) {
        std::fprintf(stderr, "the content server did not start\n");
        return 1;
    }
    std::string big = server.url + "/packs/big.zip";
    std::vector<double> ours, theirs, ratios;
    bool ok = true;
    std::printf("load average before: %s\n", loadAverage().c_str());
    // Alternating, so that neither side always finds a warmer cache.
    for (int round = 0; round < 7; ++round) {
        Run a = ourInstall(big, root + "ours/");
        Run b = curlAndUnzip(big, root + "theirs/");
        ok = ok && a.ok && b.ok && pictures(root + "ours/") == 1000 &&
             pictures(root + "theirs/") == 1000;
        ours.push_back(a.seconds);
        theirs.push_back(b.seconds);
        ratios.push_back(a.seconds / b.seconds);
        std::printf("round %d: ours %.3f s, curl + unzip %.3f s\n", round + 1, a.seconds,
                    b.seconds);
    }
    Run small = ourInstall(server.url + "/packs/small.zip", root + "ours/");
    Run large = ourInstall(big, root + "ours/");
    kill(server.pid, SIGTERM);
    waitpid(server.pid, nullptr, 0);
    fs::remove_all(root + "ours/");
    fs::remove_all(root + "theirs/");
    if (!ok || !small.ok || !large.ok) {
        std::fprintf(stderr, "an install failed\n");
        return 1;
    }
    double ratio = median(ours) / median(theirs);
    std::printf("median: ours %.3f s (%.3f-%.3f), curl -o + unzip -o %.3f s (%.3f-%.3f)\n",
                median(ours), *std::min_element(ours.begin(), ours.end()),
                *std::max_element(ours.begin(), ours.end()), median(theirs),
                *std::min_element(theirs.begin(), theirs.end()),
                *std::max_element(theirs.begin(), theirs.end()));
    std::printf("ratio per round: median %.2f, range %.2f-%.2f; load average after: %s\n",
                median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), loadAverage().c_str());
    std::printf("peak memory: 10 MB archive %ld KB, 100 MB archive %ld KB\n", small.peakKb,
                large.peakKb);
    bench::reportResult("install 100 MB / 1,000 files, time vs curl -o + unzip -o",
                        bench::format("%.2fx", ratio), "<= 1.10x", ratio <= 1.10);
    double growthMb = (large.peakKb - small.peakKb) / 1024.0;
    bench::reportResult("install peak memory growth, 10 MB -> 100 MB archive",
                        bench::format("%.1f MB", growthMb), "flat (< 4 MB)", growthMb < 4.0);
    return 0;
}
