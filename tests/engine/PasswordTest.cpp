/*
 * Checks how the engine's list of passwords decides whether a protected table opens. Tests write
 * tables into the fixture's folder, add or remove passwords, and then open or count through
 * cursors. A password is not tied to a table: it is added to the engine first and tried when a
 * table is opened or a replaced file is counted. The last tests check that passwords do not
 * outlive an engine session or remain in memory after destruction.
 */
#include "EngineFixture.h"
#include "HandMadeTable.h"
#include "PxWriter.h"

#include <cstdio>
#include <new>

namespace {

using tables::test::PxWriter;

namespace code = engine::code;
using engine::CursorHandle;

using PasswordTest = EngineFixture;

TEST_F(PasswordTest, ProtectedTableOpensOnlyWithItsPassword) {
    // The two tables share a password but differ in level, 7.x and 5.x, so one entry in the list
    // has to serve both.
    ASSERT_TRUE(PxWriter::Create(Data("TakipData.DB"), 9, PxWriter::Options{"secret", 70}));
    ASSERT_TRUE(PxWriter::Create(Data("TakipData2.DB"), 4, PxWriter::Options{"secret", 50}));
    CursorHandle cursor = CursorHandle::Null;
    EXPECT_EQ(Open("TakipData.DB", &cursor), code::PasswordRequired);
    EXPECT_EQ(ErrorContexts(), Data("TakipData.DB"));

    // Adding a password that fits no table still succeeds; the mismatch shows when the table is
    // opened.
    ASSERT_EQ(engine_.AddPassword("Secret"), code::Ok);
    EXPECT_EQ(Open("TakipData.DB", &cursor), code::PasswordRequired) << "the check is case-sensitive";
    ASSERT_EQ(engine_.AddPassword("secret"), code::Ok);
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    EXPECT_EQ(Count(cursor), 9);
    // The cursor stays open while another writer adds records, so the next count must read the
    // file again: 9 + 5 = 14.
    ASSERT_TRUE(PxWriter::Append(Data("TakipData.DB"), 5));
    EXPECT_EQ(Count(cursor), 14);

    // A second table with the same password opens without another one.
    CursorHandle second = CursorHandle::Null;
    ASSERT_EQ(Open("TakipData2.DB", &second), code::Ok);
    EXPECT_EQ(Count(second), 4);

    // Removing passwords affects later opens, not the cursors already open.
    ASSERT_EQ(engine_.RemovePassword("secret"), code::Ok);
    CursorHandle third = CursorHandle::Null;
    EXPECT_EQ(Open("TakipData.DB", &third), code::PasswordRequired);
    EXPECT_EQ(Count(cursor), 14);
    ASSERT_EQ(engine_.AddPassword("secret"), code::Ok);
    // Without a value the call removes all passwords, not a single one.
    ASSERT_EQ(engine_.RemovePassword(std::nullopt), code::Ok);
    EXPECT_EQ(Open("TakipData.DB", &third), code::PasswordRequired);
}

// The first checksum belongs to the password 123 and the second to the password 1. The second
// table differs from the first in nothing else, so its refusal proves that the checksum was read
// and compared at that level.
TEST_F(PasswordTest, EveryLevelKeepsTheChecksumWhereItBelongs) {
    ASSERT_EQ(engine_.AddPassword("123"), code::Ok);
    for (std::uint8_t id : {3, 4, 9, 11, 12}) {
        const std::string name = "Level" + std::to_string(id) + ".DB";
        folder_.Write("data/" + name, HandMadeTable(id, 30).Protect(0x0A25E09A).Bytes());
        folder_.Write("data/Other" + name, HandMadeTable(id, 30).Protect(0x0903CEFF).Bytes());
        CursorHandle cursor = CursorHandle::Null;
        ASSERT_EQ(Open(name, &cursor), code::Ok) << name;
        EXPECT_EQ(Count(cursor), 30);
        EXPECT_EQ(Open("Other" + name, &cursor), code::PasswordRequired) << name;
    }
}

TEST_F(PasswordTest, ReplacementProtectedByAnUnknownPasswordFailsTheCount) {
    ASSERT_TRUE(PxWriter::Create(Data("TakipData.DB"), 3));
    CursorHandle cursor = CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    ASSERT_TRUE(PxWriter::Create(Data("new.tmp"), 8, PxWriter::Options{"other", 70}));
    // Renaming puts the finished file in place in one step, while the cursor was opened on the old
    // one. The count must follow the name to the new file and check its password afresh.
    ASSERT_EQ(std::rename(Data("new.tmp").c_str(), Data("TakipData.DB").c_str()), 0);
    const Counts counts = CountBoth(cursor);
    EXPECT_EQ(counts.exact_code, code::PasswordRequired);
    EXPECT_EQ(counts.plain_code, code::PasswordRequired);
    // The failed count leaves the cursor usable: once the password is known, the same cursor
    // counts the 8 new records.
    ASSERT_EQ(engine_.AddPassword("other"), code::Ok);
    EXPECT_EQ(Count(cursor), 8);
}

// A password given twice is held once, so a single removal withdraws it, among
// thousands of others in any order.
TEST_F(PasswordTest, ARepeatedPasswordIsHeldOnce) {
    ASSERT_TRUE(PxWriter::Create(Data("TakipData.DB"), 2, PxWriter::Options{"secret", 70}));
    // The second round repeats all 5001 passwords. If secret were stored twice, the one removal
    // below would leave a copy and the table would still open.
    for (int round = 0; round < 2; ++round) {
        for (int i = 5000; i > 0; --i) {
            ASSERT_EQ(engine_.AddPassword("p" + std::to_string(i)), code::Ok);
        }
        ASSERT_EQ(engine_.AddPassword("secret"), code::Ok);
    }
    CursorHandle cursor = CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    ASSERT_EQ(engine_.RemovePassword("secret"), code::Ok);
    CursorHandle again = CursorHandle::Null;
    EXPECT_EQ(Open("TakipData.DB", &again), code::PasswordRequired);
}

// The limit is 255 bytes, and both an empty password and one with a zero byte inside are invalid.
TEST_F(PasswordTest, BadPasswordsAreRefusedAndNeverEchoed) {
    const std::string longest(255, 'p');
    const std::string too_long(256, 'p');
    EXPECT_EQ(engine_.AddPassword(longest), code::Ok);
    EXPECT_EQ(engine_.AddPassword(too_long), code::PasswordTooLong);
    // The error text is read right after the refusal; a run of three p's in it would mean that it
    // quotes the password.
    EXPECT_EQ(ErrorContexts().find("ppp"), std::string::npos);
    EXPECT_EQ(engine_.AddPassword(""), code::InvalidParameter);
    // The explicit length of 4 keeps the zero byte and the c; a plain literal would end at ab.
    EXPECT_EQ(engine_.AddPassword(std::string_view("ab\0c", 4)), code::InvalidParameter);
    // Removing an unknown password is no error, so callers need not track what they added.
    EXPECT_EQ(engine_.RemovePassword("never added"), code::Ok);
}

} // namespace

