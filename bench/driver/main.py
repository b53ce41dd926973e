"""Runs every benchmark of the monitor and prints one table: each figure, the floor it is
measured against in the same run, and their ratio (the median over the runs, with the
spread), beside the target.
    python3 bench/driver/main.py <build-bench folder> <source folder>"""

import os
import sys
from collections import namedtuple
from pathlib import Path

import history
import micro
import programs
import report
from stats import Measured

MICRO_RUNS = 5
STARTUP_RUNS = 7
MIN_RUNS = 3
MIN_TIME_S = 0.3
MICRO_TIMEOUT_S = 180
STARTUP_PANELS = 100
# Below this the paced server did not deliver the load of the steady rows (10 per second
# asked, about 8 to 9 delivered, since each cycle also waits for the round trips); the
# scaling rows say what was delivered instead.
LEAST_VALUES_PER_PANEL_S = 6.5

# A whole-program run: panels, whether the server paces the counts, whether the value log is
# on, seconds of warm-up (a trace holds 200 values, 20 s at 10 per second) and of measuring,
# and how many runs.
Load = namedtuple("Load", "panels paced value_log warmup_s measure_s runs")
STEADY = Load(100, True, False, 25, 20, 3)
SCALING = [Load(10, True, False, 25, 15, 1), STEADY, Load(400, True, False, 25, 15, 1)]
VALUE_LOG = Load(100, True, True, 25, 15, 1)
UNPACED = Load(100, False, False, 10, 10, 2)

# The settings a benchmark program runs with: extra environment, and which of its
# benchmarks (a regular expression, empty for all).
DEFAULT = ({}, "")
NO_AVX2 = ({"QT_NO_CPU_FEATURE": "avx2"}, "/177/70")

# (row, program, figure, floor, target ratio or None, setting)
MICRO_ROWS = [
    ("SMsg::Parse, ns per line", "bench_smsg", "SMsgParse", "SMsgParse_floor", 2.5, DEFAULT),
] + [
    (f"receive path vs {floor} floor, CPU ns per line, P = {p}", "bench_receive",
     f"KovraReceive/{p}/manual_time", f"KovraReceive_{floor}/{p}/manual_time",
     1.5 if p == 10 and floor == "signature" else None, DEFAULT)
    for floor in ("signature", "virtual") for p in (1, 10, 100)
] + [
    (f"repaint {w}x{h}, {reading} reading vs {floor} frame, ns{name}", "bench_paint",
     f"{figure}/{w}/{h}", f"{figure}_{floor}/{w}/{h}",
     1.3 if (w, floor, figure) == (177, "bare", "DisplayRepaint") else None, setting)
    for name, setting, sizes in (("", DEFAULT, ((177, 70), (420, 220))),
                                 (", AVX2 off", NO_AVX2, ((177, 70),)))
    for w, h in sizes
    for figure, reading in (("DisplayRepaint", "new"), ("DisplayRepaintSame", "same"))
    for floor in ("bare", "plain")
] + [
    (f"repaint 177x70 into a 1920x1080 window image, new reading vs {floor} frame, ns",
     "bench_paint", "DisplayRepaintWindow/177/70", f"DisplayRepaintWindow_{floor}/177/70",
     1.3 if floor == "bare" else None, DEFAULT)
    for floor in ("bare", "plain")
]

# Rows whose target is a figure of their own, not a ratio: (row, program, figure, floor,
# target in ns, how the target reads, unit of the table and its size in ns).
ABSOLUTE_ROWS = [
    ("metrics scrape of 400 panels over a loopback socket vs plain loop, CPU us", "bench_metrics", "MetricsScrape/400", "MetricsScrape_floor/400",
     2e6, "2 ms", "us", 1e3),
    ("metrics text, 400 panels, vs plain loop, CPU us", "bench_metrics", "MetricsTextWrite/400",
     "MetricsTextWrite_floor/400", None, None, "us", 1e3),
    ("metrics per value: counters and what a scrape reads vs no counters, ns",
     "bench_metrics", "MetricsPerValue", "MetricsPerValue_floor", 1000, "1 us", "ns", 1.0),
]


def environment(extra):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.update(extra)
    return env


def run_key(program, setting):
    extra, only = setting
    return program, tuple(sorted(extra.items())), only


