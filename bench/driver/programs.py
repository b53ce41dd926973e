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


def startup_ms(shown_binary, config, env):
    """Milliseconds from just before the process starts until its window is painted once."""
    since = time.monotonic_ns()
    try:
        done = subprocess.run([str(shown_binary), str(config), str(since)] + WINDOW, env=env,
                              capture_output=True, text=True, timeout=STARTUP_TIMEOUT_S,
                              check=False)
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


def load_run(bin_dir, key_file, work, env, seconds, early_s):
    """pelun with DRIVERS x CHANNELS panels against kovra-sim for `seconds`: its CPU seconds
    per wall second over the whole run, its resident memory after `early_s` and at the end,
    and the values that the panels asked for, per panel and second."""
    work.mkdir(parents=True, exist_ok=True)
    drivers = work / "kovra-sim.ini"
    configs.driver_config(drivers)
    sim_log = work / "kovra-sim.log"
    with open(sim_log, "w", encoding="utf-8") as log:
        sim = start([str(bin_dir / "kovra-sim"), "--port", "0", "--keys", str(key_file),
                     "--config", str(drivers), "--seed", "1"], None, log)
    monitor = None
    try:
        port = wait_for_port(sim_log, sim)
        config = work / "pelun.ini"
        configs.monitor_config(config, key_file.with_suffix(""), port, panels=True)
        with open(work / "pelun.log", "w", encoding="utf-8") as out:
            monitor = start([str(bin_dir / "pelun"), "-c", str(config)] + WINDOW, env, out)
        started = time.monotonic()
        sleep_until(started + early_s, monitor)
        rss_early = resident_kib(monitor.pid)
        sleep_until(started + seconds, monitor)
        cpu = cpu_seconds(monitor.pid)
        wall = time.monotonic() - started
        rss_late = resident_kib(monitor.pid)
    finally:
        if monitor:
            stop(monitor)
        stop(sim)
    panels = configs.DRIVERS * configs.CHANNELS
    asked = sum(1 for line in sim_log.open(encoding="utf-8", errors="replace")
                if "< Pelun." in line and line.rstrip().endswith(" GetValue"))
    return {"cpu_per_s": cpu / wall, "rss_early_kib": rss_early, "rss_late_kib": rss_late,
            "values_per_panel_s": asked / panels / wall}
