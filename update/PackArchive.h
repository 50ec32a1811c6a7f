#pragma once
// The rules an archive entry must pass before the unpack writes anything for it, kept apart so
// that they can be read and tested on their own.
#include <cstddef>
#include <string>

namespace PackArchive {

// The unpack reads entry names into a buffer of this many bytes; a name that does not fit with
// its terminating zero is refused.
constexpr std::size_t kNameBufferSize = 512;
constexpr std::size_t kCopyBlockSize = 8192;

enum class NameProblem {
    None,
    Empty,
    TooLong,       // 512 bytes or more
    EmbeddedZero,  // the stored name holds a zero byte
    Absolute,      // starts with "/"
    DriveLetter,   // "C:..."
    Backslash,     // a "\" anywhere
    ParentFolder,  // a ".." component
    Reserved,      // creates, replaces or passes through a file the game keeps for itself
};

// The folder a pack is unpacked into and checked in before anything installed moves; it lives in
// the writable path and is never part of a pack.
constexpr const char* kStagingFolder = "stagekit-update-staging";
// The game's own picture, written into the writable path on request.
constexpr const char* kScreenshotName = "quizgame.png";

// The name as it is written: "." components and empty components (a leading "./", doubled or
// trailing separators) removed; a folder entry keeps one trailing "/". "./" gives "".
std::string normalise(const std::string& name);

// `storedLength` is the length the archive declares for the name, which may differ from the
// length of the text read back when the name holds a zero byte or did not fit the buffer. The
// folder and reserved-name rules apply to the normalised name, so no spelling slips past them.
NameProblem checkEntryName(const std::string& name, std::size_t storedLength);
const char* describe(NameProblem problem);

// True when the first folder of a normalised name is one of the writable path's own files (the
// settings store with its -wal, -shm and -journal files and moved-aside copies, the temporary
// archive and what belongs to it, the screenshot, the staging folder), in any letter case.
bool isReservedName(const std::string& normalised);

// True for an entry made on a Unix system whose mode marks it as a symbolic link.
bool isSymlinkEntry(unsigned long versionMadeBy, unsigned long externalAttributes);

// The catalogue folder an entry name gives: the part before the first "/puzzlelist.plist", or
// false when the name holds none (a catalogue at the top level gives no folder).
bool catalogueFolderOf(const std::string& name, std::string& folder);

}  // namespace PackArchive
