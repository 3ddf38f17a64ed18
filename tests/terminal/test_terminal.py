"""varnek on a terminal: progress, status texts, keys and the terminal's mode
on every way out.

Run with VARNEK_BIN set to the varnek binary; console_probe is looked for
next to it (tests/terminal/console_probe in the build directory) unless
CONSOLE_PROBE names it.

Cursor position request n is the n-th of the run: the first comes from the
start of the run, then one per level, so level k of a run asks request k + 1.
"""

import os
import re
import shutil
import signal
import subprocess
import time

import pytest

import terminal
import wadgen

LEVELS = 6
DIFFERENCES_PER_LEVEL = 4  # a tree of depth 3 against its shifted twin


def _binary(variable, fallback):
    path = os.environ.get(variable) or fallback
    if not path or not os.access(path, os.X_OK):
        pytest.fail("%s does not name an executable: %r" % (variable, path))
    return os.path.abspath(path)


@pytest.fixture(scope="session")
def varnek():
    return _binary("VARNEK_BIN", None)


@pytest.fixture(scope="session")
def probe(varnek):
    fallback = os.path.join(os.path.dirname(varnek), "tests", "terminal", "console_probe")
    return _binary("CONSOLE_PROBE", fallback)


@pytest.fixture(scope="session")
def wads(tmp_path_factory):
    """plain: LEVELS matching levels; shifted: the same with other leaves;
    broken: MAP01 with two lines that name missing vertices."""
    root = tmp_path_factory.mktemp("wads")
    names = wadgen.map_names(LEVELS)
    paths = {key: str(root / (key + ".wad")) for key in ("plain", "shifted", "broken")}
    wadgen.write_wad(paths["plain"], [(n, wadgen.level_lumps()) for n in names])
    wadgen.write_wad(paths["shifted"],
                     [(n, wadgen.level_lumps(shifted_leaves=True)) for n in names])
    wadgen.write_wad(paths["broken"], [("MAP01", wadgen.level_lumps(broken_lines=2))] +
                     [(n, wadgen.level_lumps()) for n in names[1:]])
    return paths


def status_row(name, status, width):
    text = "  %-8s: %s" % (name, status)
    return text + " " * (width - len(text))


def levels_shown(result):
    """The level names of the progress lines, in screen order."""
    return [m.group(1) for line in result.lines
            for m in [re.match(r"  (MAP\d\d)  +:", line)] if m]


def assert_mode_restored(result):
    assert result.mode_after == result.mode_before


# Status texts ---------------------------------------------------------------

def test_status_fills_its_row_and_blanks_the_rest(varnek, wads):
    result = terminal.run([varnek, wads["plain"], wads["plain"], "MAP01+MAP02"])
    assert result.status == 0
    rows = result.find("MAP0")
    assert [result.row(i) for i in rows] == [
        status_row("MAP01", "NODES Match", 80), status_row("MAP02", "NODES Match", 80)]
    # Nothing of the position report is shown: the rows around are as written.
    assert result.lines[rows[0] - 2:rows[1] + 2] == [
        "Comparing: plain.wad and plain.wad", "",
        "  MAP01   : NODES Match", "  MAP02   : NODES Match", ""]
    assert_mode_restored(result)


def test_findings_after_the_name_are_overwritten_and_the_cursor_stays(varnek, wads):
    result = terminal.run([varnek, wads["broken"], wads["plain"], "MAP01+MAP02"])
    assert result.status == 255  # -1 for MAP01, 0 for MAP02
    first = result.find("MAP01")[0]
    # The first finding stood after the name and gave way to the status; the
    # findings below stay, and the next level comes after them.
    assert result.lines[first:first + 6] == [
        "  MAP01   : This level is not valid...",
        "LINEDEFS[0].end vertex is invalid (99/2)",
        "LINEDEFS[1].start vertex is invalid (99/2)",
        "LINEDEFS[1].end vertex is invalid (99/2)",
        "",
        "  MAP02   : NODES Match"]
    assert result.row(first) == status_row("MAP01", "This level is not valid... ", 80)
    assert_mode_restored(result)


def test_differences_leave_the_report_after_the_name(varnek, wads):
    result = terminal.run([varnek, wads["plain"], wads["shifted"], "MAP01"], rows=40)
    assert result.status == DIFFERENCES_PER_LEVEL
    assert "NODES Match" not in "\n".join(result.lines)
    first = result.find("MAP01")[0]
    # No status: what stood after the name stays (the report starts on the
    # next row, with its line break).
    assert result.row(first) == "  MAP01   : " + "#" * 68
    assert len([l for l in result.lines if re.fullmatch(r"[RL]+:", l)]) == DIFFERENCES_PER_LEVEL