def micro_runs(bin_dir):
    runs = {}
    programs_run = [(program, setting) for _, program, _, _, _, setting in MICRO_ROWS]
    programs_run += [(row[1], DEFAULT) for row in ABSOLUTE_ROWS]
    for program, setting in programs_run:
        if run_key(program, setting) in runs:
            continue
        extra, only = setting
        runs[run_key(program, setting)] = [
            micro.run(bin_dir / program, environment(extra), MIN_TIME_S, MICRO_TIMEOUT_S, only)
            for _ in range(MICRO_RUNS)]
    return runs


def measured_pair(runs, figure, floor, scale=1.0):
    measured = {"figure": Measured(), "floor": Measured(), "ratio": Measured()}
    for run in runs:
        a = run.get(figure, run.get("*", "not in the report"))
        b = run.get(floor, run.get("*", "not in the report"))
        if isinstance(a, str) or isinstance(b, str):
            measured["ratio"].fail(a if isinstance(a, str) else b)
            continue
        measured["figure"].add(a / scale)
        measured["floor"].add(b / scale)
        measured["ratio"].add(a / b)
    return measured


def micro_rows(runs):
    rows = []
    for row, program, figure, floor, target, setting in MICRO_ROWS:
        measured = measured_pair(runs[run_key(program, setting)], figure, floor)
        rows.append(report.ratio_row(row, measured, target, "ns", MIN_RUNS))
    for row, program, figure, floor, target, target_text, unit, scale in ABSOLUTE_ROWS:
        measured = measured_pair(runs[run_key(program, DEFAULT)], figure, floor, scale)
        rows.append(report.figure_row(row, measured, target and target / scale, target_text,
                                      unit, MIN_RUNS))
    return rows


def startup_rows(bin_dir, key_file, work):
    work.mkdir(parents=True, exist_ok=True)
    shown = bin_dir / "pelun-shown"
    floors = {"bare": Measured(), "empty": Measured()}
    figure = Measured()
    ratios = {"bare": Measured(), "empty": Measured()}
    for _ in range(STARTUP_RUNS):
        listener = programs.silent_listener()
        try:
            port = listener.getsockname()[1]
            full, empty = work / "pelun-full.ini", work / "pelun-0.ini"
            programs.configs.monitor_config(full, key_file.with_suffix(""), port, STARTUP_PANELS)
            programs.configs.monitor_config(empty, key_file.with_suffix(""), port, 0)
            with_panels = programs.startup_ms(shown, full, environment({}))
            bare = programs.startup_ms(shown, full, environment({}), bare=True)
            without = programs.startup_ms(shown, empty, environment({}))
        except programs.NotMeasured as reason:
            for m in ratios.values():
                m.fail(str(reason))
            continue
        finally:
            listener.close()
        figure.add(with_panels)
        for name, floor in (("bare", bare), ("empty", without)):
            floors[name].add(floor)
            ratios[name].add(with_panels / floor)
    return [
        report.ratio_row(f"start-up to first paint, {STARTUP_PANELS} panels vs the same built"
                         " bare, ms", {"figure": figure, "floor": floors["bare"],
                                       "ratio": ratios["bare"]}, 1.5, "ms", MIN_RUNS),
        report.ratio_row(f"start-up to first paint, {STARTUP_PANELS} panels vs empty window, ms",
                         {"figure": figure, "floor": floors["empty"], "ratio": ratios["empty"]},
                         None, "ms", MIN_RUNS),
    ]


class LoadFigures:
    """The figures of the runs of one whole-program load."""

    NAMES = ("us_per_value", "core_percent", "server_core_percent", "values_per_panel_s",
             "values_per_cpu_s", "rss_mib", "rss_growth_mib")

    def __init__(self):
        self.figures = {name: Measured() for name in self.NAMES}

    def __getitem__(self, name):
        return self.figures[name]

    def fail(self, reason):
        for m in self.figures.values():
            m.fail(reason)


