"""The rows of the channel histories and the trend window: figures against fixed targets,
each the median of its runs with the spread."""

import micro
import report
from stats import Measured

RUNS = 5
MIN_TIME_S = 0.3
TIMEOUT_S = 300
MIB = 1024 * 1024
# Times come in nanoseconds.
US, MS, S = 1e-3, 1e-6, 1e-9
TIMES = ("real_time", "cpu_time")

# (row, program, benchmark, what of its entry, scale to the row's unit (times from ns),
# target)
ROWS = [
    ("trend: opening, 12 h at 10 values/s, 1920 x 1080 until painted, ms", "bench_trend",
     "TrendOpen12h/manual_time", "real_time", MS, 150),
    ("trend: pan step over 12 h, 1920 x 1080, CPU ms", "bench_trend", "TrendPan/12",
     "cpu_time", MS, 16),
    ("trend: zoom step over 12 h, 1920 x 1080, CPU ms", "bench_trend", "TrendZoom/12",
     "cpu_time", MS, 16),
    ("trend: pan step over the last hour (single values), CPU ms", "bench_trend", "TrendPan/1",
     "cpu_time", MS, 16),
    ("trend: zoom step over the last hour (single values), CPU ms", "bench_trend",
     "TrendZoom/1", "cpu_time", MS, 16),
    ("history: 12 h at 10 values/s, MiB per channel reserved", "bench_history",
     "HistoryMemory12h/iterations:3", "reserved_bytes", 1.0 / MIB, 0.45),
    ("history: 12 h at 10 values/s, MiB per channel of heap growth", "bench_history",
     "HistoryMemory12h/iterations:3", "heap_bytes", 1.0 / MIB, 0.45),
    ("history: one value appended to a full history, ns", "bench_history", "HistoryAppend",
     "cpu_time", 1.0, None),
    ("history: trace of 12 h at 1920 pixels, us", "bench_history", "HistoryTrace12h",
     "cpu_time", US, None),
    ("history: seeding 12 h x 100 channels at 1 value/s (4.32 M rows), s", "bench_history",
     "SeedFromValueLog/iterations:2/manual_time", "real_time", S, 2),
]


def history_rows(bin_dir, env, table=ROWS):
    runs = {}
    for program in dict.fromkeys(row[1] for row in table):
        runs[program] = [micro.entries(bin_dir / program, env, MIN_TIME_S, TIMEOUT_S)
                         for _ in range(RUNS)]
    rows = []
    for name, program, benchmark, field, scale, target in table:
        measured = Measured()
        for run in runs[program]:
            entry = run.get(benchmark, run.get("*", "not in the report"))
            if isinstance(entry, str):
                measured.fail(entry)
            elif field in TIMES:
                measured.add(micro.to_ns(float(entry[field]), entry.get("time_unit", "ns")) * scale)
            else:
                measured.add(float(entry[field]) * scale)
        rows.append(report.value_row(name, measured, target, RUNS))
    return rows
