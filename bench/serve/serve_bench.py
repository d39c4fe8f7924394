"""dbengine serve beside the exporters Debian ships for the same job, in one run, on one
throwaway PostgreSQL cluster with tables of 10^4, 10^6 and 10^7 rows:

  prometheus-sql-exporter       SELECT count(*) per table, on a 15 s job
  prometheus-postgres-exporter  pg_stat_user_tables, from its package's example queries

For each: the latency of 200 sequential keep-alive scrapes, of 10 parallel scrapers flat
out, each a process of its own (and their scrapes a second), the statements that reach the
server a minute with one and with ten scrapers at one scrape a second each, peak memory and
CPU time a scrape, and the count given for the largest table. Then a hostile client: the
latency of a well-behaved scraper while another address holds 1,000 connections whose
headers come a line every few seconds and 1,000 that say nothing. Then logins: basic
authentication (bcrypt at cost 10) for the exporters that have it, its scrapes a second
against the same exporter without it, and a well-behaved scraper's latency while 20
clients send wrong passwords. Then, with every process of the server stopped for 40 s, how
long the slowest scrape takes and what each exporter says of the largest table. Last,
dbengine serve alone over 1,000 Paradox tables: how long a round takes.

Run by hand, as root or as a user who may run initdb:
  /usr/bin/python3 bench/serve/serve_bench.py BUILD_DIR
"""
import http.client
import multiprocessing
import os
import pwd
import re
import resource
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
DBENGINE = os.path.join(BUILD, "tools", "dbengine")
WRITER = os.path.join(BUILD, "tools", "vorn-demo-writer")
SIZES = {"t4": 10**4, "t6": 10**6, "t7": 10**7}
ADMIN = "vorn_admin"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Cluster:
    """A PostgreSQL cluster of the benchmark's own that logs every statement with the
    program that sent it."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder)
        self.port = free_port()
        self.bindir = subprocess.check_output(["pg_config", "--bindir"], text=True).strip()
        self.log = os.path.join(folder, "server.log")
        self.user = None
        if os.geteuid() == 0:
            self.user = pwd.getpwnam("postgres")
            os.chown(folder, self.user.pw_uid, self.user.pw_gid)
        self.run([self.bindir + "/initdb", "-D", folder + "/data", "-U", ADMIN, "--auth=trust", "-E", "UTF8"])
        self.server = subprocess.Popen(
            self.as_owner([self.bindir + "/postgres", "-D", folder + "/data", "-k", folder, "-p", str(self.port),
                           "-c", "listen_addresses=", "-c", "fsync=off", "-c", "synchronous_commit=off",
                           "-c", "log_statement=all", "-c", "log_line_prefix=%a/%u|", "-c", "shared_buffers=256MB"]),
            stdout=open(self.log, "w"), stderr=subprocess.STDOUT)
        for _ in range(600):
            if subprocess.call([self.bindir + "/pg_isready", "-q", "-h", folder, "-p", str(self.port)]) == 0:
                return
            time.sleep(0.1)
        raise RuntimeError("the server did not come up")

    def as_owner(self, argv):
        return (["runuser", "-u", "postgres", "--"] + argv) if self.user else argv

    def run(self, argv):
        subprocess.check_call(self.as_owner(argv), stdout=subprocess.DEVNULL)

    def sql(self, statement, database="bench"):
        return subprocess.check_output(
            ["psql", "-X", "-q", "-t", "-A", "-h", self.folder, "-p", str(self.port), "-U", ADMIN, "-d", database,
             "-v", "ON_ERROR_STOP=1", "-c", statement], text=True).strip()

    def statements(self, program):
        """How many statements the program has sent so far, simple or prepared."""
        logged = re.compile(r"LOG:\s+(statement|execute [^:]*):")
        with open(self.log, errors="replace") as log:
            return sum(1 for line in log if line.startswith(program + "|") and logged.search(line))

    def processes(self):
        """The server and every process it started; none once it is gone."""
        try:
            with open(os.path.join(self.folder, "data", "postmaster.pid")) as pid_file:
                server = int(pid_file.readline())
            with open("/proc/%d/task/%d/children" % (server, server)) as children:
                return [server] + [int(pid) for pid in children.read().split()]
        except (OSError, ValueError):
            return []

    def signal_all(self, number, pids=None):
        """Sends `number` to each of `pids` (the server and its processes by default) that
        still exists, its processes before the server, so that the server cannot reap one
        in between; and to runuser, which stops itself when the server it waits for stops."""
        for pid in list(reversed(pids or self.processes())) + [self.server.pid]:
            try:
                os.kill(pid, number)
            except ProcessLookupError:
                pass

    def stop(self):
        self.signal_all(signal.SIGCONT)
        self.server.terminate()
        try:
            self.server.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.signal_all(signal.SIGKILL)
            self.server.wait()


class Exporter:
    def __init__(self, name, argv, port, env=None, ready=None, headers=None):
        self.name, self.port = name, port
        self.err = open(os.path.join(TMP, name + ".err"), "w")
        self.process = subprocess.Popen(argv, stdout=self.err, stderr=subprocess.STDOUT,
                                        env=dict(os.environ, **(env or {})))
        deadline = time.time() + 120
        while time.time() < deadline:
            try:
                body = scrape_once(port, headers=headers)
                if ready is None or ready(body):
                    return
            except OSError:
                pass
            time.sleep(0.2)
        raise RuntimeError(name + " did not come up")

    def cpu_seconds(self):
        fields = open("/proc/%d/stat" % self.process.pid).read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def peak_mb(self):
        for line in open("/proc/%d/status" % self.process.pid):
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
        return 0

    def stop(self):
        self.process.terminate()
        self.process.wait()


def scrape_once(port, timeout=30, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    connection.request("GET", "/metrics", headers=headers or {})
    body = connection.getresponse().read().decode("utf-8", "replace")
    connection.close()
    return body


def scrapes(port, count=None, seconds=None, pause=0.0, headers=None):
    """Latencies in ms of scrapes on one keep-alive connection: `count` of them, or as
    many as fit in `seconds`."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    times = []
    end = time.time() + seconds if seconds else None
    while (count is None or len(times) < count) and (end is None or time.time() < end):
        began = time.perf_counter()
        connection.request("GET", "/metrics", headers=headers or {})
        response = connection.getresponse()
        response.read()
        if response.status != 200:
            raise RuntimeError("scrape answered %d" % response.status)
        times.append((time.perf_counter() - began) * 1000)
        if pause:
            time.sleep(max(0.0, pause - (time.perf_counter() - began)))
    connection.close()
    return times


