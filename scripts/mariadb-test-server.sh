#!/usr/bin/env bash
# Runs a command beside a throwaway MariaDB server on 127.0.0.1: its own data
# folder, socket and a free port (the next one when another takes it first), a
# password-protected role velmora with two databases (shop and depot), and an
# ODBC data-source file with the data sources velmora_maria (shop) and
# velmora_maria_depot (depot), named through ODBCINI. The role's password is handed to
# the tests in VELMORA_TEST_MARIADB_PASSWORD and nowhere else; the port and socket in
# VELMORA_TEST_MARIADB_PORT and VELMORA_TEST_MARIADB_SOCKET. The server is stopped and its
# folder removed when the command ends, whatever its outcome.
set -euo pipefail

server=$(command -v mariadbd || ls /usr/sbin/mariadbd 2>/dev/null || true)
[ -x "$server" ] || { echo "mariadb-test-server: mariadbd not found (package mariadb-server)" >&2; exit 1; }

root=$(mktemp -d /tmp/velmora-maria.XXXXXX)
chmod 755 "$root"
user_pw=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
pid=

stop() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    fi
    rm -rf "$root"
}
trap stop EXIT

mariadb-install-db --no-defaults --datadir="$root/data" --user="$(id -un)" --auth-root-authentication-method=socket \
    --skip-test-db >"$root/install.log" 2>&1 || { cat "$root/install.log" >&2; exit 1; }

# The server gives up a client that leaves sent rows unread for two seconds
# (60 by default): the program's own sessions raise it for themselves, which
# a test of a result left unread shows in seconds.
# A port that looks free may be taken before the server binds it (another
# server starting at the same moment): then the next one is tried.
for candidate in $(seq 53306 53506); do
    (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null && continue
    : >"$root/log"
    "$server" --no-defaults --datadir="$root/data" --socket="$root/sock" --port="$candidate" \
        --bind-address=127.0.0.1 --user="$(id -un)" --pid-file="$root/pid" --log-error="$root/log" \
        --skip-log-bin --innodb-buffer-pool-size=32M --innodb-log-file-size=16M --innodb-flush-log-at-trx-commit=0 \
        --skip-name-resolve --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
        --net-write-timeout=2 >>"$root/log" 2>&1 &
    pid=$!
    for _ in $(seq 300); do
        mariadb-admin --no-defaults --socket="$root/sock" -uroot ping >/dev/null 2>&1 && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if mariadb-admin --no-defaults --socket="$root/sock" -uroot ping >/dev/null 2>&1; then
        port=$candidate
        break
    fi
    wait "$pid" 2>/dev/null || true
    pid=
    grep -q "Address already in use\|Can't start server: Bind" "$root/log" || { cat "$root/log" >&2; exit 1; }
done
[ -n "${port:-}" ] || { echo "mariadb-test-server: no free port" >&2; exit 1; }

mariadb --no-defaults --socket="$root/sock" -uroot <<SQL
CREATE USER velmora@'127.0.0.1' IDENTIFIED BY '$user_pw';
CREATE USER velmora@localhost IDENTIFIED BY '$user_pw';
CREATE DATABASE shop;
CREATE DATABASE depot;
GRANT ALL ON shop.* TO velmora@'127.0.0.1';
GRANT ALL ON depot.* TO velmora@'127.0.0.1';
GRANT ALL ON shop.* TO velmora@localhost;
GRANT ALL ON depot.* TO velmora@localhost;
-- KILL QUERY of the role's own statements needs no more than being the role.
SQL

# The data sources name MariaDB's ODBC driver by name and by library; the
# driver itself need not be installed for the program's native route.
cat >"$root/odbc.ini" <<INI
[velmora_maria]
Driver   = MariaDB Unicode
Server   = 127.0.0.1
Port     = $port
Database = shop
User     = velmora

[velmora_maria_depot]
Driver   = /usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so
Server   = 127.0.0.1
Port     = $port
Database = depot
UID      = velmora

# A data source of the name of a libpq service of the PostgreSQL test server:
# the service wins.
[velmora_shop]
Driver   = MariaDB
Server   = 127.0.0.1
Port     = $port
Database = depot

[velmora_other]
Driver   = PostgreSQL Unicode
Servername = 127.0.0.1
Database = shop
INI

# The system's drivers as Debian lists them, but with psqlODBC's
# communication log off: Debian turns it on, and every connection would leave
# a psqlodbc_*.log in the temporary folder. The driver reads CommLog only from
# its own section here.
if [ -f /etc/odbcinst.ini ]; then
    sed -E 's/^(CommLog|Debug)[[:space:]]*=.*/\1=0/' /etc/odbcinst.ini >"$root/odbcinst.ini"
else
    : >"$root/odbcinst.ini"
fi

export ODBCINI=$root/odbc.ini ODBCSYSINI=$root
export VELMORA_TEST_MARIADB_PASSWORD=$user_pw VELMORA_TEST_MARIADB_PORT=$port VELMORA_TEST_MARIADB_SOCKET=$root/sock
"$@"
