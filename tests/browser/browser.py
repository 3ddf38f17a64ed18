"""Headless Chromium driven through the DevTools protocol on a pipe
(--remote-debugging-pipe: commands go in on the browser's fd 3, answers
and events come out on its fd 4, each a JSON text ended by a NUL byte).

One Browser is one fresh profile and one page; open() loads a file and
waits for its load event, wait_for_load() waits for the next one (of a
page that a click opened), evaluate() runs an expression in the page,
click() presses and releases the mouse at a point of the viewport, and
screenshot() returns the viewport's pixels.
"""

import base64
import json
import os
import shutil
import struct
import subprocess
import tempfile
import zlib

CHROMIUM = os.environ.get("CHROMIUM", "/usr/bin/chromium")

# The switches of every run: nothing fetched, nothing kept, no GPU.
QUIET = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--hide-scrollbars", "--mute-audio"]


def switches(profile):
    """The command line's switches for a browser on the profile folder
    `profile`; the sandbox is off only for root, where it cannot run."""
    extra = ["--no-sandbox"] if os.geteuid() == 0 else []
    return QUIET + extra + ["--user-data-dir=" + profile]


def dump_dom(url):
    """The DOM of `url` once its scripts have run, as --dump-dom prints it."""
    profile = tempfile.mkdtemp(prefix="varnek-chromium-")
    try:
        result = subprocess.run([CHROMIUM] + switches(profile) + ["--dump-dom", url],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                timeout=120, check=True)
        return result.stdout.decode("utf-8")
    finally:
        shutil.rmtree(profile, ignore_errors=True)


class Browser:
    def __init__(self, width=1280, height=1400):
        self.profile = tempfile.mkdtemp(prefix="varnek-chromium-")
        commands_r, self._commands = os.pipe()
        self._answers, answers_w = os.pipe()

        def plumb():
            # Copies first, above every fd in use, so that placing one on
            # 3 or 4 cannot close the other.
            read, write = os.dup(commands_r), os.dup(answers_w)
            os.dup2(read, 3)
            os.dup2(write, 4)
            os.set_inheritable(3, True)
            os.set_inheritable(4, True)

        self.process = subprocess.Popen(
            [CHROMIUM] + switches(self.profile) + ["--remote-debugging-pipe", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=plumb, close_fds=False)
        os.close(commands_r)
        os.close(answers_w)
        self._next = 0
        self._pending = b""
        self._events = []
        targets = self._send("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self._send("Target.attachToTarget",
                                  {"targetId": page["targetId"], "flatten": True})["sessionId"]
        self.command("Page.enable")
        self.command("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def _message(self):
        while b"\0" not in self._pending:
            chunk = os.read(self._answers, 1 << 16)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self._pending += chunk
        text, self._pending = self._pending.split(b"\0", 1)
        return json.loads(text)

    def _send(self, method, params=None, session=None):
        self._next += 1
        message = {"id": self._next, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._commands, json.dumps(message).encode() + b"\0")
        while True:
            answer = self._message()
            if answer.get("id") == self._next:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer["result"]
            self._events.append(answer)

    def command(self, method, params=None):
        return self._send(method, params, self.session)

    def _wait_for(self, method):
        while True:
            for k, event in enumerate(self._events):
                if event.get("method") == method:
                    del self._events[k]
                    return event
            self._events.append(self._message())

    def open(self, url):
        self._events.clear()
        self.command("Page.navigate", {"url": url})
        self._wait_for("Page.loadEventFired")

    def wait_for_load(self):
        self._wait_for("Page.loadEventFired")

    def evaluate(self, expression):
        result = self.command("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.command("Input.dispatchMouseEvent",
                         {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def screenshot(self):
        data = self.command("Page.captureScreenshot", {"format": "png"})["data"]
        return decode_png(base64.b64decode(data))

    def close(self):
        try:
            self._send("Browser.close")
        except (RuntimeError, OSError):
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._commands)
        os.close(self._answers)
        shutil.rmtree(self.profile, ignore_errors=True)


class Image:
    def __init__(self, width, height, channels, pixels):
        self.width, self.height, self.channels, self.pixels = width, height, channels, pixels

    def at(self, x, y):
        k = (int(y) * self.width + int(x)) * self.channels
        return tuple(self.pixels[k:k + 3])


def decode_png(data):
    """The pixels of an 8-bit RGB or RGBA PNG without interlace."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    pixels = bytearray(stride * height)
    for row in range(height):
        kind = raw[row * (stride + 1)]
        line = raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)]
        out = row * stride
        for k in range(stride):
            a = pixels[out + k - channels] if k >= channels else 0
            b = pixels[out + k - stride] if row else 0
            c = pixels[out + k - stride - channels] if row and k >= channels else 0
            if kind == 0:
                p = 0
            elif kind == 1:
                p = a
            elif kind == 2:
                p = b
            elif kind == 3:
                p = (a + b) // 2
            else:
                q = a + b - c
                pa, pb, pc = abs(q - a), abs(q - b), abs(q - c)
                p = a if pa <= pb and pa <= pc else b if pb <= pc else c
            pixels[out + k] = (line[k] + p) & 0xFF
    return Image(width, height, channels, bytes(pixels))