def scraper(port, seconds, pause, headers, results):
    results.put(scrapes(port, seconds=seconds, pause=pause, headers=headers))


def parallel(port, clients, seconds, pause=0.0, headers=None):
    """Latencies of `clients` scrapers at once, each a process of its own: threads of one
    interpreter would take turns at its lock and measure that rather than the exporter."""
    context = multiprocessing.get_context("fork")
    results = context.Queue()
    processes = [context.Process(target=scraper, args=(port, seconds, pause, headers, results))
                 for _ in range(clients)]
    for process in processes:
        process.start()
    latencies = [t for _ in processes for t in results.get()]
    for process in processes:
        process.join()
    return latencies


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def measure(entries, cluster, rounds=3):
    """Measures every exporter, all of them running: the latencies in `rounds` turns, each
    exporter in its turn, keeping each one's best turn, so that what else the machine does
    weighs on all alike; then the statements of all at once."""
    rows = {exporter.name: {"name": exporter.name, "cpu": 0.0, "scrapes": 0} for exporter, _, _ in entries}
    for exporter, _, _ in entries:
        scrapes(exporter.port, count=20)
    for _ in range(rounds):
        for exporter, _, _ in entries:
            row = rows[exporter.name]
            sequential = scrapes(exporter.port, count=200)
            seq = (statistics.median(sequential), percentile(sequential, 99))
            if "seq" not in row or seq[1] < row["seq"][1]:
                row["seq"] = seq
            cpu = exporter.cpu_seconds()
            flat_out = parallel(exporter.port, 10, 5)
            row["cpu"] += exporter.cpu_seconds() - cpu
            row["scrapes"] += len(flat_out)
            par = (statistics.median(flat_out), percentile(flat_out, 99), len(flat_out) / 5)
            if "par" not in row or par[1] < row["par"][1]:
                row["par"] = par
    for clients in (1, 10):
        before = {exporter.name: cluster.statements(program) for exporter, program, _ in entries}
        threads = [threading.Thread(target=parallel, args=(exporter.port, clients, 30, 1.0))
                   for exporter, _, _ in entries]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for exporter, program, _ in entries:
            rows[exporter.name]["stmts%d" % clients] = (cluster.statements(program) - before[exporter.name]) * 2
    for exporter, _, largest in entries:
        row = rows[exporter.name]
        row["cpu_ms"] = row["cpu"] * 1000 / row["scrapes"]
        row["peak_mb"] = exporter.peak_mb()
        row["largest"] = largest(scrape_once(exporter.port))
    return [rows[exporter.name] for exporter, _, _ in entries]