def test_window_grown_between_levels_is_blanked_to_its_new_width(varnek, wads):
    def grow(run, n, row, column):
        if n == 3:  # while the second level asks: from the third level on
            run.resize(24, 100)

    result = terminal.run([varnek, wads["plain"], wads["plain"], "MAP01+MAP02+MAP03+MAP04"],
                          on_request=grow)
    assert result.status == 0
    rows = result.find("MAP0")
    assert result.row(rows[0]).startswith(status_row("MAP01", "NODES Match", 80))
    assert [result.row(i) for i in rows[2:]] == [
        status_row("MAP03", "NODES Match", 100), status_row("MAP04", "NODES Match", 100)]


# Standard output elsewhere, no terminal at all ------------------------------

GROUPS = ["MAP01+MAP02", "MAP01"]


def _report_args(wads):
    return [wads["plain"], wads["shifted"], GROUPS[0], wads["plain"], wads["plain"], GROUPS[1]]


def _check_report(report):
    """The report alone: headers with their two node lines, nothing else."""
    assert report.startswith(b"\n")
    lines = report[1:].split(b"\n")
    node = rb" {0,4}\d+ - \( *-?\d+, *-?\d+\) \( *-?\d+, *-?\d+\) L: [SN] +\d+ R: [SN] +\d+"
    for i in range(0, len(lines), 3):
        assert re.fullmatch(rb"[RL]*:", lines[i]), lines[i]
        assert re.fullmatch(node, lines[i + 1]) and re.fullmatch(node, lines[i + 2])
    assert len(lines) == 3 * 2 * DIFFERENCES_PER_LEVEL


def test_redirected_output_holds_only_the_report(varnek, wads, tmp_path):
    out = str(tmp_path / "report.txt")
    result = terminal.run([varnek] + _report_args(wads), stdout_path=out)
    assert result.status == 2 * DIFFERENCES_PER_LEVEL
    _check_report(result.stdout_bytes)
    # Progress stays on the terminal; no status is written anywhere, and the
    # screen is not even asked for its cursor after the start.
    assert levels_shown(result) == ["MAP01", "MAP02", "MAP01"]
    assert "NODES Match" not in "\n".join(result.lines)
    assert result.cpr_count == 0
    assert_mode_restored(result)


def test_without_a_terminal_the_run_is_the_same(varnek, wads, tmp_path):
    out = str(tmp_path / "report.txt")
    with_terminal = terminal.run([varnek] + _report_args(wads), stdout_path=out)
    alone = subprocess.run([varnek] + _report_args(wads), stdin=subprocess.DEVNULL,
                           capture_output=True, start_new_session=True,
                           timeout=terminal.HANG_SECONDS)
    assert alone.returncode == with_terminal.status
    assert alone.stdout == with_terminal.stdout_bytes
    assert alone.stderr == b"Compare Version 1.0\n\n"


def test_without_a_terminal_findings_and_status_are_unchanged(varnek, wads):
    alone = subprocess.run([varnek, wads["broken"], wads["plain"], "MAP01+MAP02"],
                           stdin=subprocess.DEVNULL, capture_output=True,
                           start_new_session=True, timeout=terminal.HANG_SECONDS)
    assert alone.returncode == 255
    assert alone.stdout == b""
    assert alone.stderr == (b"Compare Version 1.0\n\n"
                            b"LINEDEFS[0].start vertex is invalid (99/2)\n"
                            b"LINEDEFS[0].end vertex is invalid (99/2)\n"
                            b"LINEDEFS[1].start vertex is invalid (99/2)\n"
                            b"LINEDEFS[1].end vertex is invalid (99/2)\n")


# Keys -------------------------------------------------------------------------

def _two_groups(varnek, wads):
    return [varnek, wads["plain"], wads["plain"], wads["plain"], wads["plain"]]


ALL = ["MAP%02d" % (i + 1) for i in range(LEVELS)]


