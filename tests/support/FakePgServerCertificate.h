#pragma once

#include <memory>

struct ssl_ctx_st;

namespace fakepg {

// A TLS server context with a certificate for 127.0.0.1 made on the spot: a P-256 key,
// self-signed, valid for an hour. Nobody vouches for it, so a client that checks
// certificates refuses it and one that only wants encryption accepts it.
class FakePgServerCertificate {
public:
    // Null when OpenSSL cannot make one.
    static std::shared_ptr<ssl_ctx_st> MakeContext();
};

} // namespace fakepg
