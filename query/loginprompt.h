// How the session asks the user for a login when a server database wants a
// password. The program answers with the "Database Login" dialog; a session
// given no prompt asks nothing and takes every request as cancelled.
#pragma once

#include "engine/databaselogin.h"

#include <QString>

class LoginPrompt {
public:
    virtual ~LoginPrompt() = default;

    // Asks for a login to alias's database; login.user comes in as the name to
    // propose. True with login filled in (UTF-8) after OK; false after Cancel,
    // with login as it came.
    virtual bool askLogin(const QString& alias, DatabaseLogin& login) = 0;
};
