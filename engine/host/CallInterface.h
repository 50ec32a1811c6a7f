#pragma once
// The call interface between native code and the host application, as a phone's platform offers
// it: the host registers static methods of its classes by class name, method name and type
// signature; native code looks a method up by the same three strings and calls it. Signatures use
// the platform's type letters: "(I)V" takes an int, "(Z)V" a bool, "(Ljava/lang/String;)V" a
// string, "()V" nothing; every method returns void. Main thread only, like the host's answers.
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace engine::host {

// One argument of a host call.
using HostArg = std::variant<int, bool, std::string>;
using StaticMethod = std::function<void(const std::vector<HostArg>&)>;

// What a successful lookup hands back; `valid` is false when nothing was found.
struct MethodInfo {
    std::string className;
    std::string methodName;
    std::string signature;
    bool valid = false;
};

class CallInterface {
public:
    static CallInterface& getInstance();

    // The host's side. A method registered twice under the same three strings replaces the first.
    void registerStaticMethod(const std::string& className, const std::string& methodName,
                              const std::string& signature, StaticMethod method);
    void unregisterAll();

    // Native code's side. Returns false (and leaves `info` invalid) when the class has no static
    // method of that name and signature.
    bool getStaticMethodInfo(MethodInfo& info, const std::string& className,
                             const std::string& methodName, const std::string& signature) const;
    // Calls the method found by getStaticMethodInfo. Arguments that do not match the signature
    // are refused with a log line and the host is not called.
    bool callStaticVoidMethod(const MethodInfo& info, std::vector<HostArg> args) const;

    // The platform's string conversion: a host string from UTF-8 and back. Invalid UTF-8 bytes
    // become U+FFFD, as the platform's conversion would replace them.
    static std::string newStringUTF(const char* text);

    // Parses a signature of the supported form into its argument letters ("I", "Z", "S" for a
    // string); returns false for anything else.
    static bool parseSignature(const std::string& signature, std::vector<char>& argumentKinds);

private:
    using Key = std::tuple<std::string, std::string, std::string>;
    std::map<Key, StaticMethod> mMethods;
};

}  // namespace engine::host