def hostile_client(port, count, ready, stop):
    """Opens `count` connections from 127.0.0.2 that begin a request and never end its
    headers, and `count` from 127.0.0.3 that say nothing, tells `ready`, then sends each
    slow one a header line every 3 s until `stop`."""
    def open_from(address):
        sock = socket.socket()
        sock.bind((address, 0))
        sock.setblocking(False)
        try:
            sock.connect(("127.0.0.1", port))
        except BlockingIOError:
            pass
        return sock

    def drip(line):
        for sock in slow:
            try:
                sock.send(line)
            except OSError:
                pass
    slow = [open_from("127.0.0.2") for _ in range(count)]
    silent = [open_from("127.0.0.3") for _ in range(count)]
    time.sleep(0.5)
    drip(b"GET /metrics HTTP/1.1\r\nHost: x\r\n")
    ready.set()
    while not stop.wait(3):
        drip(b"X-Drip: 1\r\n")
    for sock in slow + silent:
        sock.close()


def hostile_connections(port, count=1000):
    """The hostile client, in a process of its own so that the scraper timed beside it
    does not wait for its interpreter; returns the function that ends it."""
    context = multiprocessing.get_context("fork")
    ready, stop = context.Event(), context.Event()
    process = context.Process(target=hostile_client, args=(port, count, ready, stop))
    process.start()
    ready.wait()

    def end():
        stop.set()
        process.join()
    return end


def held_by(exporter):
    """The connections the exporter holds open now."""
    return sum(1 for name in os.listdir("/proc/%d/fd" % exporter.process.pid)
               if os.readlink("/proc/%d/fd/%s" % (exporter.process.pid, name)).startswith("socket:"))


def patient_scrapes(port, seconds, pause, timeout=15):
    """Latencies in ms of scrapes for `seconds` on a kept connection, made again after a
    scrape that fails; a scrape that fails counts as `timeout`. Also how many failed."""
    times, failed, connection = [], 0, None
    end = time.time() + seconds
    while time.time() < end:
        began = time.perf_counter()
        try:
            connection = connection or http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
            connection.request("GET", "/metrics")
            response = connection.getresponse()
            response.read()
            if response.status != 200:
                raise OSError("answered %d" % response.status)
            times.append((time.perf_counter() - began) * 1000)
        except (OSError, http.client.HTTPException):
            connection.close()
            connection = None
            failed += 1
            times.append(timeout * 1000)
        time.sleep(max(0.0, pause - (time.perf_counter() - began)))
    return times, failed


