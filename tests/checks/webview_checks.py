"""The web view's checks in a real browser, shared by the Chromium and the Firefox test: a
headless monitor and the simulated server on loopback ports picked here, and the page
checked through a `page` that the browser's test gives, with:
    page.get(url)             loads the page
    page.script(body)         runs a function body in the page and returns its value
    page.console_errors()     the page's console errors so far, as texts
    page.requests()           every URL the page has asked for so far
    page.picture(path)        saves a picture of the page (may do nothing)

The page shows every configured cell in its place, values that follow the channels within a
second, an alarm's state, a stale cell with its reason, "monitor unreachable" once the
monitor is stopped and live again once it is back, no console error and no request to any
other origin.
"""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.request

SKIP = 77

# Ramp climbs to 6.0 and stays below High, Steady reads 4.000, Hot stands in High: one alarm.
DRIVERS = """[Counter1]
Type=CT08
Channels=Ch1, Ch2, Ch3
[Counter1.Ch1]
Model=ramp
From=0
To=3000
Period=4
[Counter1.Ch2]
Model=constant
Rate=2000
[Counter1.Ch3]
Model=constant
Rate=4500
"""

MODULES = """ModuleNames=Ramp, Steady, Hot
MonitorCycle=200
[Ramp]
type=CT08
id=1
driver=Counter1
ch=Ch1
parent=1
full_scale=1000
Position in Window=0, 0
[Steady]
type=CT08
id=2
driver=Counter1
ch=Ch2
full_scale=1000
Position in Window=1, 0
[Hot]
type=CT08
id=3
driver=Counter1
ch=Ch3
full_scale=1000
Position in Window=1, 1
[Levels]
LevelNames=Normal, High
[Normal]
Level=1
Range=0, 7.5
Color=0, 160, 0
[High]
Level=2
Range=7.5, 100
Color=220, 0, 0
Brink=1
Cycle=500
Priority=1
"""
# Row and column of each, as "Position in Window" gives them (column first).
CELLS = {"Ramp": (0, 0), "Steady": (0, 1), "Hot": (1, 1)}


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait(what, condition, seconds):
    """Polls `condition` every 50 ms for at most `seconds`; fails the test when it never holds."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.05)
    raise AssertionError("not within %.1f s: %s" % (seconds, what))


class Programs:
    def __init__(self, folder, pelun_binary, sim_binary):
        self.folder = folder
        self.pelun_binary = pelun_binary
        self.sim_binary = sim_binary
        self.sim = None
        self.pelun = None
        self.metrics_port = free_port()
        with open(os.path.join(folder, "drivers.ini"), "w") as f:
            f.write(DRIVERS)
        with open(os.path.join(folder, "Pelun.key"), "w") as f:
            f.write("web-0 web-1\n")

    def start_sim(self):
        self.sim = subprocess.Popen(
            [self.sim_binary, "--port", "0", "--keys", os.path.join(self.folder, "Pelun.key"),
             "--config", os.path.join(self.folder, "drivers.ini")],
            stdout=subprocess.PIPE, text=True)
        line = self.sim.stdout.readline()
        match = re.match(r"kovra-sim listening on 127\.0\.0\.1:(\d+)", line)
        assert match, "kovra-sim said: " + line
        return int(match.group(1))

    def start_pelun(self):
        sim_port = self.start_sim()
        config = os.path.join(self.folder, "Pelun.ini")
        with open(config, "w") as f:
            f.write("[General]\nKovra IP=127.0.0.1\nKovra Port=%d\nKey File=%s/Pelun\n"
                    "Metrics Port=%d\nReconnect Interval=1\n%s"
                    % (sim_port, self.folder, self.metrics_port, MODULES))
        environment = dict(os.environ)
        environment.pop("DISPLAY", None)
        self.pelun = subprocess.Popen([self.pelun_binary, "--headless", "-c", config],
                                      env=environment, stderr=subprocess.DEVNULL)
        wait("the monitor serving", lambda: self.snapshot() is not None, 10)

    def snapshot(self):
        try:
            with urllib.request.urlopen("http://127.0.0.1:%d/api/channels" % self.metrics_port,
                                        timeout=2) as answer:
                return json.load(answer)
        except OSError:
            return None

    def stop(self, which):
        process = getattr(self, which)
        if process and process.poll() is None:
            process.send_signal(signal.SIGTERM)
            process.wait(10)
        setattr(self, which, None)


def cell_script(module, what):
    """A function body that returns `what` (an expression of the cell `c`) of a cell."""
    return ('const c = document.querySelector(\'.cell[data-module="%s"]\'); return %s;'
            % (module, what))


def text_of(page, module, part):
    return page.script(cell_script(module, 'c.querySelector("%s").innerText.trim()' % part))


def attribute_of(page, module, name):
    return page.script(cell_script(module, 'c.getAttribute("%s")' % name))


def reach_text(page):
    return page.script('return document.getElementById("reach").innerText.trim();')


def body_class(page):
    return page.script("return document.body.className;")


def run(page, programs, origin, picture):
    page.get(origin + "/")
    wait("the page live", lambda: reach_text(page) == "live", 10)

    # Every configured cell, in its place.
    rects = {module: page.script(cell_script(
        module, "[c.getBoundingClientRect().left, c.getBoundingClientRect().top]"))
        for module in CELLS}
    rows = sorted({r[1] for r in rects.values()})
    columns = sorted({r[0] for r in rects.values()})
    for module, (row, column) in CELLS.items():
        place = (rows.index(rects[module][1]), columns.index(rects[module][0]))
        assert place == (row, column), "%s at %s" % (module, place)

    # Values that follow the channel: what the snapshot holds is on the page within 1 s.
    for _ in range(5):
        state = next(c for c in programs.snapshot()["channels"] if c["moduleName"] == "Ramp")
        taken = state["trace"]["taken"]
        wait("Ramp at value %d on the page" % taken,
             lambda: int(attribute_of(page, "Ramp", "data-taken") or 0) >= taken, 1.0)
        time.sleep(0.1)
    # The readout's texts, as the window's display shows them.
    steady = next(c for c in programs.snapshot()["channels"] if c["moduleName"] == "Steady")
    shown = text_of(page, "Steady", ".value").replace("\n", "")
    expected = steady["value"]["main"] + steady["value"]["extra"]
    assert shown.strip() == expected.strip() == "4.000", "Steady reads %r" % shown
    assert text_of(page, "Steady", ".level-name") == "Normal"

    # An alarm's state, with its priority's shape.
    wait("Hot unacknowledged",
         lambda: attribute_of(page, "Hot", "data-alarm") == "unacknowledged", 5)
    assert "unacknowledged" in text_of(page, "Hot", ".alarm-state")
    assert page.script(cell_script("Hot", 'c.querySelectorAll(".symbol svg polygon").length'))
    header = page.script('return document.getElementById("unacknowledged").innerText.trim();')
    assert header == "1 unacknowledged", header
    page.picture(picture)

    errors = page.console_errors()
    assert not errors, errors

    # A stale cell with its reason: the server gone, every channel is disconnected.
    programs.stop("sim")
    wait("Ramp stale", lambda: text_of(page, "Ramp", ".stale-reason") == "disconnected", 10)
    assert "stale" in attribute_of(page, "Ramp", "class")

    # The monitor stopped: unreachable, and nothing shown as live.
    programs.stop("pelun")
    reach = wait("monitor unreachable", lambda: re.fullmatch(
        r"monitor unreachable since \d\d:\d\d:\d\d", reach_text(page)), 10)
    assert reach
    assert "unreachable" in body_class(page)

    # Back: live again, with the channels' values.
    programs.start_pelun()
    wait("live again", lambda: reach_text(page) == "live", 15)
    assert "unreachable" not in body_class(page)

    # No console error but the stream's failed reconnections while the monitor was away.
    errors = [e for e in page.console_errors() if "api/events" not in e]
    assert not errors, errors

    # Every request of the page went to its own origin.
    requests = page.requests()
    for url in requests:
        assert url.startswith(origin + "/"), "request to another origin: " + url
    assert len(requests) >= 4, "the page's requests are not in the log: %s" % requests


def main(name, open_page, pelun_binary, sim_binary, picture):
    """Runs the checks with the page that `open_page(folder)` opens (closed with .quit())."""
    folder = tempfile.mkdtemp(prefix="pelun-web-")
    programs = Programs(folder, pelun_binary, sim_binary)
    page = None
    try:
        programs.start_pelun()
        origin = "http://127.0.0.1:%d" % programs.metrics_port
        page = open_page(folder)
        run(page, programs, origin, picture)
        print("web view in %s: every check passed" % name)
    finally:
        if page:
            page.quit()
        programs.stop("pelun")
        programs.stop("sim")
        shutil.rmtree(folder, ignore_errors=True)
