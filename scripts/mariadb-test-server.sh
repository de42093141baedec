#!/usr/bin/env bash
# Runs a command beside a throwaway MariaDB server on 127.0.0.1: its own data
# folder, socket and a free port (the next one when another takes it first), a
# password-protected role velmora with two databases (shop and depot), and an
# ODBC data-source file with the data sources velmora_maria (shop) and
# velmora_maria_depot (depot), named through ODBCINI. The role's password is handed to
# the tests in VELMORA_TEST_MARIADB_PASSWORD and nowhere else; the port and socket in
# VELMORA_TEST_MARIADB_PORT and VELMORA_TEST_MARIADB_SOCKET. The server is stopped and its
# folder removed when the command ends, whatever its outcome.
#
# The server speaks TLS with a certificate for 127.0.0.1 from a test CA made
# for this run (VELMORA_TEST_MARIADB_CA; data source velmora_maria_tls). A
# second server from the same data, started with --skip-ssl, stands for a
# server that does not encrypt (VELMORA_TEST_MARIADB_PLAIN_PORT; data source
# velmora_maria_plain, which asks for ForceTLS = 1). The server's process id is
# in VELMORA_TEST_MARIADB_PID.
set -euo pipefail

server=$(command -v mariadbd || ls /usr/sbin/mariadbd 2>/dev/null || true)
[ -x "$server" ] || { echo "mariadb-test-server: mariadbd not found (package mariadb-server)" >&2; exit 1; }

root=$(mktemp -d /tmp/velmora-maria.XXXXXX)
chmod 755 "$root"
user_pw=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
pid=
plain_pid=

stop_server() {
    local p=$1
    [ -n "$p" ] || return 0
    kill -CONT "$p" 2>/dev/null || true
    kill "$p" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$p" 2>/dev/null || true
}
stop() {
    stop_server "$pid"
    stop_server "$plain_pid"
    rm -rf "$root"
}
trap stop EXIT

# The run's own CA and the server's certificate for 127.0.0.1, which a client
# that verifies the server's certificate accepts.
tls=$root/tls
mkdir "$tls"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Velmora test CA $$" \
    -keyout "$tls/ca-key.pem" -out "$tls/ca.pem" >"$tls/log" 2>&1 || { cat "$tls/log" >&2; exit 1; }
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$tls/server-key.pem" -out "$tls/server.csr" \
    >>"$tls/log" 2>&1 || { cat "$tls/log" >&2; exit 1; }
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >"$tls/ext.cnf"
openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca-key.pem" -CAcreateserial -days 2 \
    -extfile "$tls/ext.cnf" -out "$tls/server.pem" >>"$tls/log" 2>&1 || { cat "$tls/log" >&2; exit 1; }
chmod 644 "$tls"/*.pem

mariadb-install-db --no-defaults --datadir="$root/data" --user="$(id -un)" --auth-root-authentication-method=socket \
    --skip-test-db >"$root/install.log" 2>&1 || { cat "$root/install.log" >&2; exit 1; }
cp -a "$root/data" "$root/plain-data"

# The server gives up a client that leaves sent rows unread for two seconds
# (60 by default): the program's own sessions raise it for themselves, which
# a test of a result left unread shows in seconds.
# A port that looks free may be taken before the server binds it (another
# server starting at the same moment): then the next one is tried.
# start_server NAME DATADIR FIRST_PORT OPTIONS...: sets started_port and started_pid.
start_server() {
    local name=$1 data=$2 first=$3
    shift 3
    started_port= started_pid=
    for candidate in $(seq "$first" $((first + 200))); do
        (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null && continue
        : >"$root/$name.log"
        "$server" --no-defaults --datadir="$data" --socket="$root/$name.sock" --port="$candidate" \
            --bind-address=127.0.0.1 --user="$(id -un)" --pid-file="$root/$name.pid" --log-error="$root/$name.log" \
            --skip-log-bin --innodb-buffer-pool-size=32M --innodb-log-file-size=16M \
            --innodb-flush-log-at-trx-commit=0 --skip-name-resolve --character-set-server=utf8mb4 \
            --collation-server=utf8mb4_general_ci --net-write-timeout=2 "$@" >>"$root/$name.log" 2>&1 &
        started_pid=$!
        for _ in $(seq 300); do
            mariadb-admin --no-defaults --socket="$root/$name.sock" -uroot ping >/dev/null 2>&1 && break
            kill -0 "$started_pid" 2>/dev/null || break
            sleep 0.1
        done
        if mariadb-admin --no-defaults --socket="$root/$name.sock" -uroot ping >/dev/null 2>&1; then
            started_port=$candidate
            return 0
        fi
        wait "$started_pid" 2>/dev/null || true
        started_pid=
        grep -q "Address already in use\|Can't start server: Bind" "$root/$name.log" \
            || { cat "$root/$name.log" >&2; exit 1; }
    done
    echo "mariadb-test-server: no free port" >&2
    exit 1
}

start_server server "$root/data" 53306 \
    --ssl-ca="$tls/ca.pem" --ssl-cert="$tls/server.pem" --ssl-key="$tls/server-key.pem"
pid=$started_pid port=$started_port
ln -s server.sock "$root/sock"
start_server plain "$root/plain-data" $((port + 1)) --skip-ssl
plain_pid=$started_pid plain_port=$started_port


for sock in "$root/server.sock" "$root/plain.sock"; do
    mariadb --no-defaults --socket="$sock" -uroot <<SQL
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
done

# The time zone of one desktop known to the server by name (a server without
# its zone tables knows none, which the other names show).
mariadb-tzinfo-to-sql /usr/share/zoneinfo/Pacific/Auckland Pacific/Auckland 2>/dev/null \
    | mariadb --no-defaults --socket="$root/server.sock" -uroot mysql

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

# TLS, the server's certificate checked against the run's CA.
[velmora_maria_tls]
Driver    = MariaDB Unicode
Server    = 127.0.0.1
Port      = $port
Database  = shop
User      = velmora
SSLCA     = $tls/ca.pem
SSLVerify = 1

# TLS demanded of a server that does not encrypt.
[velmora_maria_plain]
Driver   = MariaDB Unicode
Server   = 127.0.0.1
Port     = $plain_port
Database = shop
User     = velmora
ForceTLS = 1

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
export VELMORA_TEST_MARIADB_PID=$pid VELMORA_TEST_MARIADB_CA=$tls/ca.pem VELMORA_TEST_MARIADB_PLAIN_PORT=$plain_port
"$@"
