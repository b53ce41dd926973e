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


def verdict(value, target, at_least=False):
    if target is None:
        return ""
    met = value >= target if at_least else value <= target
    return f"{verdict_text(target, at_least)} {'met' if met else 'NOT met'}"


def ratio_row(name, measured, target, unit, at_least):
    ratio = measured["ratio"]
    if not ratio.usable(at_least):
        return (name, "not measured: " + ratio.why_not(), "", "", verdict_text(target))
    low, high = ratio.spread()
    return (name, number(measured["figure"].median(), unit), number(measured["floor"].median(), unit),
            f"{ratio.median():.3f} ({low:.3f}-{high:.3f})", verdict(ratio.median(), target))


def figure_row(name, measured, target, target_text, unit, runs):
    """A figure beside its floor and their ratio, whose target is the figure itself (at most
    `target`, read as `target_text`)."""
    verdict_cell = "" if target is None else f"<= {target_text}"
    ratio = measured["ratio"]
    if not ratio.usable(runs):
        return (name, "not measured: " + ratio.why_not(), "", "", verdict_cell)
    low, high = ratio.spread()
    figure = measured["figure"].median()
    if target is not None:
        verdict_cell += " met" if figure <= target else " NOT met"
    return (name, number(figure, unit), number(measured["floor"].median(), unit),
            f"{ratio.median():.3f} ({low:.3f}-{high:.3f})", verdict_cell)


def value_row(name, measured, target, runs, at_least=False):
    """A figure without a floor; `at_least` when the target is a least value."""
    if not measured.usable(runs):
        return (name, "not measured: " + measured.why_not(), "", "",
                verdict_text(target, at_least))
    low, high = measured.spread()
    text = number(measured.median())
    if len(measured.values) > 1:
        text += f" ({number(low)}-{number(high)})"
    return (name, text, "-", "-", verdict(measured.median(), target, at_least))


def verdict_text(target, at_least=False):
    return "" if target is None else f"{'>=' if at_least else '<='} {target:g}"


def table(rows, header=HEADER):
    widths = [max(len(str(row[i])) for row in [header] + rows) for i in range(len(header))]
    lines = []
    for index, row in enumerate([header] + rows):
        lines.append(" | ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip())
        if index == 0:
            lines.append("-+-".join("-" * width for width in widths))
    return "\n".join(lines)
