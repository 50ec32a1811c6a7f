#pragma once
// The script tests' harness: plays a script of tests/game/scripts with the automation runner on
// a fresh game, and reads back what the script wrote (text files and JSON dumps).
#include <rapidjson/document.h>

#include <string>

#include "support/ToolRunner.h"

// A file's whole text; empty when it cannot be read.
using tooltest::readFile;

// Parses a dump written by the runner; false when the file is missing or not a JSON object.
bool readDump(const std::string& path, rapidjson::Document& dump);

// The integer setting `key` of a dump (its "settings" object, or an array of key/value
// entries); -1 when it is missing or not an integer.
int dumpSetting(const rapidjson::Value& dump, const char* key);

// The text of tests/game/scripts/<name> with every "@OUT@" standing for `outDir` (given with or
// without a trailing "/"); empty when the script cannot be read.
std::string scriptText(const std::string& name, const std::string& outDir);

// Starts a fresh session on the packaged assets with `dataDir` as its writable folder and runs
// tests/game/scripts/<name> on it (scriptText). Returns the runner's exit code with its error lines
// in `errors`; -1 when the script cannot be read.
int runScriptFile(const std::string& name, const std::string& dataDir, const std::string& outDir,
                  std::string& errors);
