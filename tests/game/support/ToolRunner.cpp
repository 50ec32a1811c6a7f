/*
 * Runs command lines and collects their results, and makes and reads the files those commands work
 * on. Paths go through quote before they enter a command line, since run hands the line to a
 * shell. The PNG, catalogue and ZIP helpers work in memory, with writeFile creating the folders a
 * file needs. A test can read a pack with readZip and pass the entries to extractZip to get them
 * as files.
 */
#include "ToolRunner.h"

#include <minizip/unzip.h>
#include <sys/wait.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tooltest {

namespace fs = std::filesystem;

RunResult run(const std::string& command) {
    RunResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.output.append(buffer.data(), n);
    }
    // pclose waits for the shell and returns a wait status, not an exit code: WEXITSTATUS takes
    // the code out of it. If pclose fails or the shell is ended by a signal, the status keeps its
    // initial -1.
    int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    return result;
}

std::string quote(const fs::path& path) {
    std::string quoted = "'";
    for (char c : path.string()) {
        // Nothing can be escaped inside single quotes, so a quote in the path closes the string,
        // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string tool(std::string_view name) {
    return quote(fs::path(QUIZ_SOURCE_DIR) / "tools" / name);
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quiz-tools-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    mPath = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    fs::remove_all(mPath, ignored);
}

void writeFile(const fs::path& path, std::string_view content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

namespace {

// PNG stores its integers most significant byte first: 13 is written as 00 00 00 0D.
void appendBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

// The length field counts the data alone, while the checksum covers the type and the data. The
// type must have four characters; IEND has no data, so its length is 0.
void appendChunk(std::string& out, const char* type, const std::string& data) {
    appendBigEndian(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), body.size());
    appendBigEndian(out, static_cast<uint32_t>(crc));
}

}  // namespace

void writePng(const fs::path& path, int width, int height) {
    std::string header;
    appendBigEndian(header, static_cast<uint32_t>(width));
    appendBigEndian(header, static_cast<uint32_t>(height));
    // 8-bit RGB, deflate, adaptive filtering, no interlace.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    // Each row: filter type 0, then a warm orange pixel repeated.
    std::string pixels;
    for (int y = 0; y < height; ++y) {
        // Every row starts with its own filter byte, so a 2 by 1 image is 1 + 2 * 3 = 7 bytes
        // before compression.
        pixels += '\0';
        for (int x = 0; x < width; ++x) {
            pixels += "\xF0\x90\x30";
        }
    }
    // compressBound gives the largest size the output can need; compress then sets size to the
    // bytes really used, and the resize drops the unused tail.
    uLongf size = compressBound(pixels.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(pixels.data()), pixels.size());
    packed.resize(size);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", "");
    writeFile(path, png);
}

namespace {

// Each source character is looked at once, so "A&B" becomes "A&amp;B" and the added ampersand is
// not escaped again.
std::string escapeXml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::string catalogueXml(const std::vector<std::vector<PuzzleRow>>& levels) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<plist version=\"1.0\">\n<array>\n";
    for (const auto& level : levels) {
        xml += "<array>\n";
        for (const auto& puzzle : level) {
            xml += "<dict><key>answer</key><string>" + escapeXml(puzzle.answer) +
                   "</string><key>questionimages</key><array><string>" + escapeXml(puzzle.picture) +
                   "</string></array></dict>\n";
        }
        xml += "</array>\n";
    }
    return xml + "</array>\n</plist>\n";
}

std::vector<ZipEntry> readZip(const fs::path& path) {
    std::vector<ZipEntry> entries;
    unzFile zip = unzOpen(path.string().c_str());
    if (zip == nullptr) {
        return entries;
    }
    // The walk ends when minizip reports no further entry. An entry whose header or data cannot be
    // opened also ends it, and the entries read before it are still returned.
    for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
        std::array<char, 512> name{};
        unz_file_info info{};
        if (unzGetCurrentFileInfo(zip, &info, name.data(), name.size(), nullptr, 0, nullptr, 0) !=
                UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK) {
            break;
        }
        ZipEntry entry{name.data(), {}};
        std::array<char, 8192> block{};
        int n = 0;
        while ((n = unzReadCurrentFile(zip, block.data(), block.size())) > 0) {
            entry.content.append(block.data(), static_cast<size_t>(n));
        }
        unzCloseCurrentFile(zip);
        entries.push_back(std::move(entry));
    }
    unzClose(zip);
    return entries;
}

void extractZip(const std::vector<ZipEntry>& entries, const fs::path& into) {
    for (const auto& entry : entries) {
        // A trailing slash marks a folder entry. Files do not depend on one coming first, because
        // writeFile creates the parent folders itself.
        if (!entry.name.empty() && entry.name.back() == '/') {
            fs::create_directories(into / entry.name);
        } else {
            writeFile(into / entry.name, entry.content);
        }
    }
}

}  // namespace tooltest
