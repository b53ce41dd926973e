"""Medians and spreads of repeated measurements."""

import statistics


class Measured:
    """The runs of one figure: numbers, or the reason a run could not measure it."""

    def __init__(self):
        self.values = []
        self.failures = []

    def add(self, value):
        self.values.append(value)

    def fail(self, reason):
        self.failures.append(reason)

    def usable(self, at_least):
        return len(self.values) >= at_least

    def median(self):
        return statistics.median(self.values)

    def spread(self):
        return min(self.values), max(self.values)

    def why_not(self):
        if self.failures:
            return self.failures[0]
        return f"only {len(self.values)} runs measured"
