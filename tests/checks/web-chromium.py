#!/usr/bin/python3
"""The web view in Debian's Chromium, headless, driven through Selenium:

    web-chromium.py PELUN KOVRA_SIM PICTURE

runs the checks of webview_checks.py and saves a picture of the page as PICTURE. Exits with
77 (skipped) when Chromium, its driver or Selenium is missing (scripts/setup web installs
them).
"""

import json
import os
import shutil
import sys

import webview_checks

CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    webdriver = None
if not (CHROMIUM and DRIVER and webdriver):
    print("chromium, chromium-driver or python3-selenium missing (scripts/setup web)")
    sys.exit(webview_checks.SKIP)


class ChromiumPage:
    def __init__(self, folder):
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
        self.driver = webdriver.Chrome(service=Service(DRIVER), options=options)
        self.urls = []

    def get(self, url):
        self.driver.get(url)

    def script(self, body):
        return self.driver.execute_script(body)

    def console_errors(self):
        return [e["message"] for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]

    def requests(self):
        # The log holds the browser's own pages too (chrome://, with their images inline),
        # whose documents are not the page. Each read of the log takes what came since.
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] != "Network.requestWillBeSent":
                continue
            if message["params"].get("documentURL", "").startswith("chrome://"):
                continue
            self.urls.append(message["params"]["request"]["url"])
        return self.urls

    def picture(self, path):
        self.driver.save_screenshot(path)

    def quit(self):
        self.driver.quit()


webview_checks.main("Chromium", ChromiumPage, *sys.argv[1:4])
