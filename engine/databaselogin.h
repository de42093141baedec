// A user name and password for a server database, given in the login dialog.
// It is kept in memory only, never copied, and overwritten when dropped.
#pragma once

#include "core/secret.h"

#include <QByteArray>

struct DatabaseLogin {
    QByteArray user;       // UTF-8, as the server takes them
    QByteArray password;

    DatabaseLogin() = default;
    DatabaseLogin(DatabaseLogin&&) = default;
    DatabaseLogin& operator=(DatabaseLogin&& other) noexcept
    {
        if (this != &other) {
            wipe();
            user = std::move(other.user);
            password = std::move(other.password);
        }
        return *this;
    }
    DatabaseLogin(const DatabaseLogin&) = delete;
    DatabaseLogin& operator=(const DatabaseLogin&) = delete;
    ~DatabaseLogin() { wipe(); }

    void wipe()
    {
        secret::wipe(password);
        secret::wipe(user);
    }
};
