#pragma once

#include "BoundedFile.h"

#include <map>
#include <optional>
#include <string>

namespace dbengine {

// Prometheus's web configuration file, as its exporters read it (--web.config.file): TLS
// for the listener under tls_server_config, and basic authentication under
// basic_auth_users, a map from user name to a bcrypt hash of the password. Keys this
// exporter does not carry out are refused rather than ignored, so that nobody believes a
// protection is on that is not.
class WebConfig {
public:
    enum class ClientAuth {
        None,            // NoClientCert
        VerifyIfGiven,   // VerifyClientCertIfGiven
        RequireAndVerify // RequireAndVerifyClientCert
    };
    enum class TlsVersion { Tls10, Tls11, Tls12, Tls13 };

    struct Tls {
        std::string cert_file;
        std::string key_file;
        std::string client_ca_file;
        ClientAuth client_auth = ClientAuth::None;
        TlsVersion min_version = TlsVersion::Tls12;
        std::optional<TlsVersion> max_version; // none: the newest the library has
    };

    // The longest file read; a web configuration is a few lines.
    static constexpr std::size_t MaxFileSize = BoundedFile::MaxSize;

    // False, with a one-line message that names the file (and a line where it can), when
    // the file cannot be read or is not a valid configuration: an unknown key, a TLS
    // section without cert_file or key_file, a client_auth_type that does not verify the
    // certificate or lacks client_ca_file, a password that is not a bcrypt hash. The
    // message never holds a hash. File names inside are taken from the file's folder.
    static bool Load(const std::string& path, WebConfig* config, std::string* error);

    // GnuTLS's priorities for the versions of `tls`, from min_version to max_version.
    static std::string Priorities(const Tls& tls);

    const std::optional<Tls>& TlsSettings() const { return tls_; }
    const std::map<std::string, std::string>& Users() const { return users_; }

private:
    std::optional<Tls> tls_;
    std::map<std::string, std::string> users_;
};

} // namespace dbengine
