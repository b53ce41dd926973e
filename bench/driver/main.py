"""Runs every benchmark of the monitor and prints one table: each figure, the floor it is
measured against in the same run, and their ratio (the median over the runs, with the
spread), beside the target.
    python3 bench/driver/main.py <build-bench folder> <source folder>"""

import os
import sys
from pathlib import Path

import micro
import programs
import report
from stats import Measured

MICRO_RUNS = 5
STARTUP_RUNS = 7
LOAD_RUNS = 3
MIN_RUNS = 3
MIN_TIME_S = 0.3
MICRO_TIMEOUT_S = 120
LOAD_SECONDS = 60
LOAD_EARLY_SECONDS = 10
# Below this the server did not deliver the load the row is about.
LEAST_VALUES_PER_PANEL_S = 8.0

NO_AVX2 = {"QT_NO_CPU_FEATURE": "avx2"}
SETTINGS = [("", {}), (", AVX2 off", NO_AVX2)]

# (row, program, figure, floor, target ratio or None, extra environment)
MICRO_ROWS = [
    ("SMsg::Parse, ns per line", "bench_smsg", "SMsgParse", "SMsgParse_floor", 2.5, {}),
] + [
    (f"receive path, CPU ns per line, P = {p}", "bench_receive",
     f"KovraReceive/{p}/manual_time", f"KovraReceive_floor/{p}/manual_time",
     2.0 if p == 10 else None, {})
    for p in (1, 10, 100)
] + [
    (row + setting, "bench_paint", figure, figure + "_floor", 0.4, extra)
    for setting, extra in SETTINGS
    for row, figure in (("repaint 420x220, new reading, ns per frame", "DisplayRepaint"),
                        ("repaint 420x220, same reading, ns per frame", "DisplayRepaintSame"))
]


def environment(extra):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.update(extra)
    return env


def micro_rows(bin_dir):
    runs = {}
    for _, program, _, _, _, extra in MICRO_ROWS:
        key = (program, tuple(sorted(extra.items())))
        if key in runs:
            continue
        runs[key] = [micro.run(bin_dir / program, environment(extra), MIN_TIME_S,
                               MICRO_TIMEOUT_S) for _ in range(MICRO_RUNS)]
    rows = []
    for row, program, figure, floor, target, extra in MICRO_ROWS:
        measured = {"figure": Measured(), "floor": Measured(), "ratio": Measured()}
        for run in runs[(program, tuple(sorted(extra.items())))]:
            a = run.get(figure, run.get("*", "not in the report"))
            b = run.get(floor, run.get("*", "not in the report"))
            if isinstance(a, str) or isinstance(b, str):
                measured["ratio"].fail(a if isinstance(a, str) else b)
                continue
            measured["figure"].add(a)
            measured["floor"].add(b)
            measured["ratio"].add(a / b)
        rows.append(report.ratio_row(row, measured, target, "ns", MIN_RUNS))
    return rows


def startup_rows(bin_dir, key_file, work):
    work.mkdir(parents=True, exist_ok=True)
    rows = []
    for setting, extra in SETTINGS:
        measured = {"figure": Measured(), "floor": Measured(), "ratio": Measured()}
        for _ in range(STARTUP_RUNS):
            listener = programs.silent_listener()
            try:
                port = listener.getsockname()[1]
                full, empty = work / "pelun-100.ini", work / "pelun-0.ini"
                programs.configs.monitor_config(full, key_file.with_suffix(""), port, True)
                programs.configs.monitor_config(empty, key_file.with_suffix(""), port, False)
                shown = bin_dir / "pelun-shown"
                with_panels = programs.startup_ms(shown, full, environment(extra))
                without = programs.startup_ms(shown, empty, environment(extra))
            except programs.NotMeasured as reason:
                measured["ratio"].fail(str(reason))
                continue
            finally:
                listener.close()
            measured["figure"].add(with_panels)
            measured["floor"].add(without)
            measured["ratio"].add(with_panels / without)
        rows.append(report.ratio_row("start-up to first paint, 100 panels vs none, ms" + setting,
                                     measured, 1.5, "ms", MIN_RUNS))
    return rows


def load_rows(bin_dir, key_file, work):
    cpu, early, late, growth, rate = (Measured() for _ in range(5))
    for run in range(LOAD_RUNS):
        try:
            result = programs.load_run(bin_dir, key_file, work / f"run{run}", environment({}),
                                       LOAD_SECONDS, LOAD_EARLY_SECONDS)
        except programs.NotMeasured as reason:
            for m in (cpu, early, late, growth, rate):
                m.fail(str(reason))
            continue
        rate.add(result["values_per_panel_s"])
        if result["values_per_panel_s"] < LEAST_VALUES_PER_PANEL_S:
            reason = (f"the server delivered {result['values_per_panel_s']:.1f} values per panel"
                      f" and second, not 10")
            for m in (cpu, early, late, growth):
                m.fail(reason)
            continue
        cpu.add(result["cpu_per_s"])
        early.add(result["rss_early_kib"] / 1024)
        late.add(result["rss_late_kib"] / 1024)
        growth.add((result["rss_late_kib"] - result["rss_early_kib"]) / 1024)
    return [
        report.value_row("whole program: values per panel and second", rate, None, MIN_RUNS),
        report.value_row(f"whole program: CPU s per wall s (0-{LOAD_SECONDS} s)", cpu, 0.10,
                         MIN_RUNS),
        report.value_row(f"whole program: resident MiB at {LOAD_EARLY_SECONDS} s", early, None,
                         MIN_RUNS),
        report.value_row(f"whole program: resident MiB at {LOAD_SECONDS} s", late, None,
                         MIN_RUNS),
        report.value_row(f"whole program: resident growth {LOAD_EARLY_SECONDS}-{LOAD_SECONDS} s,"
                         " MiB", growth, 1.0, MIN_RUNS),
    ]


def main():
    build, source = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    bin_dir = build / "bin"
    key_file = source / "examples" / "Pelun.key"
    work = build / "bench-run"
    rows = micro_rows(bin_dir)
    rows += startup_rows(bin_dir, key_file, work / "startup")
    rows += load_rows(bin_dir, key_file, work / "load")
    print(report.table(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
