/*
 * Covers the path by which a form design creates a table: the class is found in the registry by
 * name, its create function makes the component, and each property is set through its PropertyInfo
 * from a DesignValue. The last test uses the session fixture, since setting Active really opens
 * the table.
 */
#include "TablesFixture.h"
#include "forms/ClassInfo.h"
#include "forms/ClassRegistry.h"
#include "forms/DesignValue.h"
#include "tables/RegisterClasses.h"

namespace tables::test {
namespace {

using forms::DesignValue;

// The ASSERT leaves only this function, not the calling test, so a test runs on after an unknown
// property.
void Set(TTable& table, std::string_view property, const DesignValue& value) {
    const forms::PropertyInfo* info = table.Class().FindProperty(property);
    ASSERT_NE(info, nullptr) << property;
    info->set(table, value);
}

TEST(TTableClassTest, DesignsCreateTablesAndSetTheirProperties) {
    RegisterClasses();
    // Registering twice must do no harm and keep the same class info.
    RegisterClasses();
    // Lower case on purpose of the lookup: "ttable" must find TTable.
    const forms::ClassInfo* info = forms::ClassRegistry::Find("ttable");
    ASSERT_EQ(info, &TTable::StaticClass());

    forms::TComponent owner;
    // The new table knows its owner but is not inserted into it; the unique_ptr holds it and,
    // declared later, destroys it before the owner goes.
    std::unique_ptr<forms::TComponent> component = info->create(&owner);
    auto* table = dynamic_cast<TTable*>(component.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Owner(), &owner);
    EXPECT_EQ(&table->Class(), info);

    Set(*table, "DatabaseName", DesignValue::String("Vorn2002", 1));
    Set(*table, "TableName", DesignValue::String("TakipData.DB", 2));
    Set(*table, "SessionName", DesignValue::String("Default", 3));
    Set(*table, "TableType", DesignValue::Identifier("ttParadox", 4));
    Set(*table, "Exclusive", DesignValue::Identifier("True", 5));
    Set(*table, "ReadOnly", DesignValue::Identifier("true", 6));
    EXPECT_EQ(table->DatabaseName(), "Vorn2002");
    EXPECT_EQ(table->TableName(), "TakipData.DB");
    EXPECT_EQ(table->SessionName(), "Default");
    EXPECT_EQ(table->TableType(), TTableType::ttParadox);
    EXPECT_TRUE(table->Exclusive());
    EXPECT_TRUE(table->ReadOnly());
}

TEST(TTableClassTest, AnUnknownTableTypeNamesItsLine) {
    TTable table;
    std::optional<forms::Exception> error =
        Raised<forms::Exception>([&] { Set(table, "TableType", DesignValue::Identifier("ttOracle", 7)); });
    ASSERT_TRUE(error);
    // The rejected value holds no 7 itself, so the digit has to come from the number given to the
    // DesignValue.
    EXPECT_NE(error->Message().find("7"), std::string::npos) << error->Message();
    EXPECT_NE(error->Message().find("ttOracle"), std::string::npos) << error->Message();
    // A refused value leaves the property as it was.
    EXPECT_EQ(table.TableType(), TTableType::ttDefault);
}

using DesignActiveTest = SessionTest;

TEST_F(DesignActiveTest, ActiveFromADesignOpensTheTable) {
    TTable& table = AddTable("Table1", "TakipData.DB");
    Set(table, "Active", DesignValue::Identifier("True", 9));
    EXPECT_TRUE(table.Active());
    Set(table, "Active", DesignValue::Identifier("False", 9));
    EXPECT_FALSE(table.Active());
}

} // namespace
} // namespace tables::test