def hostile(entries):
    """Each exporter in turn with 1,000 slow-header and 1,000 silent connections held by
    other addresses: a well-behaved scraper's latencies over 10 s, 20 scrapes a second."""
    print("| exporter | scrape median / p99 / max, 2,000 hostile connections held (ms) | scrapes failed "
          "| sockets it holds | peak MB |")
    print("|---|---|---|---|---|")
    for exporter, _, _ in entries:
        end = hostile_connections(exporter.port)
        try:
            held = held_by(exporter)
            latencies, failed = patient_scrapes(exporter.port, seconds=10, pause=0.05)
        finally:
            end()
        print("| %s | %.2f / %.2f / %.2f | %d of %d | %d | %.1f |" % (
            exporter.name, statistics.median(latencies), percentile(latencies, 99), max(latencies), failed,
            len(latencies), held, exporter.peak_mb()))


def flooder(port, seconds, headers, address):
    """Scrapes with `headers` from `address` for `seconds`, as fast as it is answered."""
    end = time.time() + seconds
    connect = lambda: http.client.HTTPConnection("127.0.0.1", port, timeout=60, source_address=(address, 0))
    connection = connect()
    while time.time() < end:
        try:
            connection.request("GET", "/metrics", headers=headers)
            connection.getresponse().read()
        except (OSError, http.client.HTTPException):
            connection.close()
            connection = connect()


def logins(cluster, unauthenticated):
    """dbengine serve and postgres-exporter (sql-exporter has no authentication) with
    basic_auth_users at bcrypt's cost 10: the first scrape, 10 scrapers flat out against
    `unauthenticated` (the same exporter's scrapes a second without it), and a scraper with
    the right login while 20 clients send a wrong one, with the cores the exporter used."""
    config = os.path.join(TMP, "web.yml")
    with open(config, "w") as out:
        # prometheus and grafana, both with the password Sesame-Ledger-9.
        out.write("basic_auth_users:\n  prometheus: $2b$10$4kVMi.mU1c0aDi6j/hjgP.AlboH7rER3.iyNVQ8Q8BWwX.vyrkpGO\n"
                  "  grafana: $2b$10$4kVMi.mU1c0aDi6j/hjgP.AlboH7rER3.iyNVQ8Q8BWwX.vyrkpGO\n")
    good = {"Authorization": "Basic cHJvbWV0aGV1czpTZXNhbWUtTGVkZ2VyLTk="}
    newcomer = {"Authorization": "Basic Z3JhZmFuYTpTZXNhbWUtTGVkZ2VyLTk="}
    wrong = {"Authorization": "Basic cHJvbWV0aGV1czpTZXNhbWUtTGVkZ2VyLTg="}
    aliases = os.path.join(TMP, "aliases.conf")
    dsn = "host=%s port=%d user=%s dbname=bench sslmode=disable application_name=postgres_exporter" % (
        cluster.folder, cluster.port, ADMIN)
    ports = (free_port(), free_port())
    queries = os.path.join(TMP, "queries.yaml")
    secured = [
        Exporter("dbengine serve, 3 tables, login", [
            DBENGINE, "serve", "--listen", "127.0.0.1:%d" % ports[0], "--interval", "15", "--web.config.file", config,
            "Bench0:t4.DB,t6.DB,t7.DB"], ports[0], env={"DBENGINE_CONFIG": aliases}, headers=good,
            ready=lambda body: 't7.DB"} ' in body),
        Exporter("prometheus-postgres-exporter, login", [
            "prometheus-postgres-exporter", "--extend.query-path=" + queries,
            "--web.listen-address=127.0.0.1:%d" % ports[1], "--web.config.file=" + config],
            ports[1], env={"DATA_SOURCE_NAME": dsn}, headers=good, ready=lambda body: "pg_stat_user_tables" in body),
    ]
    print("| exporter | first scrape (ms) | scrapes/s, 10 parallel, with login / without | "
          "scrape median / p99 with login, 20 clients sending wrong passwords (ms) | cores used meanwhile | peak MB |")
    print("|---|---|---|---|---|---|")
    try:
        for exporter, plain in zip(secured, unauthenticated):
            # Only prometheus has scraped yet: grafana's first scrape pays bcrypt.
            first = scrapes(exporter.port, count=1, headers=newcomer)[0]
            flat_out = parallel(exporter.port, 10, 5, headers=good)
            context = multiprocessing.get_context("fork")
            # Twenty clients, each from an address of its own.
            flood = [context.Process(target=flooder, args=(exporter.port, 12, wrong, "127.0.3.%d" % (i + 1)))
                     for i in range(20)]
            for process in flood:
                process.start()
            time.sleep(1)
            cpu, began = exporter.cpu_seconds(), time.time()
            latencies = scrapes(exporter.port, seconds=10, pause=0.05, headers=good)
            cores = (exporter.cpu_seconds() - cpu) / (time.time() - began)
            for process in flood:
                process.join()
            print("| %s | %.1f | %.0f / %.0f | %.2f / %.2f | %.1f | %.1f |" % (
                exporter.name, first, len(flat_out) / 5, plain, statistics.median(latencies),
                percentile(latencies, 99), cores, exporter.peak_mb()))
    finally:
        for exporter in secured:
            exporter.stop()


