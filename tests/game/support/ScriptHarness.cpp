/*
 * Plays a named script against a newly started game session and reads settings back from the dumps
 * it leaves. scriptText loads the script and fills in the output folder, runScriptFile feeds the
 * result to the runner as a stream, and readDump with dumpSetting then inspect the files written.
 */
#include "support/ScriptHarness.h"

#include <sstream>

#include "host/automation/GameSession.h"
#include "host/automation/ScriptRunner.h"

bool readDump(const std::string& path, rapidjson::Document& dump) {
    std::string text = readFile(path);
    dump.Parse(text.c_str(), text.size());
    return !dump.HasParseError() && dump.IsObject();
}

int dumpSetting(const rapidjson::Value& dump, const char* key) {
    if (!dump.IsObject() || !dump.HasMember("settings"))
        return -1;
    const auto& settings = dump["settings"];
    // In the object form the key is the member name itself; the array form below holds entries
    // with "key" and "value" members and is searched in order, the first match deciding.
    if (settings.IsObject()) {
        auto found = settings.FindMember(key);
        return found == settings.MemberEnd() || !found->value.IsInt() ? -1 : found->value.GetInt();
    }
    if (!settings.IsArray())
        return -1;
    for (const auto& entry : settings.GetArray()) {
        if (entry.IsObject() && entry.HasMember("key") && entry["key"].IsString() &&
            std::string(entry["key"].GetString()) == key) {
            return entry.HasMember("value") && entry["value"].IsInt() ? entry["value"].GetInt()
                                                                      : -1;
        }
    }
    return -1;
}

std::string scriptText(const std::string& name, const std::string& outDir) {
    std::string script = readFile(std::string(QUIZ_SOURCE_DIR) + "/tests/game/scripts/" + name);
    std::string folder = outDir;
    // "/tmp/x/" and "/tmp/x" both become "/tmp/x", so a script can write "@OUT@/name" without a
    // doubled slash; a lone "/" is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    for (size_t at; (at = script.find("@OUT@")) != std::string::npos;)
        script.replace(at, 5, folder);
    return script;
}

int runScriptFile(const std::string& name, const std::string& dataDir, const std::string& outDir,
                  std::string& errors) {
    const std::string script = scriptText(name, outDir);
    // An empty script counts as unreadable, and no session is started for it.
    if (script.empty()) {
        errors = "no script " + name;
        return -1;
    }
    SessionOptions options;
    options.assetsDir = QUIZ_ASSETS_DIR;
    options.dataDir = dataDir;
    GameSession session(options);
    session.start();
    ScriptRunner runner(session);
    std::istringstream in(script);
    std::ostringstream answers, errorLines;
    int code = runner.run(in, answers, errorLines);
    errors = errorLines.str();
    return code;
}
