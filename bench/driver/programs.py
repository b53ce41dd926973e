"""The rows that run the real programs: the monitor's start-up, and the monitor under the
simulated server's load. Everything talks to 127.0.0.1 only, on ports picked at run time,
and every wait is bounded."""

import datetime
import os
import re
import shutil
import signal
import socket
import subprocess
import threading
import time
from pathlib import Path

import configs

# A maximised window on a full-HD screen: the panels get displays of about 180 x 70 pixels.
WINDOW = ["-qwindowgeometry", "1920x1080"]
STARTUP_TIMEOUT_S = 60
# How often the stall probe asks the web view for a small document.
PROBE_INTERVAL_S = 0.05
SIM_LISTEN_TIMEOUT_S = 10
STOP_TIMEOUT_S = 10
XVFB_START_TIMEOUT_S = 10
# The screen of a private X server: full HD, as the offscreen window.
XVFB_SCREEN = "1920x1080x24"
TICKS = os.sysconf("SC_CLK_TCK")
# The server stamps every line of its record with the local time. Without TZ, the C library
# looks at /etc/localtime again for each stamp, which took half of the server's time under
# the unpaced load; with TZ naming the same file it reads it once, and the stamps are the same.
SIM_ENVIRONMENT = dict(os.environ, TZ=":/etc/localtime")


class NotMeasured(Exception):
    """A run that could not measure what it was to measure."""


def silent_listener():
    """A server on 127.0.0.1 that takes connections into its backlog and never speaks: the
    monitor connects as it does at start-up, and nothing more happens."""
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    return server


def startup_ms(shown_binary, config, env, bare=False):
    """Milliseconds from just before the process starts until its window is painted once;
    `bare` builds the same panels bare (the floor)."""
    command = [str(shown_binary)] + (["--bare"] if bare else []) + [str(config)]
    since = time.monotonic_ns()
    try:
        done = subprocess.run(command + [str(since)] + WINDOW, env=env, capture_output=True,
                              text=True, timeout=STARTUP_TIMEOUT_S, check=False)
    except subprocess.TimeoutExpired as expired:
        raise NotMeasured(f"the window was not shown within {STARTUP_TIMEOUT_S} s") from expired
    except OSError as error:
        raise NotMeasured(f"{shown_binary.name} could not be started: {error.strerror}") from error
    if done.returncode != 0:
        raise NotMeasured(f"pelun-shown exited with status {done.returncode}")
    try:
        return float(done.stdout.strip().splitlines()[-1])
    except (ValueError, IndexError) as bad:
        raise NotMeasured("pelun-shown reported no time") from bad


def cpu_seconds(pid):
    """The process's CPU time so far, all of its threads: to the nanosecond from the
    scheduler's account where the kernel keeps one, else utime + stime in clock ticks."""
    try:
        total = 0
        for task in Path(f"/proc/{pid}/task").iterdir():
            with open(task / "schedstat", encoding="ascii") as stat:
                total += int(stat.read().split()[0])
        return total / 1e9
    except (OSError, ValueError, IndexError):
        pass
    with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # utime and stime, fields 14 and 15 of the whole line.
    return (int(fields[11]) + int(fields[12])) / TICKS


def resident_kib(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise NotMeasured("the monitor's resident memory could not be read")


def start(command, env, output, pass_fds=()):
    try:
        return subprocess.Popen(command, env=env, stdout=output, stderr=subprocess.STDOUT,
                                pass_fds=pass_fds)
    except OSError as error:
        raise NotMeasured(f"{Path(command[0]).name} could not be started: {error.strerror}") \
            from error


def stop(process):
    if process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=STOP_TIMEOUT_S)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=STOP_TIMEOUT_S)


class PrivateX:
    """A private Xvfb on a display number it picks itself (-displayfd), listening on no TCP
    port: the environment that runs a client on it, and the server's process for its CPU
    time. Stopped on leaving the block."""

    def __init__(self, work):
        self.log = work / "xvfb.log"
        self.process = None
        self.display = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        try:
            with open(self.log, "w", encoding="utf-8") as log:
                self.process = start(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                      XVFB_SCREEN, "-nolisten", "tcp", "-noreset"], None, log,
                                     pass_fds=(write_end,))
            os.close(write_end)
            write_end = -1
            self.display = ":" + read_display_number(read_end, self.process)
        except BaseException:
            if self.process:
                stop(self.process)
            raise
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)
        return self

    def __exit__(self, *_):
        stop(self.process)

    def environment(self, env):
        return dict(env, QT_QPA_PLATFORM="xcb", DISPLAY=self.display)


