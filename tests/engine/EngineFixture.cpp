#include "EngineFixture.h"

#include <filesystem>

namespace code = engine::code;

void EngineFixture::SetUp() {
    std::filesystem::create_directories(Data());
    folder_.Write("aliases.conf", "[Vorn2002]\nTYPE = STANDARD\nPATH = " + Data() +
                                      "\nDEFAULT DRIVER = PARADOX\n\n[NoPath]\nTYPE = STANDARD\n\n"
                                      "[Relative]\nPATH = data\n");
    env_.Set("DBENGINE_CONFIG", folder_ / "aliases.conf");
    ASSERT_EQ(engine_.Start(engine::InterfaceVersion, engine::Environment{}), code::Ok);
    ASSERT_EQ(engine_.OpenDatabase("Vorn2002", {}, engine::OpenMode::ReadWrite, engine::ShareMode::Shared, {},
                                   {}, &database_),
              code::Ok);
}

void EngineFixture::TearDown() {
    engine_.Exit();
}

void EngineFixture::StartInChild() {
    child_ = std::make_unique<engine::EngineCore>();
    database_ = engine::DatabaseHandle::Null;
    if (child_->Start(engine::InterfaceVersion, engine::Environment{}) == code::Ok) {
        child_->OpenDatabase("Vorn2002", {}, engine::OpenMode::ReadWrite, engine::ShareMode::Shared, {}, {},
                             &database_);
    }
}

std::string EngineFixture::Data(const std::string& name) const {
    return name.empty() ? folder_ / "data" : folder_ / ("data/" + name);
}

engine::Result EngineFixture::Open(const std::string& name, engine::CursorHandle* cursor,
                                   engine::OpenMode mode) {
    engine::OpenTableArgs args;
    args.database = database_;
    args.table_name = name;
    args.open_mode = mode;
    return Used().OpenTable(args, cursor);
}

std::int32_t EngineFixture::Count(engine::CursorHandle cursor) {
    const Counts counts = CountBoth(cursor);
    EXPECT_EQ(counts.exact_code, code::Ok) << ErrorContexts();
    EXPECT_EQ(counts.plain_code, code::Ok) << ErrorContexts();
    EXPECT_EQ(counts.exact, counts.plain);
    return counts.exact_code == code::Ok ? counts.exact : -1;
}

std::string EngineFixture::ErrorContexts() {
    std::string text;
    engine::ErrorEntry entry;
    for (int i = 1; Used().GetErrorEntry(i, &entry) != code::Ok; ++i) {
        text += (i > 1 ? " | " : "") + entry.context;
    }
    return text;
}
