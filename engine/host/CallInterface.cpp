/*
 * Keeps a table of host methods, keyed by class name, method name and signature, and calls them
 * with checked arguments. A caller first gets a MethodInfo from getStaticMethodInfo, then passes
 * it with the arguments to callStaticVoidMethod, which looks the method up again and compares each
 * argument with the parsed signature. newStringUTF stands apart and turns C text into a string
 * with malformed bytes replaced.
 */
#include "engine/host/CallInterface.h"

#include "engine/base/Log.h"

namespace engine::host {

CallInterface& CallInterface::getInstance() {
    static CallInterface instance;
    return instance;
}

void CallInterface::registerStaticMethod(const std::string& className,
                                         const std::string& methodName,
                                         const std::string& signature, StaticMethod method) {
    // Registering the same three names again replaces the earlier method.
    mMethods[Key{className, methodName, signature}] = std::move(method);
}

void CallInterface::unregisterAll() {
    mMethods.clear();
}

bool CallInterface::getStaticMethodInfo(MethodInfo& info, const std::string& className,
                                        const std::string& methodName,
                                        const std::string& signature) const {
    // Cleared first, so a failed lookup does not leave the names of an earlier one.
    info = MethodInfo{};
    if (mMethods.find(Key{className, methodName, signature}) == mMethods.end()) {
        return false;
    }
    info = MethodInfo{className, methodName, signature, true};
    return true;
}

// Turns "(ILjava/lang/String;Z)V" into I, S, Z; "()V" gives an empty list and succeeds. Only void
// signatures pass. On an unknown type kinds may hold those read so far, so use it only when the
// result is true.
bool CallInterface::parseSignature(const std::string& signature, std::vector<char>& kinds) {
    kinds.clear();
    if (signature.size() < 3 || signature.front() != '(' ||
        signature.substr(signature.size() - 2) != ")V") {
        return false;
    }
    std::string body = signature.substr(1, signature.size() - 3);
    static const std::string kString = "Ljava/lang/String;";
    for (size_t i = 0; i < body.size();) {
        if (body[i] == 'I' || body[i] == 'Z') {
            kinds.push_back(body[i]);
            ++i;
        } else if (body.compare(i, kString.size(), kString) == 0) {
            kinds.push_back('S');
            i += kString.size();
        } else {
            return false;
        }
    }
    return true;
}

bool CallInterface::callStaticVoidMethod(const MethodInfo& info, std::vector<HostArg> args) const {
    if (!info.valid)
        return false;
    // The info holds names, not the method itself, so one unregistered since the lookup is found
    // missing here.
    auto found = mMethods.find(Key{info.className, info.methodName, info.signature});
    if (found == mMethods.end())
        return false;
    std::vector<char> kinds;
    // The counts must agree before the loop, which indexes kinds by argument position.
    bool matches = parseSignature(info.signature, kinds) && kinds.size() == args.size();
    for (size_t i = 0; matches && i < args.size(); ++i) {
        char kind = kinds[i];
        // Nothing is converted: an int passed for Z is refused.
        matches = (kind == 'I' && std::holds_alternative<int>(args[i])) ||
                  (kind == 'Z' && std::holds_alternative<bool>(args[i])) ||
                  (kind == 'S' && std::holds_alternative<std::string>(args[i]));
    }
    if (!matches) {
        log("host call %s.%s%s refused: arguments do not match the signature",
            info.className.c_str(), info.methodName.c_str(), info.signature.c_str());
        return false;
    }
    // Copy the method: the host may register or unregister methods from inside the call.
    StaticMethod method = found->second;
    method(args);
    return true;
}

std::string CallInterface::newStringUTF(const char* text) {
    std::string out;
    if (text == nullptr)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    static const char kReplacement[] = "\xEF\xBF\xBD";
    while (*p) {
        unsigned char c = *p;
        int length = c < 0x80           ? 1
                     : (c >> 5) == 0x6  ? 2
                     : (c >> 4) == 0xE  ? 3
                     : (c >> 3) == 0x1E ? 4
                                        : 0;
        bool valid = length > 0;
        // The terminating zero is not a continuation byte, so a sequence cut short by the end of
        // the text stops the check there and nothing beyond it is read.
        for (int i = 1; valid && i < length; ++i)
            valid = (p[i] & 0xC0) == 0x80;
        if (!valid) {
            out += kReplacement;
            // Only the bad lead byte is skipped, so C3 followed by "A" gives U+FFFD and then "A".
            ++p;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
        p += length;
    }
    return out;
}

}  // namespace engine::host