def read_display_number(fd, process):
    """The number Xvfb writes to its -displayfd once it takes connections."""
    deadline = time.monotonic() + XVFB_START_TIMEOUT_S
    text = b""
    os.set_blocking(fd, False)
    while time.monotonic() < deadline:
        try:
            chunk = os.read(fd, 64)
        except BlockingIOError:
            chunk = None
        if chunk:
            text += chunk
            if text.endswith(b"\n"):
                return text.decode("ascii").strip()
        elif chunk == b"" or process.poll() is not None:
            raise NotMeasured(f"Xvfb did not start (status {process.poll()})")
        time.sleep(0.02)
    raise NotMeasured(f"Xvfb did not take connections within {XVFB_START_TIMEOUT_S} s")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class EventReaders:
    """Clients of the web view's event stream that read every event as it comes, as pages do,
    each on a thread of its own (in this process, so that their CPU is not the monitor's)."""

    def __init__(self, port, count):
        self.stopping = threading.Event()
        self.received = [0] * count
        self.threads = [threading.Thread(target=self.read, args=(port, i), daemon=True)
                        for i in range(count)]
        for thread in self.threads:
            thread.start()

    def read(self, port, index):
        deadline = time.monotonic() + STARTUP_TIMEOUT_S
        while not self.stopping.is_set() and time.monotonic() < deadline:
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=1) as connection:
                    connection.sendall(b"GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                    while not self.stopping.is_set():
                        try:
                            chunk = connection.recv(65536)
                        except socket.timeout:
                            continue
                        if not chunk:
                            break
                        self.received[index] += chunk.count(b"\n\n")
            except OSError:
                self.stopping.wait(0.2)

    def events(self):
        return sum(self.received)

    def close(self):
        self.stopping.set()
        for thread in self.threads:
            thread.join(5)


class StallProbe:
    """Asks the web view for its icon every PROBE_INTERVAL_S on a fresh connection and keeps
    the longest answer: the monitor answers on its one thread, so that is the longest its event
    loop stood still, frames and all, as seen from outside."""

    def __init__(self, port):
        self.stopping = threading.Event()
        self.longest_s = 0.0
        self.answers = 0
        self.thread = threading.Thread(target=self.ask, args=(port,), daemon=True)
        self.thread.start()

    def ask(self, port):
        deadline = time.monotonic() + STARTUP_TIMEOUT_S + 600
        while not self.stopping.wait(PROBE_INTERVAL_S) and time.monotonic() < deadline:
            asked = time.monotonic()
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=2) as connection:
                    connection.sendall(b"GET /icon.svg HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                       b"Connection: close\r\n\r\n")
                    while connection.recv(65536):
                        pass
            except OSError:
                continue
            self.answers += 1
            self.longest_s = max(self.longest_s, time.monotonic() - asked)

    def restart(self):
        """From now on: the warm-up's answers (the traces filling) are not counted."""
        self.longest_s = 0.0
        self.answers = 0

    def close(self):
        self.stopping.set()
        self.thread.join(5)


def wait_for_port(log_path, sim):
    deadline = time.monotonic() + SIM_LISTEN_TIMEOUT_S
    while time.monotonic() < deadline:
        match = re.search(r"listening on 127\.0\.0\.1:(\d+)", log_path.read_text(errors="replace"))
        if match:
            return int(match.group(1))
        if sim.poll() is not None:
            raise NotMeasured(f"kovra-sim exited with status {sim.returncode}")
        time.sleep(0.05)
    raise NotMeasured(f"kovra-sim did not tell its port within {SIM_LISTEN_TIMEOUT_S} s")


def sleep_until(moment, monitor):
    while True:
        left = moment - time.monotonic()
        if left <= 0:
            return
        if monitor.poll() is not None:
            raise NotMeasured(f"pelun exited with status {monitor.returncode}")
        time.sleep(min(left, 0.5))


def value_requests(log_path, start, end):
    """The monitor's value requests that the server logged between two byte offsets of its
    log: one per value the monitor asked for and took."""
    with open(log_path, "rb") as log:
        log.seek(start)
        part = log.read(end - start)
    return sum(1 for line in part.splitlines()
               if b"< Pelun." in line and line.rstrip().endswith(b" GetValue"))


def write_prefilled_log(path, panels, hours=12):
    """A value log of `panels` channels (as configs names them) that fills their histories
    to `hours`, ending now: one value every 10 s up to the last hour (the history keeps those
    hours in 10 s slots), then ten a second, as the monitor writes them at its pace. Whole
    counts in the normal band, each display value the count as the channel scales it."""
    end = time.time()
    stamps = [end - hours * 3600 + k * 10 for k in range((hours - 1) * 360)]
    stamps += [end - 3600 + k * 0.1 for k in range(36000)]
    texts = [datetime.datetime.fromtimestamp(t).astimezone().isoformat(timespec="milliseconds")
             for t in stamps]
    with open(path, "w", encoding="utf-8", newline="") as log:
        log.write("time,module,channel address,raw value,display value,level,level name\r\n")
        for index in range(panels):
            d, c = index // configs.CHANNELS, index % configs.CHANNELS
            name = f"{configs.module_name(d, c)},Counter{d}.Ch{c}"
            rows = []
            for k, text in enumerate(texts):
                raw = 300 + (k * 7 + c * 13) % 200
                rows.append(f"{text},{name},{raw},{raw * 10 / configs.FULL_SCALE!r},1,Normal\r\n")
            log.write("".join(rows))


# pelun-counted's histograms: steps of 100 us, the last one for everything longer.
HISTOGRAM_STEP_MS = 0.1


def shown_figures(path):
    """What pelun-counted wrote last: the values shown so far, and the histograms of the
    window's frames and of the values' waits until shown (None without a figures file)."""
    if path is None:
        return None
    try:
        lines = dict(line.split(" ", 1) for line in path.read_text(encoding="ascii").splitlines())
        return {"shown": int(lines["shown"]),
                "frames": [int(n) for n in lines["frames"].split()],
                "waits": [int(n) for n in lines["waits"].split()]}
    except (OSError, ValueError, KeyError) as problem:
        raise NotMeasured(f"pelun-counted wrote no figures: {problem}") from problem


def histogram_between(before, after):
    return [b - a for a, b in zip(before, after)]


def longest_ms(histogram):
    """The upper edge of the longest step that holds any, in ms (None when empty)."""
    last = max((i for i, n in enumerate(histogram) if n), default=None)
    return None if last is None else (last + 1) * HISTOGRAM_STEP_MS


def quantile_ms(histogram, fraction):
    """The upper edge of the step that holds the quantile, in ms (None when empty)."""
    total = sum(histogram)
    if total == 0:
        return None
    wanted, seen = fraction * total, 0
    for i, n in enumerate(histogram):
        seen += n
        if seen >= wanted:
            return (i + 1) * HISTOGRAM_STEP_MS
    return len(histogram) * HISTOGRAM_STEP_MS


def over_ms(histogram, ms):
    """How many are longer than `ms`: the steps from `ms` on."""
    return sum(histogram[round(ms / HISTOGRAM_STEP_MS):])


def load_run(bin_dir, key_file, work, env, load, monitor_binary=None):
    """pelun with `load.panels` panels against kovra-sim, offscreen or on a private X server
    (`load.platform`): after `load.warmup_s` (the traces full) the CPU time of the monitor, of
    the server and of the X server, the values the monitor took and its resident memory over
    `load.measure_s`, with the resident memory every `load.sample_s` if that is set. The
    monitor is `monitor_binary` when given (another tree's), else the one of `bin_dir`; the
    server is always the one of `bin_dir`."""
    work.mkdir(parents=True, exist_ok=True)
    monitor_binary = monitor_binary or bin_dir / "pelun"
    if load.platform == "xcb":
        with PrivateX(work) as x:
            return measure_load(bin_dir, monitor_binary, key_file, work, x.environment(env),
                                load, x.process)
    return measure_load(bin_dir, monitor_binary, key_file, work, env, load, None)


def measure_load(bin_dir, monitor_binary, key_file, work, env, load, x_server):
    drivers = work / "kovra-sim.ini"
    configs.driver_config(drivers, load.panels)
    sim_log = work / "kovra-sim.log"
    sim_command = [str(bin_dir / "kovra-sim"), "--port", "0", "--keys", str(key_file),
                   "--config", str(drivers), "--seed", "1"]
    if not load.paced:
        sim_command.append("--no-pace")
    with open(sim_log, "w", encoding="utf-8") as log:
        sim = start(sim_command, SIM_ENVIRONMENT, log)
    monitor = None
    readers = None
    probe = None
    watched = {}
    try:
        port = wait_for_port(sim_log, sim)
        config = work / "pelun.ini"
        value_log = work / "values.csv" if load.value_log or load.prefilled else None
        if load.prefilled:
            shutil.copyfile(load.prefilled, value_log)
        metrics_port = free_port() if load.streams or load.probe else 0
        configs.monitor_config(config, key_file.with_suffix(""), port, load.panels, value_log,
                               metrics_port)
        counts = work / "shown.figures" if load.counted else None
        command = [str(bin_dir / "pelun-counted"), str(config), str(counts)] if counts \
            else [str(monitor_binary), "-c", str(config)]
        with open(work / "pelun.log", "w", encoding="utf-8") as out:
            monitor = start(command + WINDOW, env, out)
        if load.streams:
            readers = EventReaders(metrics_port, load.streams)
        if load.probe:
            probe = StallProbe(metrics_port)
        watched = {"pelun": monitor, "sim": sim}
        if x_server:
            watched["x"] = x_server
        started = time.monotonic()
        sleep_until(started + load.warmup_s, monitor)
        if probe:
            probe.restart()
        cpu_from = {name: cpu_seconds(p.pid) for name, p in watched.items()}
        log_from, rss_from = sim_log.stat().st_size, resident_kib(monitor.pid)
        shown_from = shown_figures(counts)
        measuring = time.monotonic()
        rss_samples = [rss_from]
        step = load.sample_s or load.measure_s
        while time.monotonic() < measuring + load.measure_s - 0.01:
            sleep_until(min(time.monotonic() + step, measuring + load.measure_s), monitor)
            rss_samples.append(resident_kib(monitor.pid))
        cpu = {name: cpu_seconds(p.pid) - cpu_from[name] for name, p in watched.items()}
        wall = time.monotonic() - measuring
        shown_to = shown_figures(counts)
        log_to = sim_log.stat().st_size
        if readers and readers.events() == 0:
            raise NotMeasured("no event stream read an event")
        if probe and probe.answers == 0:
            raise NotMeasured("the web view answered no probe")
    finally:
        if readers:
            readers.close()
        if probe:
            probe.close()
        if monitor:
            stop(monitor)
        stop(sim)
    values = value_requests(sim_log, log_from, log_to)
    if values == 0:
        raise NotMeasured("the monitor took no values")
    x_cpu = cpu.get("x", 0.0)
    return {"cpu_per_s": cpu["pelun"] / wall, "sim_cpu_per_s": cpu["sim"] / wall,
            "x_cpu_per_s": x_cpu / wall,
            "us_per_value": cpu["pelun"] / values * 1e6,
            "x_us_per_value": x_cpu / values * 1e6,
            "values_per_s": values / wall,
            "shown_per_s": (shown_to["shown"] - shown_from["shown"]) / wall if counts else None,
            "frames": histogram_between(shown_from["frames"], shown_to["frames"])
            if counts else None,
            "waits": histogram_between(shown_from["waits"], shown_to["waits"]) if counts else None,
            "values_per_panel_s": values / load.panels / wall,
            "rss_from_kib": rss_from, "rss_to_kib": rss_samples[-1],
            "rss_samples_kib": rss_samples,
            "longest_answer_ms": probe.longest_s * 1000 if probe else None}
