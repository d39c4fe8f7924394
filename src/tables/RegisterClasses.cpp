#include "RegisterClasses.h"

#include "TTable.h"
#include "forms/ClassRegistry.h"

namespace tables {

void RegisterClasses() {
    forms::ClassRegistry::Register(TTable::StaticClass());
}

} // namespace tables
