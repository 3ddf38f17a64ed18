"""A pseudo-terminal with a screen, to run a program as a user would see it.

The program runs in a session of its own whose controlling terminal is the
pseudo-terminal, in its own foreground process group under a small job
control "shell" (so Ctrl+Z really stops it, as under bash).  Everything it
writes to the terminal is fed into a pyte screen.  The screen answers cursor
position requests; a test may act at each request (type keys, resize the
window, send a signal) before the answer is sent, or not answer at all.
Because the program waits for the answer, these actions land at a known
point of the run without any timing.

The shell reports the terminal's mode before the program started, while it
was stopped, and after it ended, and how it ended.

The program's environment is the test's, with TERM set to `term` (or unset).
Its standard output may go to a pipe that the test reads as it comes
("drain") or never reads until the program has ended ("hold"), so that a
long report fills the pipe and the program waits on it.
"""

import fcntl
import json
import os
import resource
import select
import signal
import struct
import sys
import termios
import time

import pyte

# A bound that only a hang reaches; nothing is timed against it.
HANG_SECONDS = 30


def set_window_size(fd, rows, cols):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


class _Screen(pyte.Screen):
    """A screen that records cursor position requests instead of answering."""

    def __init__(self, cols, rows):
        super().__init__(cols, rows)
        self.requests = []

    def report_device_status(self, mode, *args, **kwargs):
        if mode == 6:
            self.requests.append((self.cursor.y, self.cursor.x))


class Result:
    def __init__(self, screen, status, modes, cpr_count, stdout_bytes, output_bytes):
        self.screen = screen
        self.status = status          # exit code, or -signal number
        self.mode_before = modes.get("before")
        self.mode_after = modes.get("after")
        self.mode_stopped = modes.get("stopped")
        self.cpr_count = cpr_count
        self.stdout_bytes = stdout_bytes
        self.output_bytes = output_bytes  # everything written to the terminal

    @property
    def lines(self):
        return [line.rstrip() for line in self.screen.display]

    def row(self, index):
        """Row `index` of the screen, with its trailing spaces."""
        return self.screen.display[index]

    def find(self, text):
        """Indices of the rows that contain `text`."""
        return [i for i, line in enumerate(self.screen.display) if text in line]


