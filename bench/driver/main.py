"""Runs every benchmark of the monitor and prints one table: each figure, the floor it is
measured against in the same run, and their ratio (the median over the runs, with the
spread), beside the target.
    python3 bench/driver/main.py <build-bench folder> <source folder> [--long]
With --long it runs only the long run of the whole program instead. With --against it runs
only the whole-program loads, in turns with another commit's monitor:
    python3 bench/driver/main.py <build-bench folder> <source folder> --against <its build>
        [--against-name NAME] [--rounds N] [--warmup S] [--measure S] [--only LOAD,...]"""

import argparse
import os
import sys
from collections import namedtuple
from pathlib import Path

import against
import flood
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
# asked, about 9 delivered, since each cycle also waits for the round trips).
LEAST_VALUES_PER_PANEL_S = 6.5
# The rate rows drive the monitor until it is busy this much of the time, or say that the
# server could not feed it.
SATURATED_CORE_PERCENT = 95

# A whole-program run: panels, whether the server paces the counts, whether the value log is
# on, seconds of warm-up (a trace holds 200 values, 20 s at 10 per second) and of measuring,
# how many runs, the platform ("xcb": a private Xvfb; "offscreen"), for the long run, how
# often the resident memory is read (0: at the start and the end only), and how many clients
# read the web view's event stream meanwhile (0: the view is not served unless probed),
# whether the view is served and probed for the longest stall of the event loop, whether the
# monitor counts the values its displays showed (then it runs as pelun-counted), and a value
# log that the monitor starts from ("": none; its histories are seeded from it).
Load = namedtuple("Load", "panels paced value_log warmup_s measure_s runs platform sample_s"
                  " streams probe counted prefilled", defaults=(0, False, False, ""))
PLATFORMS = ("xcb", "offscreen")
PLATFORM_NAMES = {"xcb": "Xvfb", "offscreen": "offscreen"}
PANEL_COUNTS = (10, 100, 400)
LOAD_RUNS = 5
SCALING = {(platform, panels): Load(panels, True, False, 25, 10, LOAD_RUNS, platform, 0)
           for platform in PLATFORMS for panels in PANEL_COUNTS}
RATE = {platform: Load(100, False, False, 5, 10, LOAD_RUNS, platform, 0, counted=True)
        for platform in PLATFORMS}
VALUE_LOG = Load(100, True, True, 25, 10, 1, "xcb", 0)
# 400 panels under Xvfb, the window's frames and the values' waits until shown timed.
FRAMES = Load(400, True, False, 25, 10, 3, "xcb", 0, counted=True)
# 100 panels offscreen whose histories start full: 12 h from a value log written for the run.
PREFILLED_HOURS = 12
PREFILLED = Load(100, True, False, 25, 10, 3, "offscreen", 0)
LONG = Load(100, True, False, 25, 300, 1, "xcb", 30)
# The window at 100 panels under Xvfb serving the web view, with its most event streams and
# without any, probed for stalls in both.
WEB_STREAMS = 16
WEB = {streams: Load(100, True, False, 25, 10, LOAD_RUNS, "xcb", 0, streams, True)
       for streams in (0, WEB_STREAMS)}

# The settings a benchmark program runs with: extra environment, and which of its
# benchmarks (a regular expression, empty for all).
DEFAULT = ({}, "")
NO_AVX2 = ({"QT_NO_CPU_FEATURE": "avx2"}, "/177/70")