def run_load(bin_dir, key_file, work, load, least_values_per_panel_s=0.0):
    figures = LoadFigures()
    for run in range(load.runs):
        name = f"{load.panels}-{'paced' if load.paced else 'unpaced'}" \
               f"{'-log' if load.value_log else ''}-{run}"
        try:
            result = programs.load_run(bin_dir, key_file, work / name, environment({}), load)
        except programs.NotMeasured as reason:
            figures.fail(str(reason))
            continue
        if result["values_per_panel_s"] < least_values_per_panel_s:
            figures.fail(f"the server delivered {result['values_per_panel_s']:.1f} values per"
                         " panel and second, not 10")
            continue
        figures["us_per_value"].add(result["us_per_value"])
        figures["core_percent"].add(result["cpu_per_s"] * 100)
        figures["server_core_percent"].add(result["sim_cpu_per_s"] * 100)
        figures["values_per_panel_s"].add(result["values_per_panel_s"])
        figures["values_per_cpu_s"].add(result["values_per_cpu_s"])
        figures["rss_mib"].add(result["rss_to_kib"] / 1024)
        figures["rss_growth_mib"].add((result["rss_to_kib"] - result["rss_from_kib"]) / 1024)
    return figures


def load_rows(bin_dir, key_file, work):
    # The log's cost is per value, so its run counts at whatever rate the server delivered.
    least = {STEADY: LEAST_VALUES_PER_PANEL_S}
    measured = {load: run_load(bin_dir, key_file, work, load, least.get(load, 0.0))
                for load in SCALING + [VALUE_LOG, UNPACED]}
    steady, unpaced = measured[STEADY], measured[UNPACED]
    after = f"after {STEADY.warmup_s} s, over {STEADY.measure_s} s"
    rows = [
        report.value_row(f"whole program, 100 panels: CPU us per value ({after})",
                         steady["us_per_value"], 30, 1),
        report.value_row("whole program, 100 panels: % of a core", steady["core_percent"], 3, 1),
        report.value_row("whole program, 100 panels: values per panel and second",
                         steady["values_per_panel_s"], None, 1),
        report.value_row(f"whole program, 100 panels: resident growth over {STEADY.measure_s} s,"
                         " MiB", steady["rss_growth_mib"], 1.0, 1),
        report.value_row("rate: values/s one core sustains, 100 panels, server unpaced",
                         unpaced["values_per_cpu_s"], 40000, 1, at_least=True),
        report.value_row("rate: % of a core meanwhile", unpaced["core_percent"], None, 1),
        report.value_row("rate: the server's % of a core meanwhile",
                         unpaced["server_core_percent"], None, 1),
        report.value_row("whole program, value log on: CPU us per value",
                         measured[VALUE_LOG]["us_per_value"], None, 1),
        report.value_row("whole program, value log on: values per panel and second",
                         measured[VALUE_LOG]["values_per_panel_s"], None, 1),
    ]
    for load in SCALING:
        for figure, what in (("us_per_value", "CPU us per value"),
                             ("values_per_panel_s", "values per panel and second"),
                             ("rss_mib", "resident MiB")):
            rows.append(report.value_row(f"scaling, {load.panels} panels: {what}",
                                         measured[load][figure], None, 1))
    # From 100 to 400 panels: with fewer the displays are larger, and so are their readouts'
    # masks, which would hide what a panel costs.
    smaller, larger = STEADY, SCALING[-1]
    per_panel = Measured()
    if measured[smaller]["rss_mib"].usable(1) and measured[larger]["rss_mib"].usable(1):
        per_panel.add((measured[larger]["rss_mib"].median()
                       - measured[smaller]["rss_mib"].median()) * 1024
                      / (larger.panels - smaller.panels))
    else:
        per_panel.fail("a scaling run did not measure")
    rows.append(report.value_row(f"resident KiB per panel ({smaller.panels} to"
                                 f" {larger.panels} panels)", per_panel, 120, 1))
    return rows


def main():
    build, source = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    bin_dir = build / "bin"
    key_file = source / "examples" / "Pelun.key"
    work = build / "bench-run"
    rows = micro_rows(micro_runs(bin_dir))
    history_work = work / "history"
    history_work.mkdir(parents=True, exist_ok=True)
    rows += history.history_rows(bin_dir, environment({"PELUN_BENCH_WORK": str(history_work)}))
    rows += startup_rows(bin_dir, key_file, work / "startup")
    rows += load_rows(bin_dir, key_file, work / "load")
    print(report.table(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