def _child(argv, env, slave, stdout_path, stdout_fd, report_w, control_r, ignored):
    """The job control shell: runs in the new session."""
    os.setsid()
    fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
    for fd in (0, 1, 2):
        os.dup2(slave, fd)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGQUIT, signal.SIG_IGN)
    signal.signal(signal.SIGTSTP, signal.SIG_IGN)

    def report(**fields):
        os.write(report_w, (json.dumps(fields) + "\n").encode())

    before = termios.tcgetattr(0)
    pid = os.fork()
    if pid == 0:
        # The program takes the foreground itself, as a shell's child does:
        # it must never start its run in the background, whichever of the
        # two processes gets to run first.
        os.setpgid(0, 0)
        os.tcsetpgrp(0, os.getpid())
        # A program that dies of a fault leaves no core file behind.
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        # An ignored signal stays ignored across exec: Python ignores SIGPIPE,
        # the shell above SIGTTOU and the keys' signals, and nohup or a CI
        # runner may have ignored SIGHUP for the test run itself.  The
        # program starts with every signal at its default, as in a fresh
        # login, but for those that the test ignores on purpose.
        for sig in range(1, signal.NSIG):
            if sig in (signal.SIGKILL, signal.SIGSTOP):
                continue
            try:
                signal.signal(sig, signal.SIG_IGN if sig in ignored else signal.SIG_DFL)
            except (OSError, ValueError):
                pass  # the C library's own signals, which cannot be set
        if stdout_path is not None:
            fd = os.open(stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
            os.dup2(fd, 1)
            os.close(fd)
        if stdout_fd is not None:
            os.dup2(stdout_fd, 1)
            os.close(stdout_fd)
        for fd in (slave, report_w, control_r):
            os.close(fd)
        try:
            os.execve(argv[0], argv, env)
        finally:
            os._exit(127)
    # Only the program holds the pipe: its end is seen when the program ends.
    if stdout_fd is not None:
        os.close(stdout_fd)
    # The same from this side; once the child has run exec, setpgid fails
    # with EACCES, and that is fine.
    try:
        os.setpgid(pid, pid)
        os.tcsetpgrp(0, pid)
    except OSError:
        pass
    report(event="started", pid=pid, mode=_mode(before))
    while True:
        _, wait_status = os.waitpid(pid, os.WUNTRACED)
        if os.WIFSTOPPED(wait_status):
            os.tcsetpgrp(0, os.getpgrp())
            report(event="stopped", mode=_mode(termios.tcgetattr(0)))
            os.read(control_r, 1)  # the test says: fg
            os.tcsetpgrp(0, pid)
            os.killpg(pid, signal.SIGCONT)
            continue
        os.tcsetpgrp(0, os.getpgrp())
        status = (os.WEXITSTATUS(wait_status) if os.WIFEXITED(wait_status)
                  else -os.WTERMSIG(wait_status))
        report(event="ended", status=status, mode=_mode(termios.tcgetattr(0)))
        os._exit(0)


def _mode(attributes):
    """A terminal mode as `stty -g` would tell it apart: flags and controls."""
    iflag, oflag, cflag, lflag, ispeed, ospeed, cc = attributes
    return [iflag, oflag, cflag, lflag, ispeed, ospeed,
            [c if isinstance(c, int) else ord(c) for c in cc]]


def run(argv, cols=80, rows=24, typed_before=b"", stdout_path=None,
        on_request=None, on_stop=None, answer=True, prefill="#", term="xterm",
        stdout_pipe=None, on_output=None, env=None, ignored=()):
    """Runs `argv` on a fresh terminal of `cols` x `rows` and returns a Result.

    on_request(run, n, row, column) is called at the n-th cursor position
    request (n from 1) before it is answered and may call run.type(),
    run.resize() or run.signal(); it returns False to leave that request
    unanswered.  With `prefill`, the rest of the cursor's row is filled with
    that character before each answer, so that what the program blanks shows.
    on_stop(run) is called while the program is stopped; it is then brought
    back to the foreground.  on_output(run) is called whenever the screen
    has changed, and may call run.type().  `stdout_pipe` is None, "drain"
    or "hold"; the bytes of the pipe are the result's stdout_bytes.  `env`
    adds to the environment.  The program starts with the signals of
    `ignored` ignored (as under nohup) and every other at its default.
    """
    environment = dict(os.environ)
    environment.pop("TERM", None)
    if term is not None:
        environment["TERM"] = term
    environment.update(env or {})
    pipe_r = pipe_w = None
    if stdout_pipe is not None:
        pipe_r, pipe_w = os.pipe()
    master, slave = os.openpty()
    set_window_size(slave, rows, cols)
    if typed_before:
        os.write(master, typed_before)
    report_r, report_w = os.pipe()
    control_r, control_w = os.pipe()
    shell = os.fork()
    if shell == 0:
        try:
            os.close(master)
            os.close(report_r)
            os.close(control_w)
            if pipe_r is not None:
                os.close(pipe_r)
            _child(argv, environment, slave, stdout_path, pipe_w, report_w, control_r,
                   ignored)
        finally:
            os._exit(126)
    os.close(slave)
    os.close(report_w)
    os.close(control_r)
    if pipe_w is not None:
        os.close(pipe_w)
    session = _Session(master, cols, rows, shell)
    try:
        return session.drive(report_r, control_w, on_request, on_stop, answer,
                             prefill, stdout_path, on_output, pipe_r,
                             stdout_pipe == "drain")
    finally:
        os.close(master)
        os.close(report_r)
        os.close(control_w)
        if pipe_r is not None:
            os.close(pipe_r)
        os.waitpid(shell, 0)


class _Session:
    def __init__(self, master, cols, rows, shell):
        self.master = master
        self.screen = _Screen(cols, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.shell = shell
        self.pid = None
        self.output = bytearray()

    # What a test may do at a request.
    def type(self, data):
        os.write(self.master, data)

    def resize(self, rows, cols):
        set_window_size(self.master, rows, cols)
        self.screen.resize(rows, cols)

    def signal(self, sig):
        os.kill(self.pid, sig)

    def _answer(self, row, column):
        self.type(b"\x1b[%d;%dR" % (row + 1, column + 1))

    def _prefill(self, char, row, column):
        line = self.screen.buffer[row]
        for x in range(column, self.screen.columns):
            line[x] = self.screen.default_char._replace(data=char)

    def drive(self, report_r, control_w, on_request, on_stop, answer, prefill,
              stdout_path, on_output, pipe_r, drain):
        deadline = time.monotonic() + HANG_SECONDS
        modes = {}
        status = None
        handled = 0
        reports = b""
        master_open = True
        piped = bytearray()
        pipe_open = pipe_r is not None
        # The run is over when the shell has reported the end and the terminal
        # has been read to its end (the shell's exit closes it).
        while status is None or master_open:
            if time.monotonic() > deadline:
                os.kill(self.shell, signal.SIGKILL)
                if self.pid:
                    os.kill(self.pid, signal.SIGKILL)
                raise AssertionError("the program hung; screen:\n" +
                                     "\n".join(self.screen.display))
            fds = [report_r] + ([self.master] if master_open else [])
            if pipe_open and drain:
                fds.append(pipe_r)
            ready, _, _ = select.select(fds, [], [], 1.0)
            if pipe_open and pipe_r in ready:
                data = os.read(pipe_r, 65536)
                piped += data
                pipe_open = bool(data)
            if self.master in ready:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    data = b""
                if data:
                    self.output += data
                    self.stream.feed(data)
                    if on_output is not None:
                        on_output(self)
                else:
                    master_open = False
            if report_r in ready:
                chunk = os.read(report_r, 65536)
                reports += chunk
                while b"\n" in reports:
                    line, reports = reports.split(b"\n", 1)
                    event = json.loads(line)
                    if event["event"] == "started":
                        self.pid = event["pid"]
                        modes["before"] = event["mode"]
                    elif event["event"] == "stopped":
                        modes["stopped"] = event["mode"]
                        if on_stop:
                            on_stop(self)
                        os.write(control_w, b"c")
                    else:
                        modes["after"] = event["mode"]
                        status = event["status"]
                if not chunk and status is None:
                    raise AssertionError("the job control shell died")
            while handled < len(self.screen.requests):
                row, column = self.screen.requests[handled]
                handled += 1
                reply = answer
                if on_request is not None:
                    reply = on_request(self, handled, row, column) is not False and answer
                if reply:
                    # The first request comes from the program's start, before
                    # any level; only the status rows are prefilled.
                    if prefill and handled > 1:
                        self._prefill(prefill, row, column)
                    self._answer(row, column)
        stdout_bytes = None
        if stdout_path is not None:
            with open(stdout_path, "rb") as f:
                stdout_bytes = f.read()
        if pipe_r is not None:
            # The program has ended: what it left in the pipe is all there is.
            while pipe_open:
                data = os.read(pipe_r, 65536)
                piped += data
                pipe_open = bool(data)
            stdout_bytes = bytes(piped)
        return Result(self.screen, status, modes, handled, stdout_bytes,
                      bytes(self.output))


def mode_flags(mode):
    """The local flags of a reported mode, as termios numbers."""
    return mode[3]


if __name__ == "__main__":
    result = run(sys.argv[1:])
    print("\n".join(result.lines))
    print("status", result.status)
