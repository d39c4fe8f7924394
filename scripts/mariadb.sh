# Sourced by the ODBC end-to-end check: a throwaway MariaDB server in a private folder,
# reached only through a Unix socket there, and a private odbcinst.ini and odbc.ini.
# Needs common.sh.

# Makes a server in DIR/my and starts it on the socket DIR/my/mysqld.sock alone (no
# TCP). Its root logs in over that socket without a password. Run as root, the server
# belongs to the "mysql" system user. Sets my_dir and my_pid, writes DIR/my/odbcinst.ini
# and DIR/my/odbc.ini with the data source "vorn" on that socket, and exports ODBCSYSINI
# and ODBCINI so that the driver manager reads those files and not the machine's.
#   my_server_start DIR
my_server_start() {
    my_dir=$1/my
    mkdir -m 700 "$my_dir"
    my_as_owner=()
    if [ "$(id -u)" -eq 0 ]; then
        chmod o+x "$1"
        chown mysql: "$my_dir"
        my_as_owner=(setpriv --reuid=mysql --regid=mysql --clear-groups --reset-env --)
    fi
    "${my_as_owner[@]}" mariadb-install-db --no-defaults --datadir="$my_dir/data" \
        --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve >"$my_dir/install.log" 2>&1 || {
        echo "mariadb-install-db failed: $(tail -n 5 "$my_dir/install.log")" >&2
        return 1
    }
    local driver
    driver=$(ls /usr/lib/*/odbc/libmaodbc.so | head -n 1)
    printf '[MariaDB]\nDriver = %s\n' "$driver" >"$my_dir/odbcinst.ini"
    printf '[vorn]\nDriver = MariaDB\nSOCKET = %s\n' "$my_dir/mysqld.sock" >"$my_dir/odbc.ini"
    export ODBCSYSINI=$my_dir ODBCINI=$my_dir/odbc.ini
    my_server_resume
}

# The root's statements from standard input, or from the arguments.
my_sql() {
    mariadb --no-defaults --socket="$my_dir/mysqld.sock" --user=root --batch --skip-column-names "$@"
}

# Starts the server again after my_server_pause.
my_server_resume() {
    "${my_as_owner[@]}" /usr/sbin/mariadbd --no-defaults --datadir="$my_dir/data" --socket="$my_dir/mysqld.sock" \
        --pid-file="$my_dir/mysqld.pid" --log-error="$my_dir/server.log" --skip-networking --skip-log-bin \
        --innodb-buffer-pool-size=32M &
    my_pid=$!
    await_server MariaDB "$my_pid" "$my_dir/server.log" my_sql -e 'SELECT 1'
}

# Stops the server; its data stays.
my_server_pause() {
    if [ -n "${my_pid:-}" ]; then
        kill -CONT "$my_pid" 2>/dev/null || true
        kill -TERM "$my_pid" 2>/dev/null || true
        wait "$my_pid" 2>/dev/null || true
        my_pid=
    fi
}