def frozen(cluster, entries, seconds=40):
    """Every process of the server stopped for `seconds` while each exporter is scraped
    about once a second: the slowest scrape, and what the last one said."""
    pids = cluster.processes()
    results = {}

    def watch(exporter, says):
        slowest, last, end = 0.0, None, time.time() + seconds
        while time.time() < end:
            began = time.perf_counter()
            try:
                last = scrape_once(exporter.port, timeout=seconds + 10)
            except OSError:
                last = None
            took = time.perf_counter() - began
            slowest = max(slowest, took * 1000)
            time.sleep(max(0.0, 1.0 - took))
        results[exporter.name] = (slowest, says(last) if last is not None else "no answer")

    for pid in pids:
        try:
            os.kill(pid, signal.SIGSTOP)
        except ProcessLookupError:
            pass
    try:
        threads = [threading.Thread(target=watch, args=(exporter, says)) for exporter, says in entries]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    finally:
        cluster.signal_all(signal.SIGCONT, pids)
        # runuser may stop itself only after it was woken; it is woken again.
        time.sleep(1)
        cluster.signal_all(signal.SIGCONT)
    print("| exporter | slowest scrape, server frozen %d s (ms) | the last scrape of the frozen server |" % seconds)
    print("|---|---|---|")
    for exporter, _ in entries:
        slowest, said = results[exporter.name]
        print("| %s | %.0f | %s |" % (exporter.name, slowest, said))


def show(rows):
    print("Load average of the machine (1, 5, 15 min): %.1f %.1f %.1f, %d cores" % (os.getloadavg() + (os.cpu_count(),)))
    print("| exporter | sequential median / p99 (ms) | 10 parallel median / p99 (ms) | scrapes/s "
          "| statements/min, 1 scraper | 10 scrapers | peak MB | CPU ms/scrape | count of 10^7 |")
    print("|---|---|---|---|---|---|---|---|---|")
    for r in rows:
        print("| %s | %.2f / %.2f | %.2f / %.2f | %.0f | %s | %s | %.1f | %.3f | %s |" % (
            r["name"], r["seq"][0], r["seq"][1], r["par"][0], r["par"][1], r["par"][2],
            r.get("stmts1", "-"), r.get("stmts10", "-"), r["peak_mb"], r["cpu_ms"], r["largest"]))


def sample(text, pattern):
    match = re.search(pattern, text, re.M)
    return match.group(1) if match else "none"