# One key is read after each level: a second Escape ends the next group.
@pytest.mark.parametrize("keys, shown", [
    (b"\x1b", ALL[:2] + ALL),                            # Escape
    (b"\x1b\x1b", ALL[:2] + ALL[:1]),                     # Escape twice
    (b"x", ALL + ALL),                                   # another key
    (b"\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA", ALL + ALL),       # cursor keys, CSI and SS3
    (b"\x1b[1;5A\x1b[15~\x1b[6~\x1bOP", ALL + ALL),       # Ctrl+Up, F5, Page Down, F1
    (b"\x1bx", ALL + ALL),                                # Alt+x
    (b"\x1b[Ax\x1b", ALL[:4] + ALL),                      # Escape after two other keys
], ids=["escape", "escape-twice", "letter", "cursor-keys", "other-sequences", "alt-key",
        "escape-third"])
def test_keys_typed_during_a_level(varnek, wads, keys, shown):
    def press(run, n, row, column):
        if n == 3:  # while the second level asks for its position
            run.type(keys)

    result = terminal.run(_two_groups(varnek, wads), rows=40, on_request=press)
    assert result.status == 0
    assert levels_shown(result) == shown
    # Every level that ran shows its status: the keys did not disturb the report.
    assert len(result.find("NODES Match")) == len(shown)
    assert_mode_restored(result)


@pytest.mark.parametrize("keys", [b"\x1b", b"\x1b\x1b\x1b", b"\x1b[A"])
def test_keys_typed_before_the_run_are_dropped(varnek, wads, keys):
    result = terminal.run(_two_groups(varnek, wads), rows=40, typed_before=keys)
    assert result.status == 0
    assert levels_shown(result) == ALL + ALL


def test_a_late_answer_keeps_the_status_text(varnek, wads):
    # As over a slow link: one answer comes well after the first request's
    # wait, but within the wait for a terminal known to answer.
    def slow(run, n, row, column):
        if n == 3:
            time.sleep(0.8)

    result = terminal.run(_two_groups(varnek, wads), rows=40, on_request=slow)
    assert result.status == 0
    assert levels_shown(result) == ALL + ALL
    assert len(result.find("NODES Match")) == 2 * LEVELS
    assert result.cpr_count == 1 + 2 * LEVELS
    assert_mode_restored(result)


def test_silent_terminal_is_asked_once_and_the_run_goes_on(varnek, wads):
    result = terminal.run(_two_groups(varnek, wads), rows=40, answer=False)
    assert result.status == 0
    assert result.cpr_count == 1
    assert levels_shown(result) == ALL + ALL
    assert "NODES Match" not in "\n".join(result.lines)
    assert_mode_restored(result)


# Codes of readKey, through the probe: each key as the terminal sends it and
# the codes it gives.
KEY_CODES = [
    (b"\x1b[A", [0x415B1B]), (b"\x1b[B", [0x425B1B]),
    (b"\x1b[C", [0x435B1B]), (b"\x1b[D", [0x445B1B]),
    (b"\x1bOA", [0x415B1B]), (b"\x1b[1;5D", [0x445B1B]),
    (b"\x1b[H", [0x475B1B]), (b"\x1b[3~", [0x535B1B]), (b"\x1b[6~", [0x515B1B]),
    (b"\x1b[24~", [0x865B1B]),
    (b"\x1bOP", [0, 0x3B]), (b"\x1b[15~", [0, 0x3F]),
    (b"\x1b[5u", [0x755B1B]),          # a sequence of no known key
    (b"\x1bx", [0, ord("x")]),         # Alt+x
    (b"\r", [13]), (b"q", [ord("q")]), (b"\x01", [1]),
    (b"\x1b\x1b[A", [27, 0x415B1B]),
    (b"\x1b", [27]),                   # last: a lone Escape is told by the pause after it
]


def test_key_codes(probe):
    typed = b"".join(keys for keys, _ in KEY_CODES)
    expected = [code for _, codes in KEY_CODES for code in codes]

    def press(run, n, row, column):
        if n == 1:
            run.type(typed)  # the answer to the request follows the keys

    result = terminal.run([probe, "keys", str(len(expected))], rows=60, on_request=press)
    assert result.status == 0
    shown = [int(m.group(1), 16) if m.group(1) != "0" else 0 for line in result.lines
             for m in [re.fullmatch(r"key (0x[0-9a-f]+|0)", line)] if m]
    assert shown == expected
    assert result.lines[len(expected)] == "done"
    assert_mode_restored(result)


# Ways out -------------------------------------------------------------------

