#include "ScopedEnv.h"
#include "TempFolder.h"
#include "Unprivileged.h"
#include "dbengine/serve/CredentialFolder.h"
#include "dbengine/serve/PasswordFile.h"
#include "dbengine/serve/WebConfig.h"

#include <bit>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// The files that hold serve's secrets: the password file, the credentials that systemd
// hands the service, and Prometheus's web configuration file.
namespace {

using dbengine::CredentialFolder;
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

// Lets `user` read `path` through an ACL, mode 0400 otherwise, as systemd hands a
// service's user a credential of root's: stat then shows the ACL's mask as the group's
// read bit. The entries are the kernel's little-endian ones, in the order of their tags.
bool GrantReadByAcl(const std::string& path, uid_t user) {
    static_assert(std::endian::native == std::endian::little);
    struct Acl {
        posix_acl_xattr_header header;
        posix_acl_xattr_entry entries[5];
    };
    constexpr std::uint32_t none = ACL_UNDEFINED_ID;
    const Acl acl = {{POSIX_ACL_XATTR_VERSION},
                     {{ACL_USER_OBJ, ACL_READ, none},
                      {ACL_USER, ACL_READ, user},
                      {ACL_GROUP_OBJ, 0, none},
                      {ACL_MASK, ACL_READ, none},
                      {ACL_OTHER, 0, none}}};
    return ::chmod(path.c_str(), 0400) == 0 &&
           ::setxattr(path.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) == 0;
}

// A folder laid out as systemd lays out $CREDENTIALS_DIRECTORY: its owner's (root's, when
// the test runs as root), that nobody else may write, holding files of its owner's mode
// 0400 that the service's user reads through an ACL.
class CredentialsTest : public testing::Test {
protected:
    void SetUp() override {
        const passwd* nobody = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
        service_user_ = nobody != nullptr ? nobody->pw_uid : ::geteuid();
        ASSERT_EQ(::chmod(credentials_.Path().c_str(), 0755), 0);
        ASSERT_EQ(::chmod(elsewhere_.Path().c_str(), 0755), 0);
    }

    // Writes a credential `name` into `folder`, mode 0400 with an ACL for the service's user.
    void WriteCredential(const TempFolder& folder, const std::string& name, const std::string& bytes) {
        folder.Write(name, bytes);
        ASSERT_TRUE(GrantReadByAcl(folder / name, service_user_)) << "no ACL on " << folder / name;
        struct stat status {};
        ASSERT_EQ(::stat((folder / name).c_str(), &status), 0);
        ASSERT_EQ(status.st_mode & 07777, 0440U) << "the ACL's mask shows as the group's bits";
    }

