"""The rows of the alarm flood in the window: figures against fixed targets, each the median
of its runs with the spread, read as the rows of the histories are."""

MIB = 1.0
MS = 1e-6

# (row, program, benchmark, what of its entry, scale to the row's unit, target)
ROWS = [
    ("alarm flood: 400 channels in 1 s, until summary, journal and title tell them, ms",
     "bench_alarmflood", "AlarmFlood400/iterations:5/manual_time", "real_time", MS, None),
    ("alarm flood: the same after the last entry, slowest of 5, ms", "bench_alarmflood",
     "AlarmFlood400/iterations:5/manual_time", "lag_ms", 1.0, None),
    ("alarm flood: longest stall of the event loop meanwhile, ms", "bench_alarmflood",
     "AlarmFlood400/iterations:5/manual_time", "stall_ms", 1.0, 50),
    ("alarm flood: resident memory after 10 000 alarms, MiB", "bench_alarmflood",
     "AlarmMemory10k/iterations:1", "rss_mib", MIB, None),
    ("alarm flood: resident memory growth from 5 000 to 10 000 alarms, MiB",
     "bench_alarmflood", "AlarmMemory10k/iterations:1", "growth_mib", MIB, None),
]
