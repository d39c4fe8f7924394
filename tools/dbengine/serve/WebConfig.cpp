#include "WebConfig.h"

#include "BasicAuth.h"
#include "engine/SystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <openssl/ssl.h>
#include <sys/stat.h>
#include <unistd.h>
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

bool ReadBounded(const std::string& path, std::string* text, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        *error = "cannot read " + path + ": " + engine::SystemErrorText(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    bool ok = S_ISREG(status.st_mode) && status.st_size <= WebConfig::MaxFileSize;
    if (!ok) {
        *error = path + " is not a regular file of at most 1 MiB";
    }
    char chunk[4096];
    while (ok) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *error = "cannot read " + path + ": " + engine::SystemErrorText(errno);
            ok = false;
        } else if (got == 0) {
            break;
        } else if (text->size() + static_cast<std::size_t>(got) > WebConfig::MaxFileSize) {
            *error = path + " is not a regular file of at most 1 MiB";
            ok = false;
        } else {
            text->append(chunk, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return ok;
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

int Version(const YAML::Node& node, const std::string& key) {
    const std::string text = Text(node, key);
    const std::pair<const char*, int> versions[] = {{"TLS10", TLS1_VERSION},
                                                    {"TLS11", TLS1_1_VERSION},
                                                    {"TLS12", TLS1_2_VERSION},
                                                    {"TLS13", TLS1_3_VERSION}};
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
        {"RequestClientCert", WebConfig::ClientAuth::Request},
        {"RequireAnyClientCert", WebConfig::ClientAuth::RequireAny},
        {"VerifyClientCertIfGiven", WebConfig::ClientAuth::VerifyIfGiven},
        {"RequireAndVerifyClientCert", WebConfig::ClientAuth::RequireAndVerify},
    };
    for (const auto& [name, value] : types) {
        if (text == name) {
            return value;
        }
    }
    throw Invalid{"client_auth_type is not one of Prometheus's client authentication types (" + Where(node) +
                  ")"};
}

WebConfig::Tls ReadTls(const YAML::Node& node, const std::filesystem::path& folder) {
    ExpectMap(node, "tls_server_config");
    WebConfig::Tls tls;
    tls.min_version = TLS1_2_VERSION;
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
    const bool verifies = tls.client_auth == WebConfig::ClientAuth::VerifyIfGiven ||
                          tls.client_auth == WebConfig::ClientAuth::RequireAndVerify;
    if (verifies && tls.client_ca_file.empty()) {
        throw Invalid{"client_auth_type " + node["client_auth_type"].Scalar() + " needs client_ca_file (" +
                      Where(node) + ")"};
    }
    return tls;
}

} // namespace

bool WebConfig::Load(const std::string& path, WebConfig* config, std::string* error) {
    std::string text;
    if (!ReadBounded(path, &text, error)) {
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

} // namespace dbengine
