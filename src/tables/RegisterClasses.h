#pragma once

namespace tables {

// Makes the data-access classes (TTable) known to designs. Call it before reading a
// design that names them; calling it again is harmless.
void RegisterClasses();

} // namespace tables
