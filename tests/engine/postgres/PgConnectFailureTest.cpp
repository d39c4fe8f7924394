#include "postgres/PgConnectFailure.h"

#include "../ScopedEnv.h"
#include "../TempFolder.h"
#include "postgres/PgPasswordFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using engine::PgConnectFailure;
using engine::PgPasswordFile;

// libpq's verbose words for a failed connection: the SQLSTATE that tells a refused login,
// and the text as libpq's default words would be, without the server's source location or
// any line that names the password file.
TEST(PgConnectFailureTest, TheStateIsReadAndTheTextIsTheDefaultOne) {
    struct Case {
        const char* what;
        const char* message;
        const char* state;
        const char* text;
    };
    const Case cases[] = {
        {"a wrong password, read from the password file",
         "connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: FATAL:  28P01: password "
         "authentication "
         "failed for user \"monitor\"\nLOCATION:  auth_failed, auth.c:334\npassword retrieved from file "
         "\"/home/monitor/.pgpass\"\n",
         "28P01",
         "connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed:\nFATAL:  password authentication "
         "failed "
         "for user \"monitor\"\n"},
        {"a role that does not exist, where no password is asked",
         "connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: FATAL:  28000: role \"gone\" does "
         "not "
         "exist\nLOCATION:  InitializeSessionUserId, miscinit.c:694\n",
         "28000",
         "connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed:\nFATAL:  role \"gone\" does not "
         "exist\n"},
        {"the server's words in its own language",
         "connection to server at \"db\" (192.0.2.1), port 5432 failed: FATAL:  28P01: "
         "Passwort-Authentifizierung "
         "für Benutzer »monitor« fehlgeschlagen\n",
         "28P01",
         "connection to server at \"db\" (192.0.2.1), port 5432 failed:\nFATAL:  Passwort-Authentifizierung "
         "für "
         "Benutzer »monitor« fehlgeschlagen\n"},
        {"a detail stays",
         "connection to server at \"db\" (192.0.2.1), port 5432 failed: FATAL:  3D000: database \"x\" does "
         "not "
         "exist\nDETAIL:  It was dropped.\n",
         "3D000",
         "connection to server at \"db\" (192.0.2.1), port 5432 failed:\nFATAL:  database \"x\" does not "
         "exist\n"
         "DETAIL:  It was dropped.\n"},
        {"libpq's own failure has no state",
         "connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: No such file or directory\n\tIs "
         "the "
         "server running locally and accepting connections on that socket?\n",
         "",
         "connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed:\nNo such file or directory\n\tIs "
         "the "
         "server running locally and accepting connections on that socket?\n"},
        {"of two hosts, the one that refused the login counts",
         "connection to server at \"a\" (192.0.2.1), port 5432 failed: FATAL:  57P03: the database system is "
         "starting up\nconnection to server at \"b\" (192.0.2.2), port 5432 failed: FATAL:  28P01: password "
         "authentication failed for user \"monitor\"\n",
         "28P01",
         "connection to server at \"a\" (192.0.2.1), port 5432 failed:\nFATAL:  the database system is "
         "starting "
         "up\nconnection to server at \"b\" (192.0.2.2), port 5432 failed:\nFATAL:  password authentication "
         "failed for user \"monitor\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PgConnectFailure failure = PgConnectFailure::Read(c.message, "/home/monitor/.pgpass");
        EXPECT_EQ(failure.state, c.state);
        EXPECT_EQ(failure.text, c.text);
    }
}

// The file libpq reads passwords from, and whether it would: a file that its group or
// others may read, or that is no plain file, libpq ignores.
TEST(PgPasswordFileTest, AFileOthersMayReadIsIgnored) {
    TempFolder folder;
    folder.Write("pgpass", "*:*:*:*:secret\n");
    const std::string path = folder / "pgpass";
    struct Case {
        const char* what;
        mode_t mode;
        PgPasswordFile::Use use;
    };
    for (const Case& c : {Case{"the owner's alone", 0600, PgPasswordFile::Use::Read},
                          Case{"readable by the group", 0640, PgPasswordFile::Use::Ignored},
                          Case{"readable by all", 0644, PgPasswordFile::Use::Ignored}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        const PgPasswordFile file = PgPasswordFile::At(path);
        EXPECT_EQ(file.use, c.use);
        // Why, without the path.
        EXPECT_EQ(file.why.find(path), std::string::npos);
        EXPECT_EQ(file.why.empty(), c.use != PgPasswordFile::Use::Ignored);
    }
    EXPECT_EQ(PgPasswordFile::At(folder.Path()).use, PgPasswordFile::Use::Ignored);
    EXPECT_EQ(PgPasswordFile::At(folder / "missing").use, PgPasswordFile::Use::Absent);
    EXPECT_EQ(PgPasswordFile::At(PgPasswordFile::None).use, PgPasswordFile::Use::Absent);

    ScopedEnv env;
    env.Set("PGPASSFILE", path);
    EXPECT_EQ(PgPasswordFile::OfProcess().path, path);
    env.Unset("PGPASSFILE");
    EXPECT_TRUE(PgPasswordFile::OfProcess().path.ends_with("/.pgpass"));
}

} // namespace
