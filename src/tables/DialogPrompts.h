#pragma once

#include "Prompts.h"

namespace tables {

// The prompts as modal dialogs: TPasswordDialog and TLoginDialog. Without a widget
// application there is nobody to ask, and both prompts answer Cancel.
class DialogPrompts : public Prompts {
public:
    bool Password(TSession& session) override;
    bool Login(const std::string& database_name, std::string& user_name, Secret& password) override;
};

} // namespace tables
