/*
 * Builds a ZIP archive in memory in one pass over the items, then writes it to a file on request.
 * Each item appends its local header and data to one string and a matching central directory
 * record to another, and the two are joined and closed by the end record. Checksums and sizes set
 * on an item replace the computed ones in both headers but leave the data bytes as they are. A
 * separate generator makes repeatable pseudo-random content from a seed.
 */
#include "support/ZipWriter.h"

#include <zlib.h>

#include <fstream>

namespace {

void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

// Low half first, so values come out little-endian as ZIP needs: 0x04034b50 becomes the bytes 50
// 4b 03 04.
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// Raw deflate, as ZIP entries hold it.
std::string deflateRaw(const std::string& data, int level) {
    z_stream stream{};
    // Negative window bits leave out zlib's own header and trailer, which a ZIP entry must not
    // contain.
    deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // Sized for the worst case, so that the single Z_FINISH call below can write everything.
    std::string out(deflateBound(&stream, data.size()) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

std::string buildZip(const std::vector<ZipItem>& items) {
    std::string body, directory;
    for (const ZipItem& item : items) {
        std::string data = item.deflate ? deflateRaw(item.content, item.level) : item.content;
        // Taken over the content before compression, also for a deflated entry.
        std::uint32_t crc =
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(item.content.data()),
                                             static_cast<uInt>(item.content.size())));
        crc = item.crc.value_or(crc);
        std::uint32_t csize = item.compressedSize.value_or(static_cast<std::uint32_t>(data.size()));
        std::uint32_t usize =
            item.uncompressedSize.value_or(static_cast<std::uint32_t>(item.content.size()));
        std::uint32_t method = item.deflate ? 8 : 0;
        bool folder = !item.name.empty() && item.name.back() == '/';
        std::uint32_t mode = item.symlink ? 0120777 : folder ? 040755 : 0100644;
        // Read before the local header is appended, so it points at that header; the first item
        // gets 0.
        std::uint32_t offset = static_cast<std::uint32_t>(body.size());

        put32(body, 0x04034b50);
        put16(body, 20);
        put16(body, 0);
        put16(body, method);
        put16(body, 0);
        // The DOS date 1 January 1980 (month 1 << 5 | day 1), fixed so that the clock never
        // changes the bytes.
        put16(body, 0x21);
        put32(body, crc);
        put32(body, csize);
        put32(body, usize);
        put16(body, static_cast<std::uint32_t>(item.name.size()));
        put16(body, 0);
        body += item.name;
        body += data;

        put32(directory, 0x02014b50);
        put16(directory, item.madeBy.value_or((3 << 8) | 20));  // made on Unix: the mode is read
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, method);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, csize);
        put32(directory, usize);
        put16(directory, static_cast<std::uint32_t>(item.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        // The Unix mode belongs in the high 16 bits.
        put32(directory, item.externalAttributes.value_or(mode << 16));
        put32(directory, offset);
        directory += item.name;
    }
    std::string out = body + directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(items.size()));
    put16(out, static_cast<std::uint32_t>(items.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    // The directory starts right where the body ends, so the body's size is its offset.
    put32(out, static_cast<std::uint32_t>(body.size()));
    put16(out, 0);
    return out;
}

bool writeZip(const std::string& path, const std::vector<ZipItem>& items) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << buildZip(items);
    return static_cast<bool>(file);
}

std::string noiseBytes(std::size_t size, unsigned seed) {
    std::string out(size, '\0');
    // The added 1 gives seed 0 a nonzero state; from zero the shifts and xors would yield only
    // zeros.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (char& c : out) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        c = static_cast<char>(state & 0xff);
    }
    return out;
}
