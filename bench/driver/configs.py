"""The configurations of the whole-program runs: the monitor's INI file with its panels and
the simulated server's driver file with a count-rate model for every channel."""

import math
from pathlib import Path

CHANNELS = 10
MONITOR_CYCLE_MS = 100
# Counts per cycle that read 10 on a display.
FULL_SCALE = 1000

# Normal, warning and a blinking alarm band, as a plant configuration would have them.
LEVELS = [
    ("Normal", ["Level=1", "Range=0, 6", "Color=200, 235, 200"]),
    ("Warning", ["Level=2", "Range=6, 8", "Color=255, 205, 140", "EventOnActivated=1"]),
    ("Alarm", ["Level=3", "Range=8, 100", "Color=255, 120, 110", "Brink=1",
               "Color2=255, 225, 120", "Cycle=500", "EventOnActivated=1"]),
]


def drivers_for(panels):
    """CHANNELS panels per driver, the last driver perhaps with fewer."""
    return max(1, math.ceil(panels / CHANNELS))


def module_name(driver, channel):
    return f"M{driver}_{channel}"


def monitor_config(path: Path, key_base: Path, port: int, panels: int, value_log=None,
                   metrics_port=0):
    """A monitor on 127.0.0.1:port with `panels` panels in a square grid (or none), CHANNELS to
    a driver; the first channel of every driver is its device's parent panel. With
    `value_log` (a file name) the monitor logs every value there; with `metrics_port` it
    serves its metrics and web view on that port of 127.0.0.1."""
    lines = [
        "[General]",
        "Kovra IP=127.0.0.1",
        f"Kovra Port={port}",
        "Name on Kovra=Pelun",
        f"Key File={key_base}",
        f"MonitorCycle={MONITOR_CYCLE_MS}",
    ]
    if value_log:
        lines.append(f"Value Log={value_log}")
    if metrics_port:
        lines.append(f"Metrics Port={metrics_port}")
    modules = [(i // CHANNELS, i % CHANNELS) for i in range(panels)]
    columns = math.ceil(math.sqrt(panels)) if panels else 1
    if modules:
        lines.append("ModuleNames=" + ", ".join(module_name(d, c) for d, c in modules))
        lines += ["", "[Levels]", "LevelNames=" + ", ".join(name for name, _ in LEVELS)]
    for index, (d, c) in enumerate(modules):
        lines += ["", f"[{module_name(d, c)}]", "type=CT08", f"id={module_name(d, c)}",
                  f"driver=Counter{d}", f"ch=Ch{c}", f"parent={1 if c == 0 else 0}",
                  f"full_scale={FULL_SCALE}",
                  f"Position in Window={index % columns}, {index // columns}"]
    if modules:
        for name, keys in LEVELS:
            lines += ["", f"[{name}]"] + keys
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")


def driver_config(path: Path, panels: int):
    """CT08 drivers for `panels` channels that wander through most of the display scale, each
    at a pace of its own, so that some panels sit in every level and a few cross into the
    alarm."""
    counts_per_second = FULL_SCALE / 10 * 1000 / MONITOR_CYCLE_MS
    lines = []
    for d in range(drivers_for(panels)):
        count = min(CHANNELS, panels - d * CHANNELS)
        channels = ", ".join(f"Ch{c}" for c in range(count))
        lines += [f"[Counter{d}]", "Type=CT08", f"Channels={channels}", ""]
        for c in range(count):
            mean = counts_per_second * (3.0 + 0.4 * c)
            lines += [f"[Counter{d}.Ch{c}]", "Model=sine", f"Mean={mean:g}",
                      f"Amplitude={counts_per_second * 2.0:g}", f"Period={20 + 3 * d % 30 + c}",
                      ""]
    path.write_text("\n".join(lines), encoding="utf-8")