@pytest.mark.parametrize("key", [b"\x03", b"\x1c"], ids=["ctrl-c", "ctrl-backslash"])
def test_interrupt_key_ends_the_run_with_minus_one(varnek, wads, key):
    def interrupt(run, n, row, column):
        if n == 3:
            run.type(key)
            return False  # the program ends while it waits

    result = terminal.run(_two_groups(varnek, wads), on_request=interrupt)
    assert result.status == 255
    assert levels_shown(result) == ALL[:2]
    # "\r\n" ended the interrupted line.
    assert (result.screen.cursor.y, result.screen.cursor.x) == (result.find("MAP02")[0] + 1, 0)
    assert_mode_restored(result)


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGHUP])
def test_deadly_signal_restores_and_kills(varnek, wads, sig):
    def kill(run, n, row, column):
        if n == 3:
            run.signal(sig)
            return False

    result = terminal.run(_two_groups(varnek, wads), on_request=kill)
    assert result.status == -sig
    assert_mode_restored(result)


def test_hangup_ignored_at_start_stays_ignored(varnek, wads):
    # Under nohup the hangup of the terminal must not end the run.
    def hang_up(run, n, row, column):
        if n == 3:
            run.signal(signal.SIGHUP)

    result = terminal.run(_two_groups(varnek, wads), rows=40, on_request=hang_up,
                          ignored=[signal.SIGHUP])
    assert result.status == 0
    assert levels_shown(result) == ALL + ALL
    assert_mode_restored(result)


def test_fault_restores_and_dies_of_it(probe):
    def press(run, n, row, column):
        run.type(b"k")

    result = terminal.run([probe, "fault"], on_request=press)
    # Without the console module the process dies the same way: of SIGSEGV,
    # or through a sanitizer's report when one is built in.
    alone = subprocess.run([probe, "bare-fault"], stdin=subprocess.DEVNULL,
                           capture_output=True, start_new_session=True,
                           timeout=terminal.HANG_SECONDS)
    assert alone.returncode in (-signal.SIGSEGV, 1)
    assert result.status == alone.returncode
    assert_mode_restored(result)


def test_stop_gives_the_terminal_back_and_continue_takes_it_again(varnek, wads):
    def stop(run, n, row, column):
        if n == 3:
            run.type(b"\x1a")  # Ctrl+Z while the second level asks
            return False
        if n == 4:
            run.type(b"\x1b")  # asked again after fg: Escape must be read as a key

    result = terminal.run(_two_groups(varnek, wads), rows=40, on_request=stop)
    assert result.mode_stopped == result.mode_before
    assert result.status == 0
    assert levels_shown(result) == ALL[:2] + ALL
    assert len(result.find("NODES Match")) == 2 + LEVELS
    assert "^[" not in "\n".join(result.lines)  # no echo after continue
    assert_mode_restored(result)


# Standard output to a pipe -----------------------------------------------------
#
# The terminal then belongs to the program at the pipe's other end: varnek
# sets no mode, reads no key and asks for no cursor position, while its
# progress lines still show.

BIG_DEPTH = 12  # 2,048 differences, about 280 kB of report: far more than a pipe holds


@pytest.fixture(scope="session")
def big_wads(tmp_path_factory):
    root = tmp_path_factory.mktemp("big")
    paths = {key: str(root / (key + ".wad")) for key in ("big", "bigshifted")}
    wadgen.write_wad(paths["big"], [("MAP01", wadgen.level_lumps(depth=BIG_DEPTH))])
    wadgen.write_wad(paths["bigshifted"],
                     [("MAP01", wadgen.level_lumps(depth=BIG_DEPTH, shifted_leaves=True))])
    return paths


def test_piped_to_cat_the_progress_shows_and_no_key_is_taken(varnek, wads, tmp_path):
    # The keys typed before the run stay in the terminal for whoever reads it
    # next: here the shell, once the pipeline has ended.
    left = tmp_path / "left"
    script = ('"$@" | cat; if read -t 0; then IFS= read -r line; printf %s "$line" > "$LEFT"; fi')
    result = terminal.run(["/bin/bash", "-c", script, "bash"] + _two_groups(varnek, wads),
                          rows=40, typed_before=b"\x1bxy\r", env={"LEFT": str(left)})
    assert result.status == 0
    assert result.find("Comparing: plain.wad and plain.wad") != []
    assert levels_shown(result) == ALL + ALL
    # No status texts: standard output is not the terminal.
    assert "NODES Match" not in "\n".join(result.lines)
    assert result.cpr_count == 0
    assert left.read_bytes() == b"\x1bxy"
    assert_mode_restored(result)


