"""dbengine serve's rounds over PostgreSQL tables of 10^4 and 10^7 rows, through psqlODBC
(TYPE = ODBC) and through the native driver (TYPE = POSTGRESQL), side by side, each with
the monitor's limits (COUNT TIMEOUT 100 ms, EXACT COUNT LIMIT 10,000) and a round a second.

For each: how many rounds of ROUNDS had the table up, what it showed (the count, or -1
with the failure's first line), by which method, how long serve's rounds took, and the CPU
the server's processes spent a round. psqlODBC gives no estimate, so its only count of the
large table is a full count(*) that runs into COUNT TIMEOUT every round; the native driver
counts it by the server's statistics in well under a millisecond.

Run by hand, as root or as a user who may run initdb, after building:
  /usr/bin/python3 bench/odbc/psqlodbc_rounds.py BUILD_DIR [ROUNDS]
"""
import glob
import http.client
import os
import pwd
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 8
DBENGINE = os.path.join(BUILD, "tools", "dbengine")
ADMIN = "vorn_admin"
SIZES = {"t4": 10**4, "t7": 10**7}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Cluster:
    """A throwaway cluster listening on a socket in its own folder; its superuser needs no
    password there."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder)
        self.port = free_port()
        self.bindir = subprocess.check_output(["pg_config", "--bindir"], text=True).strip()
        self.owner = []
        if os.geteuid() == 0:
            user = pwd.getpwnam("postgres")
            os.chown(folder, user.pw_uid, user.pw_gid)
            os.chmod(os.path.dirname(folder), 0o755)
            self.owner = ["setpriv", "--reuid=postgres", "--regid=postgres", "--clear-groups", "--"]
        data = os.path.join(folder, "data")
        subprocess.run(self.owner + [os.path.join(self.bindir, "initdb"), "-D", data, "-U", ADMIN,
                                     "--auth=trust", "--encoding=UTF8", "--locale=C", "--no-sync"],
                       check=True, stdout=subprocess.DEVNULL)
        self.server = subprocess.Popen(
            self.owner + [os.path.join(self.bindir, "postgres"), "-D", data, "-k", folder, "-p", str(self.port),
                          "-c", "listen_addresses=", "-c", "fsync=off", "-c", "synchronous_commit=off",
                          "-c", "full_page_writes=off"],
            stdout=open(os.path.join(folder, "server.log"), "w"), stderr=subprocess.STDOUT)
        for _ in range(300):
            if subprocess.run([os.path.join(self.bindir, "pg_isready"), "-q", "-h", folder, "-p",
                               str(self.port)]).returncode == 0:
                return
            time.sleep(0.1)
        raise RuntimeError("the server did not start")

    def sql(self, database, text):
        return subprocess.run([os.path.join(self.bindir, "psql"), "-X", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1",
                               "-h", self.folder, "-p", str(self.port), "-U", ADMIN, "-d", database, "-c", text],
                              check=True, capture_output=True, text=True).stdout.strip()

    def cpu_seconds(self):
        """The CPU time of the server and all its processes so far: the postmaster's own and
        that of the backends it reaped, and that of the ones still running."""
        ticks = 0
        for stat in glob.glob("/proc/[0-9]*/stat"):
            try:
                fields = open(stat).read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            pid = int(stat.split("/")[2])
            if pid == self.server.pid:
                ticks += sum(int(f) for f in fields[11:15])
            elif int(fields[1]) == self.server.pid:
                ticks += int(fields[11]) + int(fields[12])
        return ticks / os.sysconf("SC_CLK_TCK")

    def stop(self):
        self.server.terminate()
        self.server.wait(30)


def samples(page, metric):
    found = {}
    for line in page.splitlines():
        match = re.match(metric + r"\{([^}]*)\} (\S+)$", line)
        if match:
            found[match.group(1)] = match.group(2)
    return found


def scrape(port):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    connection.request("GET", "/metrics")
    page = connection.getresponse().read().decode()
    connection.close()
    return page


def serve_rounds(cluster, folder, alias, table):
    """Runs serve over one table of one alias for ROUNDS rounds; what each round showed."""
    env = dict(os.environ, DBENGINE_CONFIG=os.path.join(folder, "aliases.conf"), PGUSER=ADMIN)
    log = open(os.path.join(folder, alias + ".log"), "w")
    serve = subprocess.Popen([DBENGINE, "serve", "--listen", "127.0.0.1:0", "--interval", "1",
                              alias + ":" + table + ".DB"], env=env, stderr=subprocess.PIPE, text=True)
    first = serve.stderr.readline()
    log.write(first)
    port = int(re.search(r"127\.0\.0\.1:(\d+)/metrics", first).group(1))
    label = 'alias="%s",table="%s.DB"' % (alias, table)
    shown = []
    durations = []
    last_round = 0
    cpu_before = cluster.cpu_seconds()
    started = time.monotonic()
    while len(shown) < ROUNDS and time.monotonic() - started < ROUNDS * 5 + 20:
        page = scrape(port)
        rounds = samples(page, "dbengine_rounds_total")
        done = int(float(next(iter(rounds.values()), "0")))
        if done > last_round:
            last_round = done
            up = samples(page, "dbengine_table_up").get(label, "0")
            records = samples(page, "dbengine_table_records").get(label, "-1")
            method = [k for k, v in samples(page, "dbengine_table_count_method").items()
                      if k.startswith(label) and v == "1"]
            shown.append((up, records, method[0].split('method="')[1].rstrip('"') if method else "none"))
            durations.append(float(next(iter(samples(page, "dbengine_round_duration_seconds").values()), "0")))
        time.sleep(0.1)
    cpu = cluster.cpu_seconds() - cpu_before
    serve.terminate()
    rest = serve.communicate(timeout=30)[1]
    log.write(rest)
    reason = next((line.split(table + ".DB: ", 1)[1] for line in rest.splitlines() if table + ".DB: " in line), "")
    mean_round = sum(durations) / len(durations) if durations else 0.0
    return shown, cpu / max(len(shown), 1), mean_round, reason


def main():
    if not os.path.exists(DBENGINE):
        sys.exit("no dbengine in " + BUILD)
    driver = next(iter(glob.glob("/usr/lib/*/odbc/psqlodbcw.so")), None)
    if driver is None:
        sys.exit("psqlODBC is not installed (scripts/bootstrap.sh installs odbc-postgresql)")
    work = tempfile.mkdtemp(prefix="psqlodbc-rounds-")
    cluster = None
    try:
        cluster = Cluster(os.path.join(work, "pg"))
        cluster.sql("postgres", "CREATE DATABASE bench")
        for table, rows in SIZES.items():
            cluster.sql("bench", "CREATE TABLE %s (id integer PRIMARY KEY); "
                                 "INSERT INTO %s SELECT generate_series(1, %d)" % (table, table, rows))
            cluster.sql("bench", "VACUUM ANALYZE " + table)
        with open(os.path.join(work, "odbcinst.ini"), "w") as ini:
            ini.write("[PostgreSQL Unicode]\nDriver = %s\n" % driver)
        with open(os.path.join(work, "odbc.ini"), "w") as ini:
            ini.write("[pg]\nDriver = PostgreSQL Unicode\nServername = %s\nPort = %d\nDatabase = bench\n"
                      "Username = %s\n" % (cluster.folder, cluster.port, ADMIN))
        os.environ["ODBCSYSINI"] = work
        os.environ["ODBCINI"] = os.path.join(work, "odbc.ini")
        with open(os.path.join(work, "aliases.conf"), "w") as aliases:
            aliases.write("[Odbc]\nTYPE = ODBC\nODBC DSN = pg\n\n"
                          "[Native]\nTYPE = POSTGRESQL\nSERVER NAME = %s\nPORT = %d\nDATABASE NAME = bench\n"
                          % (cluster.folder, cluster.port))
        print("| driver | table | rounds up | shown | method | round (mean) | server CPU a round |")
        print("|---|---|---|---|---|---|---|")
        reasons = []
        for alias, name in (("Odbc", "psqlODBC"), ("Native", "native")):
            for table, rows in SIZES.items():
                shown, cpu, mean_round, reason = serve_rounds(cluster, work, alias, table)
                up = sum(1 for s in shown if s[0] == "1")
                values = sorted(set(s[1] for s in shown))
                methods = sorted(set(s[2] for s in shown))
                print("| %s | 10^%d | %d of %d | %s | %s | %.1f ms | %.1f ms |"
                      % (name, len(str(rows)) - 1, up, len(shown), ", ".join(values), ", ".join(methods),
                         mean_round * 1000, cpu * 1000))
                if reason:
                    reasons.append("%s, 10^%d: %s" % (name, len(str(rows)) - 1, reason))
        for reason in reasons:
            print(reason)
    finally:
        if cluster is not None:
            cluster.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