def main():
    global TMP
    # Each table as soon as it is measured, also into a file.
    sys.stdout.reconfigure(line_buffering=True)
    # Thousands of hostile connections, each end of which is a descriptor of this process.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 16384)), hard))
    TMP = tempfile.mkdtemp(prefix="serve-bench-")
    os.chmod(TMP, 0o755)
    cluster = Cluster(os.path.join(TMP, "pg"))
    exporters = []
    try:
        cluster.sql("CREATE DATABASE bench", "postgres")
        for table, rows in SIZES.items():
            cluster.sql("CREATE TABLE %s (id int); INSERT INTO %s SELECT generate_series(1, %d)" % (table, table, rows))
        for i in range(97):
            cluster.sql("CREATE TABLE s%03d (id int); INSERT INTO s%03d SELECT generate_series(1, 100)" % (i, i))
        cluster.sql("VACUUM ANALYZE")
        # A role of its own for the second dbengine, so that the log tells their statements apart.
        cluster.sql("CREATE ROLE hundred LOGIN; GRANT SELECT ON ALL TABLES IN SCHEMA public TO hundred")
        three = ",".join(SIZES)
        hundred = three + "," + ",".join("s%03d" % i for i in range(97))

        aliases = os.path.join(TMP, "aliases.conf")
        with open(aliases, "w") as out:
            for i in range(2):
                out.write("[Bench%d]\nTYPE = POSTGRESQL\nSERVER NAME = %s\nPORT = %d\nDATABASE NAME = bench\n"
                          "USER NAME = %s\nCOUNT TIMEOUT = 10000\nEXACT COUNT LIMIT = 100000000\n"
                          % (i, cluster.folder, cluster.port, ADMIN if i == 0 else "hundred"))
        entries = []
        for label, tables in (("dbengine serve, 3 tables", three), ("dbengine serve, 100 tables", hundred)):
            port = free_port()
            exporter = Exporter(label, [DBENGINE, "serve", "--listen", "127.0.0.1:%d" % port, "--interval", "15",
                                        "Bench%d:" % len(entries) + tables.replace(",", ".DB,") + ".DB"],
                                port, env={"DBENGINE_CONFIG": aliases},
                                ready=lambda body: 't7.DB"} ' in body and "dbengine_table_records" in body)
            exporters.append(exporter)
            entries.append((exporter, "dbengine/" + (ADMIN if not entries else "hundred"),
                            lambda b: sample(b, r'^dbengine_table_records\{alias="Bench\d",table="t7.DB"\} (\S+)')))

        sql_config = os.path.join(TMP, "sql-exporter.yml")
        with open(sql_config, "w") as out:
            out.write("jobs:\n- name: bench\n  interval: 15s\n  connections:\n"
                      "  - 'postgres://%s@:%d/bench?host=%s&sslmode=disable&application_name=sql_exporter'\n"
                      "  queries:\n" % (ADMIN, cluster.port, cluster.folder))
            for table in SIZES:
                out.write("  - name: records_%s\n    help: records of %s\n    values: [count]\n"
                          "    query: SELECT count(*) AS count FROM %s\n" % (table, table, table))
        port = free_port()
        exporter = Exporter("prometheus-sql-exporter", ["prometheus-sql-exporter", "-config.file", sql_config,
                                                        "-web.listen-address", "127.0.0.1:%d" % port],
                            port, ready=lambda body: "sql_records_t7" in body)
        exporters.append(exporter)
        entries.append((exporter, "sql_exporter/" + ADMIN, lambda b: sample(b, r'^sql_records_t7\{.*\} (\S+)')))

        queries = os.path.join(TMP, "queries.yaml")
        example = open("/usr/share/doc/prometheus-postgres-exporter/examples/queries.yaml").read().splitlines()
        start = example.index("pg_stat_user_tables:")
        end = next(i for i in range(start + 1, len(example)) if example[i] and not example[i][0].isspace())
        with open(queries, "w") as out:
            out.write("\n".join(example[start:end]) + "\n")
        port = free_port()
        dsn = "host=%s port=%d user=%s dbname=bench sslmode=disable application_name=postgres_exporter" % (
            cluster.folder, cluster.port, ADMIN)
        exporter = Exporter("prometheus-postgres-exporter",
                            ["prometheus-postgres-exporter", "--extend.query-path=" + queries,
                             "--web.listen-address=127.0.0.1:%d" % port],
                            port, env={"DATA_SOURCE_NAME": dsn}, ready=lambda body: "pg_stat_user_tables" in body)
        exporters.append(exporter)
        entries.append((exporter, "postgres_exporter/" + ADMIN,
                        lambda b: sample(b, r'^pg_stat_user_tables_n_live_tup\{.*relname="t7".*\} (\S+)')))
        rows = measure(entries, cluster)
        show(rows)
        print()
        hostile(entries)
        print()
        by_name = {row["name"]: row["par"][2] for row in rows}
        logins(cluster, [by_name["dbengine serve, 3 tables"], by_name["prometheus-postgres-exporter"]])
        print()
        frozen(cluster, [
            (entries[0][0], lambda b: "t7: up %s, records %s" % (
                sample(b, r'^dbengine_table_up\{alias="Bench0",table="t7.DB"\} (\S+)'),
                sample(b, r'^dbengine_table_records\{alias="Bench0",table="t7.DB"\} (\S+)'))),
            (entries[2][0], lambda b: "t7: records %s" % sample(b, r'^sql_records_t7\{.*\} (\S+)')),
            (entries[3][0], lambda b: "pg_up %s, t7 live tuples %s" % (
                sample(b, r'^pg_up (\S+)'),
                sample(b, r'^pg_stat_user_tables_n_live_tup\{.*relname="t7".*\} (\S+)'))),
        ])
        for exporter in exporters:
            exporter.stop()
        exporters.clear()
        print()
        paradox()
    finally:
        for exporter in exporters:
            exporter.stop()
        cluster.stop()
        shutil.rmtree(TMP, ignore_errors=True)


