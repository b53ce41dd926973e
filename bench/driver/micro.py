"""Runs a Google Benchmark program and reads its figures back."""

import json
import subprocess


def run(binary, env, min_time, timeout, only=""):
    """One run of every benchmark in the program (or of those whose names match the regular
    expression `only`): {name: nanoseconds per item} for those that measured, {name: reason}
    (a str) for those that did not. A benchmark gives its per-item figure as the counter
    ns_per_item, or else as its CPU time per iteration."""
    figures = {}
    for name, entry in entries(binary, env, min_time, timeout, only).items():
        if isinstance(entry, str):
            figures[name] = entry
        elif "ns_per_item" in entry:
            figures[name] = float(entry["ns_per_item"])
        else:
            figures[name] = to_ns(float(entry["cpu_time"]), entry.get("time_unit", "ns"))
    return figures


def entries(binary, env, min_time, timeout, only=""):
    """The same run, each benchmark's whole entry of the report (times, unit, counters), or
    the reason it did not measure; {"*": reason} when the program did not run."""
    command = [str(binary), "--benchmark_format=json", f"--benchmark_min_time={min_time}"]
    if only:
        command.append(f"--benchmark_filter={only}")
    try:
        done = subprocess.run(command, env=env, capture_output=True, text=True,
                              timeout=timeout, check=False)
    except subprocess.TimeoutExpired:
        return {"*": f"{binary.name} took longer than {timeout} s"}
    except OSError as error:
        return {"*": f"{binary.name} could not be started: {error.strerror}"}
    if done.returncode != 0:
        return {"*": f"{binary.name} exited with status {done.returncode}"}
    try:
        report = json.loads(done.stdout)
    except json.JSONDecodeError:
        return {"*": f"{binary.name} wrote no readable report"}
    found = {}
    for entry in report.get("benchmarks", []):
        if entry.get("error_occurred"):
            found[entry["name"]] = entry.get("error_message", "the benchmark failed")
        else:
            found[entry["name"]] = entry
    return found


def to_ns(value, unit):
    return value * {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[unit]
