"""The table that scripts/bench prints."""

HEADER = ("figure", "measured", "floor", "ratio (median, min-max)", "target")


def number(value, unit=""):
    if value >= 100:
        text = f"{value:.0f}"
    elif value >= 10:
        text = f"{value:.1f}"
    else:
        text = f"{value:.3g}"
    return f"{text} {unit}".strip()


def verdict(value, target):
    if target is None:
        return ""
    return f"<= {target:g} {'met' if value <= target else 'NOT met'}"


def ratio_row(name, measured, target, unit, at_least):
    ratio = measured["ratio"]
    if not ratio.usable(at_least):
        return (name, "not measured: " + ratio.why_not(), "", "", verdict_text(target))
    low, high = ratio.spread()
    return (name, number(measured["figure"].median(), unit), number(measured["floor"].median(), unit),
            f"{ratio.median():.3f} ({low:.3f}-{high:.3f})", verdict(ratio.median(), target))


def value_row(name, measured, target, at_least):
    if not measured.usable(at_least):
        return (name, "not measured: " + measured.why_not(), "", "", verdict_text(target))
    low, high = measured.spread()
    return (name, f"{measured.median():.3f} ({low:.3f}-{high:.3f})", "-", "-",
            verdict(measured.median(), target))


def verdict_text(target):
    return "" if target is None else f"<= {target:g}"


def table(rows):
    widths = [max(len(str(row[i])) for row in [HEADER] + rows) for i in range(len(HEADER))]
    lines = []
    for index, row in enumerate([HEADER] + rows):
        lines.append(" | ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip())
        if index == 0:
            lines.append("-+-".join("-" * width for width in widths))
    return "\n".join(lines)