def test_piped_report_is_whole(varnek, wads):
    result = terminal.run([varnek] + _report_args(wads), stdout_pipe="drain")
    assert result.status == 2 * DIFFERENCES_PER_LEVEL
    _check_report(result.stdout_bytes)
    assert levels_shown(result) == ["MAP01", "MAP02", "MAP01"]
    assert result.cpr_count == 0
    assert_mode_restored(result)


@pytest.mark.parametrize("key", [b"\x03", b"\x1c"], ids=["ctrl-c", "ctrl-backslash"])
def test_piped_interrupt_key_still_stops_the_run(varnek, big_wads, key):
    # Nothing reads the pipe: varnek is still writing MAP01's report when
    # the key comes, through the terminal's own signals.
    typed = []

    def interrupt(run):
        if not typed and levels_shown_in(run.screen) == ["MAP01"]:
            typed.append(key)
            run.type(key)

    result = terminal.run([varnek, big_wads["big"], big_wads["bigshifted"]],
                          stdout_pipe="hold", on_output=interrupt)
    assert typed == [key]
    assert result.status == 255
    assert result.cpr_count == 0
    assert_mode_restored(result)


def levels_shown_in(screen):
    return [m.group(1) for line in screen.display
            for m in [re.match(r"  (MAP\d\d)  +:", line)] if m]


LESS_ENV = {"LESS": "", "LESSHISTFILE": "-", "LESSKEYIN": "/dev/null", "LESSOPEN": "",
            "LESSCLOSE": ""}


@pytest.mark.parametrize("when", ["after-the-run", "while-it-runs"])
def test_piped_to_less_the_terminal_is_left_as_it_was(varnek, wads, big_wads, tmp_path, when):
    # The shell of a pipeline: stty -g before and after, and varnek's own
    # exit status, which the pipeline's hides.  A line on the terminal marks
    # the end of varnek's run.
    script = ('stty -g > "$DIR/before"; '
              '{ "$@"; echo $? > "$DIR/status"; echo "varnek ended" > /dev/tty; } | less; '
              'stty -g > "$DIR/after"')
    if when == "after-the-run":
        args = [wads["plain"], wads["shifted"]]  # 72 lines of report: more than a screen
    else:
        args = [big_wads["big"], big_wads["bigshifted"]]
    status_file = tmp_path / "status"
    numbered = re.compile(r" +\d+ ([RL]+:| +\d+ - \()")
    step = []

    def drive(run):
        screen = "\n".join(run.screen.display)
        if not step:
            ready = status_file.exists() if when == "after-the-run" else re.search(
                r"\d+ - \(", screen)
            if ready:
                step.append("-N")
                # Line numbers on, and Return for less's message about it:
                # less must get all three keys.
                run.type(b"-N\r")
        elif step == ["-N"] and any(numbered.match(line) for line in run.screen.display):
            step.append("q")
            run.type(b"q")

    result = terminal.run(["/bin/sh", "-c", script, "sh", varnek] + args, rows=24,
                          on_output=drive, env=dict(LESS_ENV, DIR=str(tmp_path)))
    assert step == ["-N", "q"]
    assert result.status == 0
    assert (tmp_path / "after").read_text() == (tmp_path / "before").read_text()
    assert_mode_restored(result)
    assert result.cpr_count == 0
    varnek_status = int(status_file.read_text())
    if when == "after-the-run":
        assert varnek_status == 6 * DIFFERENCES_PER_LEVEL
    else:
        assert varnek_status == 128 + signal.SIGPIPE  # still writing when less quit


# TERM unset or dumb ------------------------------------------------------------

@pytest.mark.parametrize("term", [None, "dumb"], ids=["unset", "dumb"])
def test_without_a_capable_terminal_no_escape_sequence_is_written(varnek, wads, term):
    result = terminal.run(_two_groups(varnek, wads), rows=40, term=term)
    assert result.status == 0
    assert levels_shown(result) == ALL + ALL
    assert b"\x1b" not in result.output_bytes
    assert result.cpr_count == 0
    assert "NODES Match" not in "\n".join(result.lines)
    assert_mode_restored(result)


def test_without_a_capable_terminal_keys_are_still_read(probe):
    # No cursor position request to act on: the keys are typed before, and
    # the probe reads them in the run's mode.
    result = terminal.run([probe, "keys", "3"], term="dumb", typed_before=b"\x1b[Axq")
    assert result.status == 0
    # The first code follows the echo of what was typed before the run.
    assert re.findall(r"key (0x[0-9a-f]+)", "\n".join(result.lines)) == [
        "0x415b1b", "0x78", "0x71"]
    assert result.cpr_count == 0
    assert_mode_restored(result)


