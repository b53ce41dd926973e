"""The whole-program loads run in turns by this tree's monitor and by another commit's,
round after round, so that both meet the same state of the machine; one table of both
medians and their ratio."""

import report

HEADER = ("figure", "this tree (median, min-max)", "{name} (median, min-max)",
          "ratio this / {name}")

# What each load is compared on: (figure of LoadFigures, row text, factor, what the load
# needs for it: "xcb" an X server, "probe" the web view's stall probe, None nothing).
FIGURES = [
    ("us_per_value", "pelun CPU us per value", 1.0, None),
    ("x_us_per_value", "X server CPU us per value", 1.0, "xcb"),
    ("both_us_per_value", "pelun + X server CPU us per value", 1.0, "xcb"),
    ("core_percent", "pelun % of a core", 1.0, None),
    ("values_per_panel_s", "values per panel and second", 1.0, None),
    ("cycle_ms", "measuring cycle achieved, ms", 1.0, None),
    ("values_per_s", "values per wall second", 1.0, None),
    ("rss_kib", "resident MiB", 1 / 1024, None),
    ("longest_answer_ms", "longest stall of the event loop, ms", 1.0, "probe"),
]


def interleaved(loads, rounds, run, new_figures):
    """Runs every load `rounds` times with each monitor, in turns: this tree first in even
    rounds, the other first in odd ones, so that a drift of the machine weighs on both alike.
    `run(figures, name, load, which, round)` adds one run's figures; `which` is "this" or
    "other". Returns {name: {"this": figures, "other": figures}}."""
    measured = {}
    for name, load in loads:
        both = {"this": new_figures(), "other": new_figures()}
        for turn in range(rounds):
            order = ("this", "other") if turn % 2 == 0 else ("other", "this")
            for which in order:
                print(f"bench: {name}, round {turn + 1} of {rounds}, {which} tree", flush=True)
                run(both[which], name, load, which, turn)
        measured[name] = both
    return measured


def cell(measured, factor, runs):
    if not measured.usable(runs):
        return "not measured: " + measured.why_not()
    low, high = measured.spread()
    return (f"{report.number(measured.median() * factor)}"
            f" ({report.number(low * factor)}-{report.number(high * factor)})")


def rows(loads, measured, runs):
    out = []
    for name, load in loads:
        both = measured[name]
        for figure, text, factor, needs in FIGURES:
            if (needs == "xcb" and load.platform != "xcb") or (needs == "probe" and not load.probe):
                continue
            this, other = both["this"][figure], both["other"][figure]
            ratio = ""
            if this.usable(runs) and other.usable(runs) and other.median() != 0:
                ratio = f"{this.median() / other.median():.3f}"
            out.append((f"{name}: {text}", cell(this, factor, runs), cell(other, factor, runs),
                        ratio))
    return out


def table(rows_, other_name):
    header = tuple(column.format(name=other_name) for column in HEADER)
    return report.table(rows_, header)

