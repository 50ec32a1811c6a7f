/*
 * Builds a WAV file in memory, header first and samples after it, with numbers written lowest byte
 * first as the format requires.
 */
#include "support/DesktopSupport.h"

#include <cstdint>

namespace desktop_test {

namespace {
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}
}  // namespace

std::string wavBytes(int frames) {
    const std::uint32_t rate = 22050, dataSize = static_cast<std::uint32_t>(frames) * 2;
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header give 36, so 200 frames
    // make 436.
    put32(out, 36 + dataSize);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, rate);
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, dataSize);
    // The sign flips every 50 frames, giving a wave of about 220 Hz.
    for (int i = 0; i < frames; ++i)
        put16(out, static_cast<std::uint16_t>((i / 50) % 2 ? 2000 : -2000));
    return out;
}

}  // namespace desktop_test
