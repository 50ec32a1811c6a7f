#pragma once
// How a host answers a request when it cannot ask the player (no message box can be shown): the
// command line's "--host-policy approve|decline".
#include <string>

enum class HostPolicy { Approve, Decline };

// "approve" or "decline"; false for anything else, leaving `policy` as it was.
inline bool parseHostPolicy(const std::string& text, HostPolicy& policy) {
    if (text == "approve") {
        policy = HostPolicy::Approve;
    } else if (text == "decline") {
        policy = HostPolicy::Decline;
    } else {
        return false;
    }
    return true;
}
