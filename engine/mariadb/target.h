// Where a MariaDB or MySQL database is and as whom to log in: what a data
// source gives, with the login dialog's user name and password in place of
// its own when one was given.
#pragma once

#include <QByteArray>

struct MariaTarget {
    QByteArray host;       // empty: the library's default (localhost, through the socket)
    unsigned port = 0;     // 0: the library's default
    QByteArray socket;
    QByteArray database;
    QByteArray user;
    QByteArray password;
    bool hasPassword = false;   // an empty password given is still one given
    QByteArray sslKey, sslCert, sslCa, sslCaPath, sslCipher;
    bool sslVerify = false;
    bool forceTls = false;
    unsigned connectTimeout = 0;   // seconds; 0: none of the program's own
};
