#!/usr/bin/env bash
# Runs a command beside a throwaway PostgreSQL cluster on 127.0.0.1: its own
# folder and a free port (the next one when another takes it first), a password-protected role, three databases and a
# connection-service file (services velmora_shop, velmora_depot and
# velmora_legacy, a SQL_ASCII database read in LATIN1), and pgbouncer pooling
# transactions of shop over two server connections (service velmora_pooled;
# its log is VELMORA_TEST_PGDATA/../pgbouncer.log), pgpool-II in front of the
# cluster, keeping each client's server connection (service velmora_pgpool;
# its log is VELMORA_TEST_PGDATA/../pgpool.log), and a hot standby of the
# cluster (service velmora_standby); the server speaks TLS with a
# certificate of a CA made for the run (service velmora_tls). libpq in
# the command finds it through PGHOST, PGPORT, PGSERVICEFILE and PGUSER; the
# role's password is handed to the tests in VELMORA_TEST_PGPASSWORD and nowhere
# else (but to the pooler, in a file of the cluster owner's own). A test may
# stop and start the server with pg_ctl (VELMORA_TEST_PGBIN,
# VELMORA_TEST_PGDATA; the log is VELMORA_TEST_PGDATA/../log). The cluster is
# stopped and its folder removed when the command ends, whatever its outcome.
set -euo pipefail

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "pg-test-server: PostgreSQL server binaries not found" >&2; exit 1; }

root=$(mktemp -d /tmp/velmora-pg.XXXXXX)
chmod 755 "$root"
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$root"
    as_owner=(runuser -u postgres --)
fi

super_pw=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
user_pw=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')

stop() {
    if [ -f "$root/standby/postmaster.pid" ]; then
        (cd / && "${as_owner[@]}" "$bin/pg_ctl" -D "$root/standby" -m immediate -w stop >/dev/null 2>&1) || true
    fi
    if [ -s "$root/pgpool/pgpool.pid" ]; then
        kill -INT "$(tr -dc 0-9 <"$root/pgpool/pgpool.pid")" 2>/dev/null || true
    fi
    if [ -s "$root/pgbouncer.pid" ]; then
        kill "$(cat "$root/pgbouncer.pid")" 2>/dev/null || true
    fi
    (cd / && "${as_owner[@]}" "$bin/pg_ctl" -D "$root/data" -m fast -w stop >/dev/null 2>&1) || true
    rm -rf "$root"
}
trap stop EXIT

