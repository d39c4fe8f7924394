#include "HttpRequest.h"

#include <cstring>
#include <microhttpd.h>
#include <netinet/in.h>
#include <strings.h>

namespace dbengine {

BasicAuth::Client HttpRequest::ClientOf(MHD_Connection* connection) {
    BasicAuth::Client client{};
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    const sockaddr* address = info != nullptr ? info->client_addr : nullptr;
    if (address != nullptr && address->sa_family == AF_INET) {
        client[0] = AF_INET;
        std::memcpy(&client[1], &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
    } else if (address != nullptr && address->sa_family == AF_INET6) {
        client[0] = AF_INET6;
        std::memcpy(&client[1], &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, 16);
    }
    return client;
}

bool HttpRequest::IsHostValue(std::string_view value) {
    return value.find_first_not_of(
               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%!$&'()*+,;=:[]") ==
           std::string_view::npos;
}

bool HttpRequest::HostAsHttpAsks(MHD_Connection* connection, std::string_view version) {
    struct Hosts {
        int count = 0;
        bool valid = true;
    } hosts;
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) {
            if (key != nullptr && ::strcasecmp(key, MHD_HTTP_HEADER_HOST) == 0) {
                auto* seen = static_cast<Hosts*>(cls);
                ++seen->count;
                seen->valid = seen->valid && value != nullptr && IsHostValue(value);
            }
            return MHD_YES;
        },
        &hosts);
    return hosts.valid && hosts.count <= 1 && (hosts.count == 1 || version != MHD_HTTP_VERSION_1_1);
}

bool HttpRequest::HasBody(MHD_Connection* connection) {
    const char* length =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    return (length != nullptr && std::string_view(length) != "0") ||
           MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) !=
               nullptr;
}

} // namespace dbengine