namespace {

TEST_F(PasswordTest, ExitForgetsThePasswords) {
    ASSERT_TRUE(PxWriter::Create(Data("TakipData.DB"), 2, PxWriter::Options{"secret", 70}));
    ASSERT_EQ(engine_.AddPassword("secret"), engine::code::Ok);
    // The session is started and the database opened again before the table is tried, so that the
    // refusal can be put down to the forgotten password.
    engine_.Exit();
    ASSERT_EQ(engine_.Start(engine::InterfaceVersion, {}), engine::code::Ok);
    ASSERT_EQ(engine_.OpenDatabase("Vorn2002", {}, engine::OpenMode::ReadWrite, engine::ShareMode::Shared, {},
                                   {}, &database_),
              engine::code::Ok);
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    EXPECT_EQ(Open("TakipData.DB", &cursor), engine::code::PasswordRequired);
}

// The object is built in a local buffer that outlives it, so its bytes can still be inspected
// after the explicit destructor call. The buffer needs the alignment of the type for this.
TEST(PasswordBuffer, IsOverwrittenWhenDestroyed) {
    alignas(engine::Password) unsigned char storage[sizeof(engine::Password)];
    auto* password = new (storage) engine::Password("hunter2");
    // Shows that the text was really held, so the zeros found later come from the destructor.
    ASSERT_TRUE(password->Equals("hunter2"));
    password->~Password();
    // The password's bytes come first in the object; its length follows them.
    for (std::size_t i = 0; i < engine::Password::MaxSize; ++i) {
        ASSERT_EQ(storage[i], 0) << i;
    }
}

} // namespace
