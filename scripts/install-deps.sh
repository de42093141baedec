#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# As root it runs apt; otherwise it prints the one apt line to run and fails.
set -euo pipefail

packages=(
    # the build
    cmake g++ make ninja-build pkg-config
    qt6-base-dev libgl-dev
    libsqlite3-dev libpq-dev
    # ODBC data sources: unixODBC (below, with MariaDB's) and, for the
    # tests, PostgreSQL's and SQLite's ODBC drivers
    odbc-postgresql libsqliteodbc
    # the window's standard sans-serif
    fonts-dejavu-core
    # the tests: an X server, a window manager and tools to drive them
    sqlite3 xvfb openbox xdotool x11-utils
    # screenshots of the real window, to measure its controls
    imagemagick
    # the server databases' tests run their own PostgreSQL cluster, with
    # connection poolers (pgbouncer, pgpool-II) in front of it and a delay
    # proxy (Python) for a server across a network
    postgresql-15 pgbouncer pgpool2 python3
    # MariaDB and MySQL databases: MariaDB Connector/C (loaded at first use)
    # and unixODBC's installer library, which reads the data sources; the
    # tests run their own MariaDB server
    libmariadb3 libmariadb-dev unixodbc unixodbc-dev odbcinst mariadb-server mariadb-client
    # the test servers' TLS certificates, made per run, and the time zones
    # the MariaDB server is taught
    openssl tzdata
    # the sanitizer build and the fuzzers (libFuzzer comes with clang's runtime)
    clang-14 libclang-rt-14-dev
    # the Debian package (dpkg-shlibdeps) and the checkers of its metadata
    # and manual page
    dpkg-dev appstream desktop-file-utils man-db
    # the start-up benchmark watches the X display itself; the screenshot
    libx11-dev imagemagick
    # the value tests run under the desktops' locales too (below)
    locales
    # the accessibility test reads the real window over AT-SPI: a session
    # bus, the accessibility bus and a reader
    dbus at-spi2-core python3-pyatspi
)
# Locales with a decimal comma, as on the program's usual desktops.
locales=(de_DE ru_RU)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
missing_locales=()
for l in "${locales[@]}"; do
    locale -a 2>/dev/null | grep -qx "$l.utf8" || missing_locales+=("$l")
done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_locales[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    [ ${#missing[@]} -eq 0 ] || {
        echo "Missing packages; install them with:"
        echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}"
    }
    for l in "${missing_locales[@]}"; do
        echo "Missing locale; make it with:  sudo localedef -i $l -f UTF-8 $l.UTF-8"
    done
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# The tests start a cluster of their own; Debian is not to create and start
# its standard one on port 5432 when the server is installed.
mkdir -p /etc/postgresql-common/createcluster.d
echo 'create_main_cluster = false' >/etc/postgresql-common/createcluster.d/no-main.conf
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
        apt-get update
        apt-get install -y --no-install-recommends "${missing[@]}"
    fi
    # The tests start poolers of their own; Debian's standard ones stay off.
    for pooler in pgbouncer pgpool2; do
        if [[ " ${missing[*]} " == *" $pooler "* ]] && command -v systemctl >/dev/null; then
            systemctl disable --now "$pooler" >/dev/null 2>&1 || true
        fi
    done
fi
for l in "${missing_locales[@]}"; do
    localedef -i "$l" -f UTF-8 "$l.UTF-8"
done
