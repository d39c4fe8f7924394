# Sourced by the server demo and the server end-to-end check: a throwaway PostgreSQL
# cluster in a private folder, reached only through a Unix socket in that folder.
# Needs common.sh.

# Makes a cluster in DIR/pg and starts its server, listening on the socket DIR/pg alone
# (no TCP), without fsync. Its superuser vorn_admin logs in without a password over
# that socket; every other role needs its password. Run as root, the cluster belongs to
# the "postgres" system user, because the server refuses to run as root. Sets pg_host
# (the socket folder), pg_port and pg_pid, and exports PGHOST, PGPORT, PGUSER and
# PGDATABASE for psql. The server programs are the ones `pg_config --bindir` names.
#   pg_cluster_start DIR
pg_cluster_start() {
    local dir=$1/pg
    pg_bin=$(pg_config --bindir) || return 1
    mkdir -m 700 "$dir"
    pg_as_owner=()
    if [ "$(id -u)" -eq 0 ]; then
        # The server's user needs to pass through DIR to its own folder, not to list it.
        chmod o+x "$1"
        chown postgres: "$dir"
        # setpriv changes user and then becomes the program, so that pg_pid is the
        # server itself and a signal sent to it reaches the server.
        pg_as_owner=(setpriv --reuid=postgres --regid=postgres --clear-groups --reset-env --)
    fi
    "${pg_as_owner[@]}" "$pg_bin/initdb" --pgdata="$dir/data" --username=vorn_admin --auth=trust \
        --encoding=UTF8 --locale=C --no-sync --no-instructions >"$dir/initdb.log" 2>&1 || {
        echo "initdb failed: $(cat "$dir/initdb.log")" >&2
        return 1
    }
    printf 'local all vorn_admin trust\nlocal all all scram-sha-256\n' |
        "${pg_as_owner[@]}" tee "$dir/data/pg_hba.conf" >/dev/null
    pg_host=$dir
    pg_port=5432
    pg_cluster_resume || return 1
    export PGHOST=$pg_host PGPORT=$pg_port PGUSER=vorn_admin PGDATABASE=postgres
}

# A fresh random password, for a role made just now.
pg_random_password() {
    head -c 18 /dev/urandom | base64 | tr -d '/+='
}

# Makes the role NAME, which logs in with PASSWORD, and the database DATABASE it may use.
# The password reaches psql on its standard input, never on a command line.
#   pg_role_and_database NAME PASSWORD DATABASE
pg_role_and_database() {
    "$pg_bin/psql" -q -X -v ON_ERROR_STOP=1 <<<"CREATE ROLE $1 LOGIN PASSWORD '$2'" &&
        "$pg_bin/psql" -q -X -v ON_ERROR_STOP=1 -c "CREATE DATABASE $3"
}

# Writes the engine configuration FILE with the alias "Vorn2002" for DATABASE on the
# cluster, logging in as NAME.
#   pg_alias FILE NAME DATABASE
pg_alias() {
    printf '[Vorn2002]\nTYPE = POSTGRESQL\nSERVER NAME = %s\nPORT = %s\nDATABASE NAME = %s\nUSER NAME = %s\n' \
        "$pg_host" "$pg_port" "$3" "$2" >"$1"
}

# Starts the cluster's server again after pg_cluster_pause.
pg_cluster_resume() {
    "${pg_as_owner[@]}" "$pg_bin/postgres" -D "$pg_host/data" -k "$pg_host" -p "$pg_port" \
        -c listen_addresses= -c fsync=off -c synchronous_commit=off -c full_page_writes=off \
        -c shared_buffers=32MB >>"$pg_host/server.log" 2>&1 &
    pg_pid=$!
    await_server PostgreSQL "$pg_pid" "$pg_host/server.log" "$pg_bin/pg_isready" -q -h "$pg_host" -p "$pg_port"
}

# Stops the server with a fast shutdown, which ends its sessions; the cluster stays.
pg_cluster_pause() {
    if [ -n "${pg_pid:-}" ]; then
        kill -INT "$pg_pid" 2>/dev/null || true
        wait "$pg_pid" 2>/dev/null || true
        pg_pid=
    fi
}
