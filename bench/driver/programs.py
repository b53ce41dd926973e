"""The rows that run the real programs: the monitor's start-up, and the monitor under the
simulated server's load. Everything talks to 127.0.0.1 only, on ports picked at run time,
and every wait is bounded."""

import os
import re
import signal
import socket
import subprocess
import time
from pathlib import Path

import configs

# A maximised window on a full-HD screen: the panels get displays of about 180 x 70 pixels.
WINDOW = ["-qwindowgeometry", "1920x1080"]
STARTUP_TIMEOUT_S = 60
SIM_LISTEN_TIMEOUT_S = 10
STOP_TIMEOUT_S = 10
TICKS = os.sysconf("SC_CLK_TCK")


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


def start(command, env, output):
    try:
        return subprocess.Popen(command, env=env, stdout=output, stderr=subprocess.STDOUT)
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


def load_run(bin_dir, key_file, work, env, load):
    """pelun with `load.panels` panels against kovra-sim: after `load.warmup_s` (the traces
    full) its CPU time, the values it took and its resident memory over `load.measure_s`."""
    work.mkdir(parents=True, exist_ok=True)
    drivers = work / "kovra-sim.ini"
    configs.driver_config(drivers, load.panels)
    sim_log = work / "kovra-sim.log"
    sim_command = [str(bin_dir / "kovra-sim"), "--port", "0", "--keys", str(key_file),
                   "--config", str(drivers), "--seed", "1"]
    if not load.paced:
        sim_command.append("--no-pace")
    with open(sim_log, "w", encoding="utf-8") as log:
        sim = start(sim_command, None, log)
    monitor = None
    try:
        port = wait_for_port(sim_log, sim)
        config = work / "pelun.ini"
        value_log = work / "values.csv" if load.value_log else None
        configs.monitor_config(config, key_file.with_suffix(""), port, load.panels, value_log)
        with open(work / "pelun.log", "w", encoding="utf-8") as out:
            monitor = start([str(bin_dir / "pelun"), "-c", str(config)] + WINDOW, env, out)
        started = time.monotonic()
        sleep_until(started + load.warmup_s, monitor)
        cpu_from, log_from, rss_from = cpu_seconds(monitor.pid), sim_log.stat().st_size, \
            resident_kib(monitor.pid)
        sim_cpu_from = cpu_seconds(sim.pid)
        measuring = time.monotonic()
        sleep_until(measuring + load.measure_s, monitor)
        cpu = cpu_seconds(monitor.pid) - cpu_from
        sim_cpu = cpu_seconds(sim.pid) - sim_cpu_from
        wall = time.monotonic() - measuring
        log_to, rss_to = sim_log.stat().st_size, resident_kib(monitor.pid)
    finally:
        if monitor:
            stop(monitor)
        stop(sim)
    values = value_requests(sim_log, log_from, log_to)
    if values == 0:
        raise NotMeasured("the monitor took no values")
    return {"cpu_per_s": cpu / wall, "sim_cpu_per_s": sim_cpu / wall, "us_per_value": cpu / values * 1e6,
            "values_per_panel_s": values / load.panels / wall,
            "values_per_cpu_s": values / cpu if cpu > 0 else float("inf"),
            "rss_from_kib": rss_from, "rss_to_kib": rss_to}
