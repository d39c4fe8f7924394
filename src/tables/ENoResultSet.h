#pragma once

#include "EDatabaseError.h"

namespace tables {

// The engine reported success but gave no cursor.
class ENoResultSet : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

} // namespace tables
