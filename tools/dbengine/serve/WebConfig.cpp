#include "WebConfig.h"

#include "BasicAuth.h"
#include "BoundedFile.h"

#include <filesystem>
#include <yaml-cpp/yaml.h>

namespace dbengine {

namespace {

// A problem with the file's contents; its message names the line.
struct Invalid {
    std::string message;
};

// Text from the file as it may be shown in a message: one line of printable characters.
std::string Printable(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return text;
}

std::string Where(const YAML::Node& node) {
    return "line " + std::to_string(node.Mark().line + 1);
}

void ExpectMap(const YAML::Node& node, const std::string& what) {
    if (!node.IsMap()) {
        throw Invalid{what + " must be a map (" + Where(node) + ")"};
    }
}

std::string Text(const YAML::Node& node, const std::string& key) {
    if (!node.IsScalar()) {
        throw Invalid{key + " must be a text (" + Where(node) + ")"};
    }
    return node.Scalar();
}

WebConfig::TlsVersion Version(const YAML::Node& node, const std::string& key) {
    using enum WebConfig::TlsVersion;
    const std::string text = Text(node, key);
    const std::pair<const char*, WebConfig::TlsVersion> versions[] = {
        {"TLS10", Tls10}, {"TLS11", Tls11}, {"TLS12", Tls12}, {"TLS13", Tls13}};
    for (const auto& [name, value] : versions) {
        if (text == name) {
            return value;
        }
    }
    throw Invalid{key + " is one of TLS10, TLS11, TLS12, TLS13 (" + Where(node) + ")"};
}

WebConfig::ClientAuth ClientAuthType(const YAML::Node& node) {
    const std::string text = Text(node, "client_auth_type");
    const std::pair<const char*, WebConfig::ClientAuth> types[] = {
        {"NoClientCert", WebConfig::ClientAuth::None},
        {"VerifyClientCertIfGiven", WebConfig::ClientAuth::VerifyIfGiven},
        {"RequireAndVerifyClientCert", WebConfig::ClientAuth::RequireAndVerify},
    };
    for (const auto& [name, value] : types) {
        if (text == name) {
            return value;
        }
    }
    // Certificates taken without a check protect nothing; they are refused rather than
    // accepted looking like a protection.
    if (text == "RequestClientCert" || text == "RequireAnyClientCert") {
        throw Invalid{"client_auth_type " + text +
                      " is not supported: use VerifyClientCertIfGiven or RequireAndVerifyClientCert (" +
                      Where(node) + ")"};
    }
    throw Invalid{"client_auth_type is not one of Prometheus's client authentication types (" + Where(node) +
                  ")"};
}

WebConfig::Tls ReadTls(const YAML::Node& node, const std::filesystem::path& folder) {
    ExpectMap(node, "tls_server_config");
    WebConfig::Tls tls;
    const auto file = [&](const YAML::Node& value, const std::string& key) {
        const std::string name = Text(value, key);
        return name.empty() ? name : (folder / name).lexically_normal().string();
    };
    for (const auto& entry : node) {
        const std::string key = Printable(entry.first.Scalar());
        if (key == "cert_file") {
            tls.cert_file = file(entry.second, key);
        } else if (key == "key_file") {
            tls.key_file = file(entry.second, key);
        } else if (key == "client_ca_file") {
            tls.client_ca_file = file(entry.second, key);
        } else if (key == "client_auth_type") {
            tls.client_auth = ClientAuthType(entry.second);
        } else if (key == "min_version") {
            tls.min_version = Version(entry.second, key);
        } else if (key == "max_version") {
            tls.max_version = Version(entry.second, key);
        } else {
            throw Invalid{"tls_server_config: " + key + " is not supported (" + Where(entry.first) + ")"};
        }
    }
    if (tls.cert_file.empty() || tls.key_file.empty()) {
        throw Invalid{"tls_server_config needs both cert_file and key_file (" + Where(node) + ")"};
    }
    if (tls.client_auth != WebConfig::ClientAuth::None && tls.client_ca_file.empty()) {
        throw Invalid{"client_auth_type " + node["client_auth_type"].Scalar() + " needs client_ca_file (" +
                      Where(node) + ")"};
    }
    return tls;
}

} // namespace

bool WebConfig::Load(const std::string& path, WebConfig* config, std::string* error) {
    std::string text;
    if (!BoundedFile::Read(path, &text, error)) {
        return false;
    }
    const std::filesystem::path folder = std::filesystem::absolute(path).parent_path();
    try {
        const YAML::Node root = YAML::Load(text);
        if (root.IsNull()) {
            return true;
        }
        ExpectMap(root, "the web configuration");
        for (const auto& entry : root) {
            const std::string key = Printable(entry.first.Scalar());
            if (key == "tls_server_config") {
                config->tls_ = ReadTls(entry.second, folder);
            } else if (key == "basic_auth_users") {
                if (entry.second.IsNull()) {
                    continue;
                }
                ExpectMap(entry.second, "basic_auth_users");
                for (const auto& user : entry.second) {
                    const std::string name = Text(user.first, "a user name");
                    const std::string hash = Text(user.second, "the hash of " + Printable(name));
                    if (!BasicAuth::IsHash(hash)) {
                        throw Invalid{"basic_auth_users: the password of \"" + Printable(name) +
                                      "\" is not a bcrypt hash (" + Where(user.second) + ")"};
                    }
                    config->users_[name] = hash;
                }
            } else {
                throw Invalid{key + " is not supported (" + Where(entry.first) + ")"};
            }
        }
    } catch (const Invalid& invalid) {
        *error = path + ": " + invalid.message;
        return false;
    } catch (const YAML::Exception& bad) {
        *error = path + ": not a valid YAML file (line " + std::to_string(bad.mark.line + 1) + ")";
        return false;
    }
    return true;
}

std::string WebConfig::Priorities(const Tls& tls) {
    std::string priorities = "NORMAL:-VERS-ALL";
    const std::pair<WebConfig::TlsVersion, const char*> versions[] = {
        {WebConfig::TlsVersion::Tls10, "+VERS-TLS1.0"},
        {WebConfig::TlsVersion::Tls11, "+VERS-TLS1.1"},
        {WebConfig::TlsVersion::Tls12, "+VERS-TLS1.2"},
        {WebConfig::TlsVersion::Tls13, "+VERS-TLS1.3"},
    };
    for (const auto& [version, name] : versions) {
        if (version >= tls.min_version && (!tls.max_version || version <= *tls.max_version)) {
            priorities += std::string(":") + name;
        }
    }
    return priorities;
}

} // namespace dbengine
