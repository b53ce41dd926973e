#!/usr/bin/python3
"""The web view in Debian's Firefox ESR, headless, driven through Firefox::Marionette
(web-firefox-page.pl), as Debian has no driver for Selenium:

    web-firefox.py PELUN KOVRA_SIM

runs the checks of webview_checks.py. The console's errors and the page's requests are read
in the browser's own context: the console service's messages, and every HTTP request that a
document of the page's origin starts, seen by an observer installed before the page loads.
Exits with 77 (skipped) when Firefox ESR or Firefox::Marionette is missing (scripts/setup web
installs them).
"""

import json
import os
import shutil
import signal
import subprocess
import sys

import webview_checks

FIREFOX = shutil.which("firefox-esr")
PERL = shutil.which("perl")
BRIDGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web-firefox-page.pl")
if not (FIREFOX and PERL and subprocess.run([PERL, "-MFirefox::Marionette", "-e", "1"],
                                            stderr=subprocess.DEVNULL).returncode == 0):
    print("firefox-esr or libfirefox-marionette-perl missing (scripts/setup web)")
    sys.exit(webview_checks.SKIP)

# Every HTTP request from then on, with the origin of what started it, kept on the browser's
# window for the next reads.
WATCH_REQUESTS = """
if (!window.pelunRequests) {
  window.pelunRequests = [];
  Services.obs.addObserver({
    observe(subject) {
      const channel = subject.QueryInterface(Ci.nsIHttpChannel);
      const from = channel.loadInfo && channel.loadInfo.triggeringPrincipal;
      window.pelunRequests.push([channel.URI.spec, from ? from.origin : ""]);
    }
  }, "http-on-modify-request");
}
return true;
"""
REQUESTS = "return window.pelunRequests;"
# The console's errors (not warnings) from a document of the page's origin, or about its
# content policy.
CONSOLE_ERRORS = """
return Services.console.getMessageArray()
  .filter(m => m instanceof Ci.nsIScriptError && !(m.flags & Ci.nsIScriptError.warningFlag))
  .filter(m => m.sourceName.startsWith(arguments[0]) || /CSP|Security/.test(m.category))
  .map(m => m.category + ": " + m.errorMessage + " (" + m.sourceName + ")");
"""


class FirefoxPage:
    def __init__(self, folder):
        environment = dict(os.environ, TMPDIR=folder)
        environment.pop("DISPLAY", None)
        self.bridge = subprocess.Popen([PERL, BRIDGE, FIREFOX, "1000", "700"], text=True,
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       env=environment, start_new_session=True)
        assert self.ask({"do": "ready"}, answer_only=True) == "ready"
        self.origin = ""
        self.seen = 0
        self.ask({"do": "chrome", "body": WATCH_REQUESTS})

    def ask(self, request, answer_only=False):
        if not answer_only:
            self.bridge.stdin.write(json.dumps(request) + "\n")
            self.bridge.stdin.flush()
        line = self.bridge.stdout.readline()
        assert line, "Firefox's driver ended"
        answer = json.loads(line)
        assert "error" not in answer, answer["error"]
        return answer["value"]

    def get(self, url):
        self.origin = "/".join(url.split("/", 3)[:3])
        self.ask({"do": "go", "url": url})

    def script(self, body):
        return self.ask({"do": "script", "body": body})

    def console_errors(self):
        body = CONSOLE_ERRORS.replace("arguments[0]", json.dumps(self.origin))
        errors = self.ask({"do": "chrome", "body": body})
        # Each read gives what came since, as Chromium's log does.
        fresh, self.seen = errors[self.seen:], len(errors)
        return fresh

    def requests(self):
        return [url for url, origin in self.ask({"do": "chrome", "body": REQUESTS})
                if origin == self.origin or url.startswith(self.origin + "/")]

    def picture(self, path):
        pass

    def quit(self):
        # The bridge, Firefox and its content processes, in their own process group, ended at
        # once: a quit through Marionette looks for Firefox's end once a second. The profile
        # lies under the checks' folder, which is removed after.
        os.killpg(self.bridge.pid, signal.SIGKILL)
        self.bridge.wait(30)


webview_checks.main("Firefox ESR", FirefoxPage, sys.argv[1], sys.argv[2], None)