(
    cd /
    printf '%s\n' "$super_pw" | "${as_owner[@]}" tee "$root/pw" >/dev/null
    "${as_owner[@]}" "$bin/initdb" -D "$root/data" -U postgres --pwfile="$root/pw" -A scram-sha-256 \
        -E UTF8 --locale=C.UTF-8 >"$root/initdb.log" 2>&1 || { cat "$root/initdb.log" >&2; exit 1; }
    # The server speaks TLS too, with a certificate for 127.0.0.1 from a test
    # CA made for this run (VELMORA_TEST_PGCA; service velmora_tls, which
    # verifies it). Every other service and connection of the run stays
    # unencrypted (PGSSLMODE=disable below), as before.
    tls=$root/tls
    "${as_owner[@]}" mkdir "$tls"
    "${as_owner[@]}" openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
        -subj "/CN=Velmora test CA $$" -keyout "$tls/ca-key.pem" -out "$tls/ca.pem" >"$root/tls.log" 2>&1 || { cat "$root/tls.log" >&2; exit 1; }
    "${as_owner[@]}" openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=127.0.0.1" \
        -keyout "$tls/server-key.pem" -out "$tls/server.csr" >>"$root/tls.log" 2>&1 || { cat "$root/tls.log" >&2; exit 1; }
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' | "${as_owner[@]}" tee "$tls/ext.cnf" >/dev/null
    "${as_owner[@]}" openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca-key.pem" \
        -CAcreateserial -days 2 -extfile "$tls/ext.cnf" -out "$tls/server.pem" >>"$root/tls.log" 2>&1 \
        || { cat "$root/tls.log" >&2; exit 1; }
    "${as_owner[@]}" chmod 600 "$tls/server-key.pem" "$tls/ca-key.pem"
    "${as_owner[@]}" chmod 644 "$tls/ca.pem"
    printf "ssl = on\nssl_cert_file = '%s/server.pem'\nssl_key_file = '%s/server-key.pem'\n" "$tls" "$tls" \
        | "${as_owner[@]}" tee -a "$root/data/postgresql.conf" >/dev/null
    # In the cluster's own configuration, so that a test that stops the server
    # starts it again as it was with a plain `pg_ctl start`.
    printf "listen_addresses = '127.0.0.1'\nunix_socket_directories = '%s'\nfsync = off\ninclude = 'port.conf'\n" \
        "$root" | "${as_owner[@]}" tee -a "$root/data/postgresql.conf" >/dev/null
    # A port that looks free may be taken before the server binds it (another
    # cluster starting at the same moment): then the next one is tried.
    for candidate in $(seq 55432 55632); do
        (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null && continue
        echo "port = $candidate" | "${as_owner[@]}" tee "$root/data/port.conf" >/dev/null
        if "${as_owner[@]}" "$bin/pg_ctl" -D "$root/data" -w -l "$root/log" start >/dev/null 2>"$root/start.err"; then
            echo "$candidate" >"$root/port"
            exit 0
        fi
        grep -q "could not bind\|could not create any TCP/IP sockets" "$root/log" \
            || { cat "$root/start.err" "$root/log" >&2; exit 1; }
        "${as_owner[@]}" truncate -s 0 "$root/log"
    done
    echo "pg-test-server: no free port" >&2
    exit 1
)
port=$(cat "$root/port")

export PGHOST=127.0.0.1 PGPORT=$port PGPASSFILE=/nonexistent PGSSLMODE=disable
PGPASSWORD=$super_pw PGUSER=postgres "$bin/psql" -q -v ON_ERROR_STOP=1 -d postgres >/dev/null <<SQL
CREATE ROLE velmora LOGIN PASSWORD '$user_pw';
CREATE DATABASE shop OWNER velmora;
CREATE DATABASE depot OWNER velmora;
-- A database of bytes that belong to no encoding the server knows, as old
-- databases hold them (Latin-1 text, say): its service reads them in LATIN1.
CREATE DATABASE legacy OWNER velmora ENCODING 'SQL_ASCII' LOCALE 'C' TEMPLATE template0;
-- A test limits the server's temporary files for its own sessions.
GRANT SET ON PARAMETER temp_file_limit TO velmora;
SQL

# A hot standby of the cluster, streaming from it, on a free port of its own
# (service velmora_standby): a copy made by pg_basebackup, which writes the
# standby's settings. A port taken before the standby binds it (another run
# starting at the same moment) is followed by the next one.
(
    cd /
    PGPASSWORD=$super_pw "${as_owner[@]}" env PGPASSWORD="$super_pw" "$bin/pg_basebackup" -h 127.0.0.1 -p "$port" \
        -U postgres -D "$root/standby" -R -X stream -c fast >"$root/basebackup.log" 2>&1 \
        || { cat "$root/basebackup.log" >&2; exit 1; }
    printf "unix_socket_directories = '%s/standby'\nhot_standby = on\nmax_standby_streaming_delay = 2s\n" "$root" \
        | "${as_owner[@]}" tee -a "$root/standby/postgresql.conf" >/dev/null
    for candidate in $(seq 57432 57632); do
        (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null && continue
        echo "port = $candidate" | "${as_owner[@]}" tee "$root/standby/port.conf" >/dev/null
        if "${as_owner[@]}" "$bin/pg_ctl" -D "$root/standby" -w -l "$root/standby.log" start >/dev/null \
            2>"$root/standby.err"; then
            echo "$candidate" >"$root/standby-port"
            exit 0
        fi
        grep -q "could not bind\|could not create any TCP/IP sockets" "$root/standby.log" \
            || { cat "$root/standby.err" "$root/standby.log" >&2; exit 1; }
        "${as_owner[@]}" truncate -s 0 "$root/standby.log"
    done
    echo "pg-test-server: no free port for the standby" >&2
    exit 1
)
standby_port=$(cat "$root/standby-port")

# A connection pooler in front of the database shop, pooling transactions
# over two server connections at most: pgbouncer, on a free port of its own.
pooler=$(command -v pgbouncer || true)
[ -x "$pooler" ] || { echo "pg-test-server: pgbouncer not found (scripts/install-deps.sh)" >&2; exit 1; }
# The pooler logs in to the server as the role, so it knows the password: in
# a file only the cluster's owner reads.
(umask 077 && printf '"velmora" "%s"\n' "$user_pw" >"$root/userlist.txt")
for candidate in $(seq 56432 56632); do
    (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null && continue
    cat >"$root/pgbouncer.ini" <<INI
[databases]
shop = host=127.0.0.1 port=$port dbname=shop
[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $candidate
unix_socket_dir =
auth_type = scram-sha-256
auth_file = $root/userlist.txt
pool_mode = transaction
default_pool_size = 2
max_client_conn = 100
pidfile = $root/pgbouncer.pid
logfile = $root/pgbouncer.log
INI
    chown -R "$(stat -c %U "$root/data")" "$root/userlist.txt" "$root/pgbouncer.ini" 2>/dev/null || true
    if (cd / && "${as_owner[@]}" "$pooler" -d -q "$root/pgbouncer.ini") 2>"$root/pgbouncer.err"; then
        for _ in $(seq 100); do
            (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null && break
            sleep 0.05
        done
        pooler_port=$candidate
        break
    fi
    grep -q "Address already in use" "$root/pgbouncer.err" "$root/pgbouncer.log" 2>/dev/null \
        || { cat "$root/pgbouncer.err" "$root/pgbouncer.log" >&2 2>/dev/null; exit 1; }
done
[ -n "${pooler_port:-}" ] || { echo "pg-test-server: no free port for pgbouncer" >&2; exit 1; }

# pgpool-II in front of the cluster (raw mode: one server, no replication of
# its own), on a free port of its own. It authenticates clients and logs in to
# the server itself, with the role's password from a file only the cluster's
# owner reads. Few children, and no query cache, so that it starts at once.
pgpool=$(command -v pgpool || true)
[ -x "$pgpool" ] || { echo "pg-test-server: pgpool not found (scripts/install-deps.sh)" >&2; exit 1; }
mkdir "$root/pgpool"
(umask 077 && printf 'velmora:TEXT%s\n' "$user_pw" >"$root/pgpool/pool_passwd")
printf 'host all all 127.0.0.1/32 scram-sha-256\n' >"$root/pgpool/pool_hba.conf"
: >"$root/pgpool/pcp.conf"
for candidate in $(seq 58432 58632); do
    (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null && continue
    cat >"$root/pgpool/pgpool.conf" <<INI
backend_clustering_mode = 'raw'
listen_addresses = '127.0.0.1'
port = $candidate
unix_socket_directories = '$root/pgpool'
pcp_listen_addresses = ''
pcp_socket_dir = '$root/pgpool'
backend_hostname0 = '127.0.0.1'
backend_port0 = $port
backend_flag0 = 'ALWAYS_PRIMARY|DISALLOW_TO_FAILOVER'
enable_pool_hba = on
pool_passwd = '$root/pgpool/pool_passwd'
num_init_children = 8
max_pool = 2
memory_cache_enabled = off
health_check_period = 0
failover_on_backend_error = off
load_balance_mode = off
pid_file_name = '$root/pgpool/pgpool.pid'
logdir = '$root/pgpool'
INI
    chown -R "$(stat -c %U "$root/data")" "$root/pgpool" 2>/dev/null || true
    (cd / && exec "${as_owner[@]}" "$pgpool" -n -f "$root/pgpool/pgpool.conf" -a "$root/pgpool/pool_hba.conf" \
        -F "$root/pgpool/pcp.conf") >"$root/pgpool.log" 2>&1 &
    pgpool_port=
    for _ in $(seq 200); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
            pgpool_port=$candidate
            break
        fi
        kill -0 $! 2>/dev/null || break
        sleep 0.05
    done
    [ -n "$pgpool_port" ] && break
    kill $! 2>/dev/null || true
    wait $! 2>/dev/null || true
    grep -q "Address already in use" "$root/pgpool.log" \
        || { echo "pg-test-server: pgpool-II did not start" >&2; cat "$root/pgpool.log" >&2; exit 1; }
done
[ -n "${pgpool_port:-}" ] || { echo "pg-test-server: no free port for pgpool-II" >&2; exit 1; }

cat >"$root/pg_service.conf" <<CONF
[velmora_shop]
host=127.0.0.1
port=$port
dbname=shop
user=velmora

[velmora_depot] # a comment after the header, as libpq allows
host=127.0.0.1
port=$port
dbname=depot
user=velmora

[velmora_legacy]
host=127.0.0.1
port=$port
dbname=legacy
user=velmora
options=-c client_encoding=LATIN1

[velmora_standby]
host=127.0.0.1
port=$standby_port
dbname=shop
user=velmora

[velmora_pooled]
host=127.0.0.1
port=$pooler_port
dbname=shop
user=velmora

[velmora_pgpool]
host=127.0.0.1
port=$pgpool_port
dbname=shop
user=velmora

[velmora_tls]
host=127.0.0.1
port=$port
dbname=shop
user=velmora
sslmode=verify-full
sslrootcert=$root/tls/ca.pem
CONF
chmod 644 "$root/pg_service.conf"

export PGSERVICEFILE=$root/pg_service.conf PGUSER=velmora
export VELMORA_TEST_PGPASSWORD=$user_pw VELMORA_TEST_PGBIN=$bin VELMORA_TEST_PGDATA=$root/data
export VELMORA_TEST_PGCA=$root/tls/ca.pem
"$@"
