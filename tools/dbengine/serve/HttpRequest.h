#pragma once

#include "BasicAuth.h"

#include <string_view>

struct MHD_Connection;

namespace dbengine {

// What the server reads of a request besides its line: whether its Host headers are as
// HTTP asks, whether it announces a body, and the address of its client.
class HttpRequest {
public:
    // Exactly one Host for HTTP/1.1 (`version` as the request line gives it), at most one
    // otherwise, and a host in it.
    static bool HostAsHttpAsks(MHD_Connection* connection, std::string_view version);
    // Whether `value` is a Host header's value: a name or address and an optional port, in
    // the characters a URI's authority allows (an empty one too, which HTTP allows).
    static bool IsHostValue(std::string_view value);
    static bool HasBody(MHD_Connection* connection);
    // The client's address as the checker of passwords counts it.
    static BasicAuth::Client ClientOf(MHD_Connection* connection);
};

} // namespace dbengine
