# SPDX-License-Identifier: GPL-3.0-or-later
"""A headless Chromium driven through its DevTools protocol over a pipe
(--remote-debugging-pipe): no network port and no WebSocket library, the standard library only.
Used by the formats checks and by the HTML benchmark (bench/listing/html_paint.py)."""
import fcntl
import json
import os
import shutil
import subprocess
import tempfile


def browser_path():
    """The Chromium program, or None where it is not installed."""
    return shutil.which("chromium") or shutil.which("chromium-browser")


def _high(fd):
    """A copy of `fd` at 10 or above (closed on exec), the original closed."""
    high = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
    os.close(fd)
    return high


class Chromium:
    """One headless browser with one page; `page()` sends a command to the page."""

    def __init__(self, browser, profile):
        commands_in, commands_out = os.pipe()
        answers_in, answers_out = os.pipe()
        # Above 4, so putting the ends in place as 3 and 4 cannot close one of them.
        commands_in, answers_out = _high(commands_in), _high(answers_out)

        def arrange():
            # The browser reads commands on its descriptor 3 and answers on 4.
            os.dup2(commands_in, 3)
            os.dup2(answers_out, 4)
        # Its messages go to a file: a full pipe would stop the browser. In a session of its own,
        # so what it sends its process group on the way out reaches only its own processes.
        self._log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [browser, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-dev-shm-usage", "--disable-extensions", "--user-data-dir=" + profile,
             "--remote-debugging-pipe", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self._log,
            preexec_fn=arrange, pass_fds=(3, 4), start_new_session=True)
        os.close(commands_in)
        os.close(answers_out)
        self._out, self._in = commands_out, answers_in
        self._buffer = b""
        self._next = 0
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target,
                                 flatten=True)["sessionId"]

    def _receive(self):
        while b"\0" not in self._buffer:
            chunk = os.read(self._in, 1 << 16)
            if not chunk:
                self._log.seek(0)
                raise RuntimeError("Chromium ended: " +
                                   self._log.read().decode("utf-8", "replace")[-400:])
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=None, **params):
        """Sends a command and waits for its answer; events on the way are dropped."""
        self._next += 1
        message = {"id": self._next, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self._out, json.dumps(message).encode() + b"\0")
        while True:
            answer = self._receive()
            if answer.get("id") == self._next:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})

    def page(self, method, **params):
        return self.call(method, session=self.session, **params)

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page (the page itself runs no script)."""
        result = self.page("Runtime.evaluate", expression=expression, returnByValue=True)
        return result.get("result", {}).get("value")

    def close(self):
        try:
            self.call("Browser.close")
        except (RuntimeError, OSError):
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self._log.close()
        os.close(self._out)
        os.close(self._in)