    TempFolder credentials_;
    TempFolder elsewhere_;
    uid_t service_user_ = 0;
    ScopedEnv env_;
};

// What a run of serve as the service's user reads from each path, as nobody when the
// test runs as root: the passwords' count, or the refusal.
std::string ReadPasswords(const std::string& path) {
    PasswordReader passwords;
    std::string error;
    return PasswordFile::Read(path, &passwords, &error)
               ? std::to_string(passwords.Passwords().size()) + " read"
               : error;
}

TEST_F(CredentialsTest, APasswordFileAmongTheServicesCredentialsIsTakenWhateverItsOwnerAndAcl) {
    WriteCredential(credentials_, "passwords", "first\nsecond\n");
    WriteCredential(elsewhere_, "passwords", "first\nsecond\n");
    ASSERT_EQ(::symlink((elsewhere_ / "passwords").c_str(), (credentials_ / "link").c_str()), 0);
    TempFolder open_to_all;
    WriteCredential(open_to_all, "passwords", "first\nsecond\n");
    ASSERT_EQ(::chmod(open_to_all.Path().c_str(), 01777), 0);

    TempFolder scratch;
    const std::optional<std::string> report = AsUnprivileged(scratch.Path(), [&] {
        std::ostringstream seen;
        const auto read = [&seen](const std::string& folder, const std::string& path) {
            if (folder.empty()) {
                ::unsetenv("CREDENTIALS_DIRECTORY");
            } else {
                ::setenv("CREDENTIALS_DIRECTORY", folder.c_str(), 1);
            }
            seen << path << ": " << ReadPasswords(path) << '\n';
        };
        read("", credentials_ / "passwords");
        read(credentials_.Path(), credentials_ / "passwords");
        read(credentials_.Path() + "/", credentials_.Path() + "//passwords");
        // The same file elsewhere, a link to it among the credentials, a folder that
        // anyone may write, and a name that only leads into the folder.
        read(credentials_.Path(), elsewhere_ / "passwords");
        read(credentials_.Path(), credentials_ / "link");
        read(open_to_all.Path(), open_to_all / "passwords");
        read(credentials_.Path(), elsewhere_.Path() + "/../" +
                                      credentials_.Path().substr(credentials_.Path().rfind('/') + 1) +
                                      "/passwords");
        return seen.str();
    });
    ASSERT_TRUE(report.has_value()) << NoUnprivilegedUser;
    std::istringstream lines(*report);
    std::string line;
    std::vector<std::string> outcomes;
    while (std::getline(lines, line)) {
        outcomes.push_back(line);
    }
    ASSERT_EQ(outcomes.size(), 7U) << *report;
    EXPECT_NE(outcomes[0].find("must belong to you and be readable by you alone"), std::string::npos)
        << outcomes[0];
    EXPECT_EQ(outcomes[1], credentials_ / "passwords" + ": 2 read");
    EXPECT_EQ(outcomes[2], credentials_.Path() + "//passwords: 2 read");
    EXPECT_NE(outcomes[3].find("must belong to you"), std::string::npos) << outcomes[3];
    EXPECT_NE(outcomes[4].find("Too many levels of symbolic links"), std::string::npos) << outcomes[4];
    EXPECT_NE(outcomes[5].find("must belong to you"), std::string::npos) << outcomes[5];
    EXPECT_NE(outcomes[6].find("must belong to you"), std::string::npos) << outcomes[6];
}

// libpq would ignore a password file with the ACL's group bit, and say so on every
// connect: serve hands it a copy that is its own, mode 0600, instead.
TEST_F(CredentialsTest, ACredentialPgpassIsHandedToLibpqAsACopyOfMode0600) {
    const std::string text = "db.example.com:5432:vorn:monitor:Sesame-Ledger-9\n";
    WriteCredential(credentials_, "pgpass", text);
    env_.Set("CREDENTIALS_DIRECTORY", credentials_.Path());
    env_.Set("PGPASSFILE", credentials_ / "pgpass");
    base::UniqueFd copy;
    std::string problem;
    ASSERT_TRUE(CredentialFolder::ShareWithLibpq(&copy, &problem)) << problem;
    ASSERT_TRUE(copy);
    const std::string shared = std::getenv("PGPASSFILE");
    EXPECT_EQ(shared, "/proc/self/fd/" + std::to_string(copy.Get()));
    // What libpq looks at: a regular file that neither group nor others may read.
    struct stat status {};
    ASSERT_EQ(::stat(shared.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600U);
    EXPECT_EQ(status.st_uid, ::geteuid());
    std::ifstream read(shared);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(read), {}), text);
}

TEST_F(CredentialsTest, APgpassThatLibpqTakesAsItIsOrThatIsNoCredentialIsLeftAlone) {
    // Outside the credentials, libpq's own rule stands, warning and all.
    WriteCredential(elsewhere_, "pgpass", "*:*:*:*:x\n");
    // The user's own, mode 0600, as libpq wants it.
    credentials_.Write("own", "*:*:*:*:x\n");
    ASSERT_EQ(::chmod((credentials_ / "own").c_str(), 0600), 0);
    env_.Set("CREDENTIALS_DIRECTORY", credentials_.Path());
    for (const std::string& path : {elsewhere_ / "pgpass", credentials_ / "own", credentials_ / "missing"}) {
        env_.Set("PGPASSFILE", path);
        base::UniqueFd copy;
        std::string problem;
        EXPECT_TRUE(CredentialFolder::ShareWithLibpq(&copy, &problem)) << problem;
        EXPECT_FALSE(copy) << path;
        EXPECT_EQ(std::getenv("PGPASSFILE"), path);
    }
    env_.Unset("PGPASSFILE");
    base::UniqueFd copy;
    std::string problem;
    EXPECT_TRUE(CredentialFolder::ShareWithLibpq(&copy, &problem)) << problem;
    EXPECT_EQ(std::getenv("PGPASSFILE"), nullptr);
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

    // An empty file, or one with no users, asks for nothing; so does the empty line that
    // the service's unit hands serve where /etc/dbengine/web.yml is missing.
    EXPECT_EQ(Load(""), "");
    EXPECT_FALSE(config_.TlsSettings().has_value());
    EXPECT_EQ(Load("\n"), "");
    EXPECT_FALSE(config_.TlsSettings().has_value());
    EXPECT_TRUE(config_.Users().empty());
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
