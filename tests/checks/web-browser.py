#!/usr/bin/python3
"""The web view in a real browser: Debian's Chromium, headless, driven through Selenium, against
a headless monitor and the simulated server on loopback ports picked here.

    web-browser.py PELUN KOVRA_SIM PICTURE

Shows every configured cell in its place, values that follow the channels within a second, an
alarm's state, a stale cell with its reason, "monitor unreachable" once the monitor is stopped
and live again once it is back, no console error and no request to any other origin; saves a
picture of the page as PICTURE. Exits with 77 (skipped) when Chromium, its driver or Selenium
is missing (scripts/setup web installs them).
"""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIP = 77
CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    webdriver = None
if not (CHROMIUM and DRIVER and webdriver):
    print("chromium, chromium-driver or python3-selenium missing (scripts/setup web)")
    sys.exit(SKIP)

pelun_binary, sim_binary, picture = sys.argv[1:4]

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
    def __init__(self, folder):
        self.folder = folder
        self.sim = None
        self.pelun = None
        self.metrics_port = free_port()
        with open(os.path.join(folder, "drivers.ini"), "w") as f:
            f.write(DRIVERS)
        with open(os.path.join(folder, "Pelun.key"), "w") as f:
            f.write("web-0 web-1\n")

    def start_sim(self):
        self.sim = subprocess.Popen(
            [sim_binary, "--port", "0", "--keys", os.path.join(self.folder, "Pelun.key"),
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
        self.pelun = subprocess.Popen([pelun_binary, "--headless", "-c", config],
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


def browser(folder):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless=new", "--window-size=1000,700", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-default-apps", "--disable-sync", "--disable-gpu",
                     "--user-data-dir=" + os.path.join(folder, "chromium")):
        options.add_argument(argument)
    if os.geteuid() == 0:
        # Chromium's sandbox refuses to run as root.
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    return webdriver.Chrome(service=Service(DRIVER), options=options)


def cell(page, module):
    return page.find_element("css selector", '.cell[data-module="%s"]' % module)


def text_of(page, module, part):
    return cell(page, module).find_element("css selector", part).text


def main():
    folder = tempfile.mkdtemp(prefix="pelun-web-")
    programs = Programs(folder)
    page = None
    try:
        programs.start_pelun()
        origin = "http://127.0.0.1:%d" % programs.metrics_port
        page = browser(folder)
        page.get(origin + "/")
        wait("the page live", lambda: page.find_element("id", "reach").text == "live", 10)

        # Every configured cell, in its place.
        rects = {module: cell(page, module).rect for module in CELLS}
        rows = sorted({r["y"] for r in rects.values()})
        columns = sorted({r["x"] for r in rects.values()})
        for module, (row, column) in CELLS.items():
            place = (rows.index(rects[module]["y"]), columns.index(rects[module]["x"]))
            assert place == (row, column), "%s at %s" % (module, place)

        # Values that follow the channel: what the snapshot holds is on the page within 1 s.
        for _ in range(5):
            state = next(c for c in programs.snapshot()["channels"]
                         if c["moduleName"] == "Ramp")
            taken = state["trace"]["taken"]
            wait("Ramp at value %d on the page" % taken,
                 lambda: int(cell(page, "Ramp").get_attribute("data-taken") or 0) >= taken, 1.0)
            time.sleep(0.2)
        # The readout's texts, as the window's display shows them.
        steady = next(c for c in programs.snapshot()["channels"] if c["moduleName"] == "Steady")
        shown = text_of(page, "Steady", ".value").replace("\n", "")
        expected = steady["value"]["main"] + steady["value"]["extra"]
        assert shown.strip() == expected.strip() == "4.000", "Steady reads %r" % shown
        assert text_of(page, "Steady", ".level-name") == "Normal"

        # An alarm's state, with its priority's shape.
        wait("Hot unacknowledged",
             lambda: cell(page, "Hot").get_attribute("data-alarm") == "unacknowledged", 5)
        assert "unacknowledged" in text_of(page, "Hot", ".alarm-state")
        assert cell(page, "Hot").find_elements("css selector", ".symbol svg polygon")
        header = page.find_element("id", "unacknowledged").text
        assert header == "1 unacknowledged", header
        page.save_screenshot(picture)

        severe = [e for e in page.get_log("browser") if e["level"] == "SEVERE"]
        assert not severe, severe

        # A stale cell with its reason: the server gone, every channel is disconnected.
        programs.stop("sim")
        wait("Ramp stale", lambda: text_of(page, "Ramp", ".stale-reason") == "disconnected", 10)
        assert "stale" in cell(page, "Ramp").get_attribute("class")

        # The monitor stopped: unreachable, and nothing shown as live.
        programs.stop("pelun")
        reach = wait("monitor unreachable", lambda: re.fullmatch(
            r"monitor unreachable since \d\d:\d\d:\d\d", page.find_element("id", "reach").text), 10)
        assert reach
        assert "unreachable" in page.find_element("tag name", "body").get_attribute("class")

        # Back: live again, with the channels' values.
        programs.start_pelun()
        wait("live again", lambda: page.find_element("id", "reach").text == "live", 15)
        assert "unreachable" not in page.find_element("tag name", "body").get_attribute("class")

        # No console error but the stream's failed reconnections while the monitor was away.
        errors = [e for e in page.get_log("browser") if e["level"] == "SEVERE"
                  and "api/events" not in e["message"]]
        assert not errors, errors

        # Every request of the page went to its own origin. The log holds the browser's own
        # pages too (chrome://, with their images inline), whose documents are not the page.
        requests = 0
        for entry in page.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                url = message["params"]["request"]["url"]
                if message["params"].get("documentURL", "").startswith("chrome://"):
                    continue
                requests += 1
                assert url.startswith(origin + "/"), "request to another origin: " + url
        assert requests >= 4, "the page's requests are not in the log"
        print("web view: every check passed; picture in " + picture)
    finally:
        if page:
            page.quit()
        programs.stop("pelun")
        programs.stop("sim")
        shutil.rmtree(folder, ignore_errors=True)


main()