def paradox():
    """dbengine serve over 1,000 Paradox tables: the time of a round."""
    data = os.path.join(TMP, "paradox")
    os.makedirs(data)
    subprocess.check_call([WRITER, "create", data], stdout=subprocess.DEVNULL)
    subprocess.check_call([WRITER, "append", data, "TakipData.DB", "5000"], stdout=subprocess.DEVNULL)
    names = []
    for i in range(1000):
        name = "T%04d.DB" % i
        shutil.copyfile(os.path.join(data, "TakipData.DB"), os.path.join(data, name))
        names.append(name)
    aliases = os.path.join(TMP, "paradox.conf")
    with open(aliases, "w") as out:
        out.write("[Many]\nPATH = %s\n" % data)
    port = free_port()
    exporter = Exporter("dbengine serve, 1,000 Paradox tables",
                        [DBENGINE, "serve", "--listen", "127.0.0.1:%d" % port, "--interval", "15",
                         "Many:" + ",".join(names)],
                        port, env={"DBENGINE_CONFIG": aliases},
                        ready=lambda body: re.search(r'^dbengine_rounds_total\{alias="Many"\} [2-9]', body, re.M))
    body = scrape_once(port)
    counted = len(re.findall(r'^dbengine_table_records\{alias="Many"', body, re.M))
    took = float(sample(body, r'^dbengine_round_duration_seconds\{alias="Many"\} (\S+)'))
    sequential = scrapes(port, count=200)
    print("Paradox: %d of 1,000 tables counted; a round takes %.1f ms of a 15 s interval; "
          "scrape of %d KB: median %.2f ms, p99 %.2f ms; peak %.1f MB" % (
              counted, took * 1000, len(body) // 1024, statistics.median(sequential), percentile(sequential, 99),
              exporter.peak_mb()))
    exporter.stop()


if __name__ == "__main__":
    main()
