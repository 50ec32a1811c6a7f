#pragma once
// A second reader of a settings file: its own SQLite connection, as another process opening the
// file would have, so a test sees only what the game has flushed.
#include <optional>
#include <string>

// The integer stored under the key, or nothing when the file or the key is missing.
std::optional<int> storedIntOnDisk(const std::string& file, const std::string& key);
