#include "TempFolder.h"
#include "dbengine/serve/PasswordFile.h"
#include "dbengine/serve/WebConfig.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// The files that hold serve's secrets: the password file and Prometheus's web
// configuration file.
namespace {

using dbengine::PasswordFile;
using dbengine::PasswordReader;
using dbengine::WebConfig;

// The bcrypt hash of "Sesame-Ledger-9" at the lowest cost, made with Python's crypt.
constexpr const char* LedgerHash = "$2b$04$3gT1rg/m2P78u5douE1HY.aZ5.dS4VLkgdooy2AO/i5vFcwPX6ut6";

TEST(PasswordFileTest, OnlyAFileOfTheUsersOwnThatNobodyElseMayReadIsTaken) {
    struct Case {
        mode_t mode;
        bool taken;
    };
    const Case cases[] = {{0600, true},  {0400, true},  {0700, true},  {0640, false},
                          {0604, false}, {0620, false}, {0602, false}, {0660, false}};
    for (const Case& each : cases) {
        TempFolder folder;
        folder.Write("passwords", "first\r\nsecond\n\nthird");
        ASSERT_EQ(::chmod((folder / "passwords").c_str(), each.mode), 0);
        PasswordReader passwords;
        std::string error;
        EXPECT_EQ(PasswordFile::Read(folder / "passwords", &passwords, &error), each.taken)
            << std::oct << each.mode;
        if (each.taken) {
            ASSERT_EQ(passwords.Passwords().size(), 3U);
            EXPECT_EQ(passwords.Passwords()[1]->View(), "second");
        } else {
            EXPECT_TRUE(passwords.Passwords().empty());
            EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
            EXPECT_EQ(error.find("first"), std::string::npos) << error;
        }
    }
}

TEST(PasswordFileTest, WhatIsNoPlainFileOfTheUsersIsRefused) {
    TempFolder folder;
    std::string error;
    PasswordReader passwords;
    EXPECT_FALSE(PasswordFile::Read(folder / "missing", &passwords, &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(PasswordFile::Read(folder.Path(), &passwords, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // A FIFO in the file's place neither blocks the start nor is read.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(PasswordFile::Read(folder / "fifo", &passwords, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // A file of another user's, however strict its mode.
    if (::geteuid() == 0) {
        folder.Write("theirs", "secret\n");
        ASSERT_EQ(::chmod((folder / "theirs").c_str(), 0600), 0);
        ASSERT_EQ(::chown((folder / "theirs").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(PasswordFile::Read(folder / "theirs", &passwords, &error));
        EXPECT_NE(error.find("must belong to you"), std::string::npos) << error;
    }
    // A line too long to be a password names its line, not its text.
    folder.Write("long", "ok\n" + std::string(300, 'x') + "\n");
    ASSERT_EQ(::chmod((folder / "long").c_str(), 0600), 0);
    EXPECT_FALSE(PasswordFile::Read(folder / "long", &passwords, &error));
    EXPECT_EQ(error.find("xxx"), std::string::npos) << error;
}

class WebConfigTest : public testing::Test {
protected:
    // Loads `text` as a web configuration; the error, empty when it loaded.
    std::string Load(const std::string& text) {
        folder_.Write("web.yml", text);
        config_ = WebConfig();
        std::string error;
        return WebConfig::Load(folder_ / "web.yml", &config_, &error) ? std::string() : error;
    }

    TempFolder folder_;
    WebConfig config_;
};

TEST_F(WebConfigTest, TlsAndUsersAreReadWithFilesFromTheConfigurationsFolder) {
    ASSERT_EQ(
        Load(std::string("tls_server_config:\n  cert_file: server.crt\n  key_file: /etc/keys/server.key\n"
                         "  client_auth_type: RequireAndVerifyClientCert\n  client_ca_file: ca.pem\n"
                         "  min_version: TLS13\n"
                         "basic_auth_users:\n  prometheus: ") +
             LedgerHash + "\n  'second user': " + LedgerHash + "\n"),
        "");
    ASSERT_TRUE(config_.TlsSettings().has_value());
    EXPECT_EQ(config_.TlsSettings()->cert_file, folder_ / "server.crt");
    EXPECT_EQ(config_.TlsSettings()->key_file, "/etc/keys/server.key");
    EXPECT_EQ(config_.TlsSettings()->client_ca_file, folder_ / "ca.pem");
    EXPECT_EQ(config_.TlsSettings()->client_auth, WebConfig::ClientAuth::RequireAndVerify);
    EXPECT_EQ(config_.Users().size(), 2U);
    EXPECT_EQ(config_.Users().at("second user"), LedgerHash);

    // An empty file, or one with no users, asks for nothing.
    EXPECT_EQ(Load(""), "");
    EXPECT_FALSE(config_.TlsSettings().has_value());
    EXPECT_EQ(Load("basic_auth_users:\n"), "");
    EXPECT_TRUE(config_.Users().empty());
}

TEST_F(WebConfigTest, WhatCannotBeCarriedOutIsRefusedWithItsLine) {
    struct Case {
        std::string text;
        std::string error; // part of the message
    };
    const Case cases[] = {
        {"basic_auth_users:\n  prometheus: Sesame-Ledger-9\n", "line 2"},
        {"basic_auth_users:\n  prometheus: $2b$04$short\n", "not a bcrypt hash"},
        {"basic_auth_users:\n  prometheus: $1$abcdefgh$abcdefghijklmnopqrstuv\n", "not a bcrypt hash"},
        {"basic_auth_users:\n  - prometheus\n", "basic_auth_users must be a map"},
        {"tls_server_config:\n  cert_file: a.crt\n", "needs both cert_file and key_file"},
        {"tls_server_config:\n  cert_file: a.crt\n  key_file: a.key\n  min_version: SSL3\n", "TLS10"},
        {"tls_server_config:\n  cert_file: a.crt\n  key_file: a.key\n  cipher_suites: [X]\n",
         "cipher_suites is not supported"},
        {"tls_server_config:\n  cert_file: a.crt\n  key_file: a.key\n"
         "  client_auth_type: VerifyClientCertIfGiven\n",
         "needs client_ca_file"},
        {"tls_server_config:\n  cert_file: a.crt\n  key_file: a.key\n  client_auth_type: Maybe\n",
         "client_auth_type"},
        {"http_server_config:\n  http2: false\n", "http_server_config is not supported"},
        {"basic_auth_users: {prometheus: [\n", "not a valid YAML file"},
        {"- just\n- a list\n", "must be a map"},
    };
    for (const Case& each : cases) {
        const std::string error = Load(each.text);
        EXPECT_NE(error.find(each.error), std::string::npos) << each.text << " gave: " << error;
        EXPECT_EQ(error.rfind(folder_ / "web.yml", 0), 0U) << error;
        EXPECT_EQ(error.find("Sesame"), std::string::npos) << error;
    }
}

TEST_F(WebConfigTest, AFileThatCannotBeReadIsNamed) {
    std::string error;
    EXPECT_FALSE(WebConfig::Load(folder_ / "missing.yml", &config_, &error));
    EXPECT_NE(error.find("missing.yml"), std::string::npos) << error;
    EXPECT_FALSE(WebConfig::Load(folder_.Path(), &config_, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    folder_.Write("huge.yml", "# " + std::string(WebConfig::MaxFileSize, 'x') + "\n");
    EXPECT_FALSE(WebConfig::Load(folder_ / "huge.yml", &config_, &error));
    EXPECT_NE(error.find("at most 1 MiB"), std::string::npos) << error;
}

} // namespace
