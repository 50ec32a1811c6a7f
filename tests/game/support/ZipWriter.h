#pragma once
// Writes real ZIP archives byte by byte, including the broken and hostile ones a download may
// bring: wrong checksums, sizes far above the data, symbolic links, any entry name.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ZipItem {
    std::string name;
    std::string content{};
    bool deflate = false;
    // zlib's compression level for a deflated entry.
    int level = 1;
    // A Unix symbolic link whose target is `content`.
    bool symlink = false;
    // Stored in the headers instead of the true values when set.
    std::optional<std::uint32_t> crc{};
    std::optional<std::uint32_t> compressedSize{};
    std::optional<std::uint32_t> uncompressedSize{};
    // The central directory's "version made by" (host in the high byte) and external
    // attributes, when not those of a Unix entry of the kind above.
    std::optional<std::uint16_t> madeBy{};
    std::optional<std::uint32_t> externalAttributes{};
};

// A folder entry ("name/").
inline ZipItem zipFolder(const std::string& name) {
    return ZipItem{.name = name};
}

// The archive's bytes.
std::string buildZip(const std::vector<ZipItem>& items);
bool writeZip(const std::string& path, const std::vector<ZipItem>& items);