# varnek-tree's progress bar ---------------------------------------------------

@pytest.fixture(scope="session")
def varnek_tree(varnek):
    return _binary("VARNEK_TREE_BIN", os.path.join(os.path.dirname(varnek), "varnek-tree"))


BAR = re.compile(r"\r\[([#-]{20})\] (\d+)/(\d+) levels  \d+:\d\d elapsed  (?:\d+:\d\d|\?) left")


def test_varnek_tree_progress_bar_shows_on_the_terminal_and_never_in_the_report(
        varnek_tree, tmp_path):
    # A batch that runs for some seconds: 99 levels of 4,095 nodes, 150 times.
    big = str(tmp_path / "big.wad")
    wadgen.write_wad(big, [(n, wadgen.level_lumps(depth=12)) for n in wadgen.map_names(99)])
    pairs = tmp_path / "pairs.txt"
    pairs.write_text(("%s %s\n" % (big, big)) * 150)
    total = 99 * 150
    out = str(tmp_path / "report.txt")
    result = terminal.run([varnek_tree, "diff", "--jobs=1", "--pairs", str(pairs)], stdout_path=out)
    assert result.status == 0
    shown = result.output_bytes.decode()
    bars = BAR.findall(shown)
    assert bars, shown[:200]
    for filled, done, of in bars:
        assert int(of) == total
        assert filled.count("#") == int(done) * 20 // total
    # Written over in place, at most ten times a second: far fewer than the levels.
    assert len(bars) < total // 10
    # Blanked at the end: nothing of it is left on the screen.
    assert "levels" not in "\n".join(result.lines)
    report = open(out, encoding="utf-8").read()
    assert "levels  " not in report and "\r" not in report
    assert report.endswith("%d levels: %d same, 0 different, 0 trouble; 0 differences\n" % (total, total))


FREEDOOM_DIR = os.environ.get("FREEDOOM_DIR", "/usr/share/games/doom")
SUMMARY = re.compile(r"(\d+) levels: \1 same, 0 different, 0 trouble; 0 differences; report in ([^\r\n]*)\r?\n")


def test_report_shows_the_bar_on_the_terminal_then_its_summary_and_no_bar_elsewhere(varnek_tree, tmp_path):
    # Freedoom's three games, each against itself, twice: two hundred
    # levels, which take report on one thread some seconds, well past the
    # one after which the bar shows.
    wads = [os.path.join(FREEDOOM_DIR, name + ".wad") for name in ("freedoom1", "freedoom2", "freedm")]
    if not all(os.path.isfile(wad) for wad in wads):
        if os.environ.get("CI") == "true":
            pytest.fail("no Freedoom in %s (required when CI=true)" % FREEDOOM_DIR)
        pytest.skip("no Freedoom in " + FREEDOOM_DIR)
    pairs = tmp_path / "pairs.txt"
    pairs.write_text("".join("%s %s\n" % (wad, wad) for wad in wads) * 2)
    folder = str(tmp_path / "report")
    argv = [varnek_tree, "report", "--jobs=1", "--pairs", str(pairs), "-o", folder]
    try:
        result = terminal.run(argv, cols=250)
        assert result.status == 0
        shown = result.output_bytes.decode()
        summary = SUMMARY.search(shown)
        assert summary, shown[-300:]
        assert summary.group(2) == folder + "/index.html"
        total = int(summary.group(1))
        assert total > 180
        bars = BAR.findall(shown)
        assert bars, shown[:200]
        for filled, done, of in bars:
            assert int(of) == total
            assert filled.count("#") == int(done) * 20 // total
        # The bar is blanked before the summary is written, and nothing of
        # it stays on the screen.
        assert shown.rindex("\r[") < summary.start()
        assert [line.rstrip() for line in result.lines if line.strip()][0] == summary.group(0).rstrip()
        # Not on a terminal: the summary alone.
        piped = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        assert (piped.returncode, piped.stderr) == (0, b"")
        assert piped.stdout.decode().startswith(summary.group(0).replace("\r\n", "\n"))
        assert b"\r" not in piped.stdout and b"[#" not in piped.stdout and b"[-" not in piped.stdout
    finally:
        # Two hundred pages of pictures: not kept among pytest's last runs.
        shutil.rmtree(folder, ignore_errors=True)
