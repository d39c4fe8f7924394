/*
 * Gives share tests their surroundings: SetUp writes the alias file, Mount brings up the share and
 * an engine with its database open, and the counting helpers then work through that engine. Mount
 * therefore comes before Open, Count or CountAfresh.
 */
#include "ShareFixture.h"

#include "engine/TableAccess.h"

#include <sys/stat.h>

namespace code = engine::code;

void ShareFixture::SetUp() {
    // Others may pass through the test's folder, so that a test may count as another user.
    ::chmod(folder_.Path().c_str(), 0711);
    folder_.Write("aliases.conf", "[Vorn2002]\nTYPE = STANDARD\nPATH = " + (folder_ / "client") + "\n");
    ::chmod((folder_ / "aliases.conf").c_str(), 0644);
    env_.Set("DBENGINE_CONFIG", folder_ / "aliases.conf");
}

void ShareFixture::Mount(const std::string& cache, bool read_only) {
    std::string why;
    if (!sharetest::TestShare::Available(&why)) {
        GTEST_SKIP() << why;
    }
    // The share comes first, because the database opened below lies on its client side.
    share_ = std::make_unique<sharetest::TestShare>(folder_ / "server", folder_ / "client", cache, read_only);
    engine_ = engine::CreateEngine();
    engine::SessionHandle session = engine::SessionHandle::Null;
    ASSERT_EQ(engine::StartSession(*engine_, &session), code::Ok);
    ASSERT_EQ(engine::OpenNamedDatabase(*engine_, share_->Client(), {}, {}, &database_), code::Ok);
}

void ShareFixture::TearDown() {
    // Null where Mount made no engine or the test has already closed it. The engine goes before
    // the share whose files it holds open.
    if (engine_) {
        engine_->Exit();
    }
    engine_.reset();
    share_.reset();
}

engine::CursorHandle ShareFixture::Open(const std::string& table, engine::CountOutcome* failure) {
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    engine::CountOutcome ignored;
    // The result is dropped: callers see a failure by the cursor still being Null.
    engine::OpenTableToCount(*engine_, database_, table, &cursor, failure != nullptr ? failure : &ignored);
    return cursor;
}

engine::CountOutcome ShareFixture::Count(engine::CursorHandle cursor) {
    return engine::CountTable(*engine_, cursor);
}

engine::CountOutcome ShareFixture::CountAfresh(const std::string& table) {
    engine::CountOutcome outcome;
    engine::CursorHandle cursor = Open(table, &outcome);
    if (cursor != engine::CursorHandle::Null) {
        // Replaces what the open left, so one outcome carries either the open's failure or the
        // count.
        outcome = Count(cursor);
        engine_->CloseCursor(&cursor);
    }
    return outcome;
}