# (row, program, figure, floor, target ratio or None, setting)
MICRO_ROWS = [
    ("SMsg::Parse, ns per line", "bench_smsg", "SMsgParse", "SMsgParse_floor", 2.5, DEFAULT),
] + [
    (f"receive path (Kovra, PanelRouter, aIC) vs routed floor, CPU ns per line, P = {p}",
     "bench_receive", f"KovraReceive/{p}/manual_time", f"KovraReceive_floor/{p}/manual_time",
     1.5, DEFAULT)
    for p in (1, 10, 100, 400)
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
    (f"trace of 199 segments through Qt, 177x70, texture pen vs plain pen, ns{name}",
     "bench_paint", "TraceLines/177/70/1", "TraceLines/177/70/0", None, setting)
    for name, setting in (("", DEFAULT), (", AVX2 off", NO_AVX2))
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

    NAMES = ("us_per_value", "x_us_per_value", "both_us_per_value", "core_percent",
             "server_core_percent", "x_core_percent", "values_per_panel_s", "cycle_ms",
             "values_per_s", "shown_per_s", "rss_kib", "rss_growth_kib", "longest_answer_ms",
             "longest_frame_ms", "frames_over_8ms", "p99_wait_ms")

    def __init__(self):
        self.figures = {name: Measured() for name in self.NAMES}
        self.samples = []

    def __getitem__(self, name):
        return self.figures[name]

    def fail(self, reason):
        for m in self.figures.values():
            m.fail(reason)


def run_name(load, run):
    return f"{load.platform}-{load.panels}-{'paced' if load.paced else 'unpaced'}" \
           f"{'-log' if load.value_log else ''}{'-prefilled' if load.prefilled else ''}" \
           f"-{load.measure_s}s-{run}"


def run_load(bin_dir, key_file, work, load, least_values_per_panel_s=0.0):
    figures = LoadFigures()
    for run in range(load.runs):
        run_once(figures, bin_dir, key_file, work / run_name(load, run), load,
                 least_values_per_panel_s)
    return figures


def run_once(figures, bin_dir, key_file, work, load, least_values_per_panel_s,
             monitor_binary=None):
    """One run of a whole-program load, added to `figures`; `monitor_binary` as in
    programs.load_run."""
    try:
        result = programs.load_run(bin_dir, key_file, work, environment({}), load,
                                   monitor_binary)
    except programs.NotMeasured as reason:
        figures.fail(str(reason))
        return
    if result["values_per_panel_s"] < least_values_per_panel_s:
        figures.fail(f"the server delivered {result['values_per_panel_s']:.1f} values per"
                     " panel and second, not 10")
        return
    figures["us_per_value"].add(result["us_per_value"])
    figures["x_us_per_value"].add(result["x_us_per_value"])
    figures["both_us_per_value"].add(result["us_per_value"] + result["x_us_per_value"])
    figures["core_percent"].add(result["cpu_per_s"] * 100)
    figures["server_core_percent"].add(result["sim_cpu_per_s"] * 100)
    figures["x_core_percent"].add(result["x_cpu_per_s"] * 100)
    figures["values_per_panel_s"].add(result["values_per_panel_s"])
    # The measuring cycle that each panel achieved: 100 ms when the monitor keeps up with the
    # server's pace, longer where its frames hold the cycles up.
    figures["cycle_ms"].add(1000.0 / result["values_per_panel_s"])
    figures["values_per_s"].add(result["values_per_s"])
    if result["shown_per_s"] is not None:
        figures["shown_per_s"].add(result["shown_per_s"])
    if result["frames"] is not None:
        if sum(result["frames"]) == 0 or sum(result["waits"]) == 0:
            figures.fail("the window showed no frame")
            return
        figures["longest_frame_ms"].add(programs.longest_ms(result["frames"]))
        figures["frames_over_8ms"].add(programs.over_ms(result["frames"], 8))
        figures["p99_wait_ms"].add(programs.quantile_ms(result["waits"], 0.99))
    figures["rss_kib"].add(result["rss_to_kib"])
    figures["rss_growth_kib"].add(result["rss_to_kib"] - result["rss_from_kib"])
    figures.samples.append(result["rss_samples_kib"])
    if result["longest_answer_ms"] is not None:
        figures["longest_answer_ms"].add(result["longest_answer_ms"])


def ratio_of_medians(numerator, denominator, why):
    ratio = Measured()
    if numerator.usable(1) and denominator.usable(1):
        ratio.add(numerator.median() / denominator.median())
    else:
        ratio.fail(why)
    return ratio


def scaling_rows(measured):
    rows = []
    for platform in PLATFORMS:
        where = PLATFORM_NAMES[platform]
        for panels in PANEL_COUNTS:
            m = measured[(platform, panels)]
            steady = panels == 100
            target = (30 if platform == "xcb" else 20) if steady else None
            rows.append(report.value_row(f"{where}, {panels} panels: pelun CPU us per value",
                                         m["us_per_value"], target, 1))
            if platform == "xcb":
                rows.append(report.value_row(
                    f"{where}, {panels} panels: X server CPU us per value",
                    m["x_us_per_value"], None, 1))
                rows.append(report.value_row(
                    f"{where}, {panels} panels: pelun + X server CPU us per value",
                    m["both_us_per_value"], 45 if steady else None, 1))
            rows.append(report.value_row(f"{where}, {panels} panels: pelun % of a core",
                                         m["core_percent"], None, 1))
            rows.append(report.value_row(f"{where}, {panels} panels: values per panel and second",
                                         m["values_per_panel_s"], None, 1))
            rows.append(report.value_row(f"{where}, {panels} panels: measuring cycle achieved, ms",
                                         m["cycle_ms"], None, 1))
        small = measured[(platform, 10)]["us_per_value"]
        steady = measured[(platform, 100)]["us_per_value"]
        rows.append(report.value_row(
            f"{where}: CPU per value at 10 panels over that at 100 panels",
            ratio_of_medians(small, steady, "a scaling run did not measure"), 2, 1))
    return rows


def rate_rows(measured):
    rows = []
    for platform in PLATFORMS:
        where = PLATFORM_NAMES[platform]
        m = measured[platform]
        rows.append(report.value_row(
            f"rate, {where}, 100 panels, server unpaced: values taken per wall second",
            m["values_per_s"], 40000 if platform == "xcb" else None, 1, at_least=True))
        rows.append(report.value_row(
            f"rate, {where}: values shown on screen per wall second (display paints)",
            m["shown_per_s"], None, 1))
        rows.append(report.value_row(f"rate, {where}: pelun % of a core meanwhile",
                                     m["core_percent"], SATURATED_CORE_PERCENT, 1,
                                     at_least=True))
        rows.append(report.value_row(f"rate, {where}: pelun CPU us per value meanwhile",
                                     m["us_per_value"], None, 1))
        rows.append(report.value_row(f"rate, {where}: the server's % of a core meanwhile",
                                     m["server_core_percent"], None, 1))
        if platform == "xcb":
            rows.append(report.value_row(f"rate, {where}: the X server's % of a core meanwhile",
                                         m["x_core_percent"], None, 1))
    return rows


def frame_rows(bin_dir, key_file, work):
    """How long the window's frames hold the event loop at 400 panels, and how long values
    wait until a frame has shown them, from the runs of pelun-counted."""
    m = run_load(bin_dir, key_file, work, FRAMES)
    where = f"{PLATFORM_NAMES[FRAMES.platform]}, {FRAMES.panels} panels"
    return [
        report.value_row(f"{where}: longest frame (the window's repaint and flush), ms",
                         m["longest_frame_ms"], 8, 1),
        report.value_row(f"{where}: frames over 8 ms in {FRAMES.measure_s} s",
                         m["frames_over_8ms"], 0, 1),
        report.value_row(f"{where}: value taken to shown on screen, 99th percentile, ms",
                         m["p99_wait_ms"], 17, 1),
        report.value_row(f"{where}, timed: values per panel and second",
                         m["values_per_panel_s"], None, 1),
    ]


def memory_rows(measured):
    # From 100 to 400 panels: with fewer the displays are larger, and so are their readouts'
    # masks, which would hide what a panel costs.
    rows = []
    for platform in PLATFORMS:
        smaller, larger = measured[(platform, 100)], measured[(platform, 400)]
        per_panel = Measured()
        if smaller["rss_kib"].usable(1) and larger["rss_kib"].usable(1):
            per_panel.add((larger["rss_kib"].median() - smaller["rss_kib"].median()) / 300)
        else:
            per_panel.fail("a scaling run did not measure")
        rows.append(report.value_row(
            f"{PLATFORM_NAMES[platform]}: resident KiB per panel (100 to 400 panels)",
            per_panel, 60, 1))
        for panels in PANEL_COUNTS:
            rows.append(report.value_row(
                f"{PLATFORM_NAMES[platform]}, {panels} panels: resident MiB",
                scaled(measured[(platform, panels)]["rss_kib"], 1 / 1024), None, 1))
    return rows


def scaled(measured, factor):
    out = Measured()
    for value in measured.values:
        out.add(value * factor)
    for reason in measured.failures:
        out.fail(reason)
    return out


def load_rows(bin_dir, key_file, work):
    least = LEAST_VALUES_PER_PANEL_S
    measured = {key: run_load(bin_dir, key_file, work, load, least if load.panels == 100 else 0.0)
                for key, load in SCALING.items()}
    rates = {platform: run_load(bin_dir, key_file, work, load) for platform, load in RATE.items()}
    logged = run_load(bin_dir, key_file, work, VALUE_LOG)
    prefilled_log = work / "prefilled-values.csv"
    programs.write_prefilled_log(prefilled_log, PREFILLED.panels, PREFILLED_HOURS)
    full = run_load(bin_dir, key_file, work, PREFILLED._replace(prefilled=str(prefilled_log)))
    prefilled_log.unlink()
    rows = scaling_rows(measured) + rate_rows(rates) + frame_rows(bin_dir, key_file, work)
    rows += [
        report.value_row("Xvfb, 100 panels, value log on: pelun CPU us per value",
                         logged["us_per_value"], None, 1),
        report.value_row("Xvfb, 100 panels, value log on: values per panel and second",
                         logged["values_per_panel_s"], None, 1),
    ]
    return rows + memory_rows(measured) + full_history_rows(measured, full)


def full_history_rows(measured, full):
    """What 12 h of full histories add to the resident memory of 100 panels offscreen, per
    channel, over the same load started without them (the scaling runs)."""
    plain = measured[("offscreen", PREFILLED.panels)]["rss_kib"]
    per_channel = Measured()
    if plain.usable(1) and full["rss_kib"].usable(1):
        per_channel.add((full["rss_kib"].median() - plain.median()) / 1024 / PREFILLED.panels)
    else:
        per_channel.fail("a run with or without full histories did not measure")
    return [
        report.value_row(f"offscreen, 100 panels, {PREFILLED_HOURS} h of histories from the"
                         " start: resident MiB", scaled(full["rss_kib"], 1 / 1024), None, 1),
        report.value_row(f"offscreen, 100 panels: MiB per channel of {PREFILLED_HOURS} h of"
                         " histories (over the run without)", per_channel, 0.45, 1),
    ]


def web_rows(bin_dir, key_file, work):
    """The window's cost per value with every event stream the web view takes, over that
    without any, the runs of the two in turns."""
    measured = {streams: LoadFigures() for streams in WEB}
    for run in range(LOAD_RUNS):
        for streams, load in WEB.items():
            run_once(measured[streams], bin_dir, key_file,
                     work / f"{run_name(load, run)}-{streams}-streams", load,
                     LEAST_VALUES_PER_PANEL_S)
    with_streams, without = measured[WEB_STREAMS], measured[0]
    return [
        report.value_row(f"{WEB_STREAMS} event streams at 100 panels: pelun CPU per value vs none",
                         ratio_of_medians(with_streams["us_per_value"], without["us_per_value"],
                                          "a run with or without the streams did not measure"),
                         1.1, 1),
        report.value_row(f"{WEB_STREAMS} event streams at 100 panels: pelun CPU us per value",
                         with_streams["us_per_value"], None, 1),
        report.value_row(f"{WEB_STREAMS} event streams at 100 panels: values per panel and second",
                         with_streams["values_per_panel_s"], None, 1),
    ] + [
        report.value_row(f"{streams} event streams at 100 panels: longest stall of the event loop"
                         " (the probe's longest answer), ms", measured[streams]["longest_answer_ms"],
                         None, 1)
        for streams in WEB
    ]


def long_rows(bin_dir, key_file, work):
    """The long run alone: resident memory of 100 panels under Xvfb over five minutes."""
    m = run_load(bin_dir, key_file, work, LONG)
    rows = [report.value_row(f"long run, Xvfb, 100 panels: resident growth over"
                             f" {LONG.measure_s} s after {LONG.warmup_s} s, KiB",
                             m["rss_growth_kib"], None, 1)]
    if m.samples:
        samples = m.samples[0]
        growth = Measured()
        growth.add((max(samples) - samples[0]) / 1024)
        rows.append(report.value_row(f"long run: largest resident growth of the"
                                     f" {len(samples)} readings, MiB", growth, 1, 1))
        print("resident KiB every", LONG.sample_s, "s:", " ".join(str(k) for k in samples))
    rows.append(report.value_row("long run: pelun CPU us per value", m["us_per_value"], None, 1))
    return rows


# Every whole-program load by the name --only takes, with the least values per panel and
# second that a run must reach to count. Both monitors run as they are built, without the
# counting of pelun-counted, which only this tree has.
WHOLE_PROGRAM = [(f"{PLATFORM_NAMES[platform]}-{panels}", load,
                  LEAST_VALUES_PER_PANEL_S if panels == 100 else 0.0)
                 for (platform, panels), load in SCALING.items()] \
    + [(f"rate-{PLATFORM_NAMES[platform]}", load._replace(counted=False), 0.0)
       for platform, load in RATE.items()] \
    + [("value-log-Xvfb", VALUE_LOG, 0.0)] \
    + [(f"web-{streams}-streams-Xvfb", load, LEAST_VALUES_PER_PANEL_S)
       for streams, load in WEB.items()]


def against_table(bin_dir, other_monitor, other_name, key_file, work, options):
    """Every whole-program load (or those of --only), run by both monitors in turns."""
    wanted = options.only.split(",") if options.only else [name for name, _, _ in WHOLE_PROGRAM]
    known = {name: (load, least) for name, load, least in WHOLE_PROGRAM}
    unknown = [name for name in wanted if name not in known]
    if unknown:
        raise SystemExit(f"bench: no load named {', '.join(unknown)}; the loads are"
                         f" {', '.join(known)}")
    loads = []
    for name in wanted:
        load = known[name][0]
        if options.warmup is not None:
            load = load._replace(warmup_s=options.warmup)
        if options.measure is not None:
            load = load._replace(measure_s=options.measure)
        loads.append((name, load))

    def run(figures, name, load, which, turn):
        monitor = other_monitor if which == "other" else None
        run_once(figures, bin_dir, key_file, work / which / f"{name}-{turn}", load,
                 known[name][1], monitor)

    measured = against.interleaved(loads, options.rounds, run, LoadFigures)
    print(f"this tree against {other_name}, {options.rounds} rounds of each load, both"
          f" monitors against this tree's kovra-sim")
    return against.table(against.rows(loads, measured, MIN_RUNS), other_name)


def options_of(arguments):
    parser = argparse.ArgumentParser(prog="bench/driver/main.py")
    parser.add_argument("build")
    parser.add_argument("source")
    parser.add_argument("--long", action="store_true")
    parser.add_argument("--web", action="store_true",
                        help="only the rows of the web view's event streams")
    parser.add_argument("--frames", action="store_true",
                        help="only the rows of the window's frames at 400 panels")
    parser.add_argument("--against", type=Path, help="the build folder of another commit")
    parser.add_argument("--against-name", default="the other commit")
    parser.add_argument("--rounds", type=int, default=MIN_RUNS)
    parser.add_argument("--warmup", type=float, help="seconds before measuring, every load")
    parser.add_argument("--measure", type=float, help="seconds measured, every load")
    parser.add_argument("--only", help="the loads to run, by name, separated by commas")
    options = parser.parse_args(arguments)
    if options.rounds < MIN_RUNS:
        parser.error(f"--rounds must be at least {MIN_RUNS}")
    return options


def main():
    options = options_of(sys.argv[1:])
    build, source = Path(options.build).resolve(), Path(options.source).resolve()
    bin_dir = build / "bin"
    key_file = source / "examples" / "Pelun.key"
    work = build / "bench-run"
    if options.long:
        print(report.table(long_rows(bin_dir, key_file, work / "long")))
        return 0
    if options.web:
        print(report.table(web_rows(bin_dir, key_file, work / "web")))
        return 0
    if options.frames:
        print(report.table(frame_rows(bin_dir, key_file, work / "frames")))
        return 0
    if options.against:
        print(against_table(bin_dir, options.against.resolve() / "bin" / "pelun",
                            options.against_name, key_file, work / "against", options))
        return 0
    rows = micro_rows(micro_runs(bin_dir))
    history_work = work / "history"
    history_work.mkdir(parents=True, exist_ok=True)
    rows += history.history_rows(bin_dir, environment({"PELUN_BENCH_WORK": str(history_work)}))
    rows += history.history_rows(bin_dir, environment({}), flood.ROWS)
    rows += startup_rows(bin_dir, key_file, work / "startup")
    rows += load_rows(bin_dir, key_file, work / "load")
    rows += web_rows(bin_dir, key_file, work / "web")
    print(report.table(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
