"""varnek-tree report's pages in a real browser: headless Chromium renders
them, runs their script and takes clicks, as a reader's browser would.

Run with VARNEK_TREE_BIN naming the program and VARNEK_CORPUS_DIR the
corpus folder (freedoom2 built by zdbsp and by glbsp).
"""

import base64
import html.parser
import json
import os
import subprocess
import sys
from xml.etree import ElementTree

import pytest

import browser

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "terminal"))
sys.path.insert(0, os.path.join(HERE, ".."))
import html5_check  # noqa: E402
import wadgen  # noqa: E402

LEVELS = 32  # freedoom2's


def _missing(what):
    if os.environ.get("CI") == "true":
        pytest.fail(what + " (required when CI=true)")
    pytest.skip(what)


@pytest.fixture(scope="session")
def varnek_tree():
    path = os.environ.get("VARNEK_TREE_BIN", "")
    if not os.access(path, os.X_OK):
        pytest.fail("VARNEK_TREE_BIN does not name an executable: %r" % path)
    if not os.access(browser.CHROMIUM, os.X_OK):
        _missing("no Chromium at " + browser.CHROMIUM + "; install the Debian package chromium")
    return path


def _report(varnek_tree, arguments, folder):
    result = subprocess.run([varnek_tree, "report"] + arguments + ["-o", str(folder)],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    return result


@pytest.fixture(scope="session")
def freedoom(varnek_tree, tmp_path_factory):
    """The report of freedoom2 built by zdbsp against its glbsp build."""
    corpus = os.environ.get("VARNEK_CORPUS_DIR", "")
    sets = [os.path.join(corpus, "freedoom2.zdbsp.wad"), os.path.join(corpus, "freedoom2.glbsp.wad")]
    if not all(os.path.isfile(s) for s in sets):
        _missing("no freedoom2 builds in VARNEK_CORPUS_DIR=%r" % corpus)
    folder = tmp_path_factory.mktemp("freedoom2-report")
    result = _report(varnek_tree, sets, folder)
    assert result.returncode == 1, result.stderr  # the builds differ
    first_line = result.stdout.decode().split("\n")[0]
    assert first_line.endswith("; report in %s/index.html" % folder)
    return folder


@pytest.fixture
def page():
    chromium = browser.Browser()
    yield chromium
    chromium.close()


def rect(chromium, selector):
    return chromium.evaluate(
        "(function () { var r = document.querySelector(%r).getBoundingClientRect();"
        " return {left: r.left, top: r.top, right: r.right, bottom: r.bottom}; })()" % selector)


def near(colour, wanted, within=8):
    return all(abs(c - w) <= within for c, w in zip(colour, wanted))


def share_of(image, wanted, box, within=8, step=2):
    """The share of the pixels of `box` (left, top, right, bottom) that are
    `wanted`, sampled every `step` pixels."""
    left, top, right, bottom = (int(v) for v in box)
    hits = total = 0
    for y in range(max(top, 0), min(bottom, image.height), step):
        for x in range(max(left, 0), min(right, image.width), step):
            total += 1
            hits += near(image.at(x, y), wanted, within)
    return hits / max(total, 1)


WHITE = (255, 255, 255)
HEADER = (0xdd, 0xe4, 0xee)
DIFFERENT = (0xfd, 0xe2, 0xc8)
UNMEASURED = (0xc8, 0xc8, 0xc8)
IDENTICAL = (0x3a, 0x9a, 0x48)
PARTED = (0xf2, 0xb8, 0xa0)
DIFFERING_FILL = (0xff, 0xe9, 0xa0)


def test_index_shows_its_summary_chart_and_table_where_the_page_puts_them(freedoom, page):
    page.open((freedoom / "index.html").as_uri())
    table, chart, title = rect(page, "#levels"), rect(page, "svg.chart"), rect(page, "h1")
    # The page's order: the title, the chart below it, the table below that.
    assert title["bottom"] <= chart["top"] < chart["bottom"] <= table["top"]
    image = page.screenshot()
    assert (image.width, image.height) == (1280, 1400)
    # Not blank: a good part of the screen is drawn.
    assert share_of(image, WHITE, (0, 0, image.width, image.height), within=4, step=8) < 0.9
    # The header row is the table's first line, in its colour.
    header = rect(page, "#levels thead tr")
    assert share_of(image, HEADER, (header["left"] + 2, header["top"] + 2, header["right"] - 2,
                                    header["bottom"] - 2), step=1) > 0.5
    # Every verdict cell is a level that differs, in that colour.
    verdict = rect(page, "#levels tbody tr td:nth-child(2)")
    assert share_of(image, DIFFERENT, (verdict["left"] + 2, verdict["top"] + 2, verdict["right"] - 2,
                                       table["bottom"] - 2), step=1) > 0.5
    # The chart's bars, one per level, each as green as its level's share
    # of identical leaves in the table: the most and the least alike.
    assert share_of(image, UNMEASURED, (chart["left"], chart["top"], chart["right"], chart["bottom"])) < 0.01
    step = (chart["right"] - chart["left"] - 2) / LEVELS
    shares = [value / 100 for value in column(page, "identical")]
    for k in (shares.index(max(shares)), shares.index(min(shares))):
        share = shares[k]
        x = chart["left"] + 1 + step * k + step * 0.4
        bar = (x, chart["top"] + 20, x + 1, chart["top"] + 140)
        assert abs(share_of(image, IDENTICAL, bar, step=1) - share) < 0.02, k
        assert abs(share_of(image, PARTED, bar, step=1) - (1 - share)) < 0.02, k
    # Beside the table and the chart, nothing.
    assert share_of(image, WHITE, (table["right"] + 8, chart["top"], image.width, table["bottom"]),
                    within=0) == 1.0


def assert_well_formed(path):
    """No parse error for HTML5's parser; for a level page, which holds no
    inline SVG, none for xmllint's HTML 4 parser either.  xmllint cannot
    judge the index: HTML 4 has no <svg>, so it reports every tag of the
    inline chart as invalid."""
    errors = html5_check.parse_errors(path.read_text(encoding="utf-8"))
    assert errors == [], path.name
    if path.name != "index.html":
        checked = subprocess.run(["/usr/bin/xmllint", "--html", "--noout", str(path)],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        assert (checked.returncode, checked.stderr) == (0, b""), path.name


@pytest.mark.parametrize("fault, body", [
    ("a stray </td>", "<table><tr><td>1</td></td></tr></table>"),
    ("an unclosed attribute quote", '<p class="x>text</p>'),
    ("an SVG element closed out of order", "<svg><g><rect></g></rect></svg>"),
])
def test_the_parse_check_finds_a_fault(tmp_path, fault, body):
    page = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body>%s</body></html>\n"
    fine = '<p>fine</p><svg><a href="x"><g><title>t</title><rect/></g></a></svg>'
    assert html5_check.parse_errors(page % fine) == []
    assert html5_check.parse_errors(page % body), fault
    path = tmp_path / "faulty.html"
    path.write_text(page % body)
    checked = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "..", "html5_check.py"), str(path)],
                             stdout=subprocess.PIPE, timeout=60)
    assert checked.returncode == 1 and checked.stdout.startswith(str(path).encode() + b":"), fault


def test_every_page_of_the_run_is_well_formed(freedoom):
    pages = sorted(freedoom.iterdir())
    assert len(pages) == LEVELS + 1
    for path in pages:
        assert_well_formed(path)


def chart_bars(page):
    """The chart's bars: each link's target and its tooltip."""
    return page.evaluate(
        "Array.prototype.map.call(document.querySelectorAll('svg.chart a'), function (a) {"
        " return [a.getAttribute('href'), a.querySelector('title').textContent]; })")


def test_the_charts_bars_link_to_their_levels_and_tell_their_share(freedoom, page):
    page.open((freedoom / "index.html").as_uri())
    names = page.evaluate("Array.prototype.map.call(document.querySelectorAll('#levels tbody tr'),"
                          " function (row) { var a = row.querySelector('a');"
                          " return [a.getAttribute('href'), a.textContent, row.cells[3].textContent]; })")
    assert len(names) == LEVELS
    assert chart_bars(page) == [[href, "%s: %s identical" % (level, share)] for href, level, share in names]
    # A click on a bar opens its level's page.
    k = 6
    box = page.evaluate("(function () { var r = document.querySelectorAll('svg.chart a rect')[%d]"
                        ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()"
                        % (2 * k + 1))
    # What is under the pointer there is the bar's link (else the click
    # below would open nothing, and the wait for its page never end).
    assert page.evaluate("(function () { var a = document.elementFromPoint(%r, %r).closest('a');"
                         " return a && a.getAttribute('href'); })()" % (box[0], box[1])) == names[k][0]
    page.click(box[0], box[1])
    page.wait_for_load()
    assert page.evaluate("location.href") == (freedoom / names[k][0]).as_uri()
    assert page.evaluate("document.querySelector('h1').textContent").startswith("MAP07: ")


def test_a_level_page_shows_the_picture_where_the_page_puts_it(freedoom, page):
    page.open((freedoom / "001-MAP01.html").as_uri())
    picture, differences = rect(page, "img.picture"), rect(page, "#differences")
    assert picture["bottom"] <= differences["top"]
    assert picture["right"] - picture["left"] > 500
    image = page.screenshot()
    inside = (picture["left"] + 12, picture["top"] + 12, picture["right"] - 12,
              min(picture["bottom"], image.height) - 80)
    # The first build's leaves without an identical leaf in the second are
    # filled: most of the map, crossed by lines and partitions.
    assert share_of(image, DIFFERING_FILL, inside) > 0.15
    assert share_of(image, WHITE, inside, within=2) < 0.75
    dark = sum(1 for y in range(int(inside[1]), int(inside[3]), 3)
               for x in range(int(inside[0]), int(inside[2]), 3) if sum(image.at(x, y)) < 150)
    assert dark > 100
    assert share_of(image, WHITE, (picture["right"] + 8, picture["top"], image.width - 30,
                                   min(picture["bottom"], image.height)), within=0) == 1.0


class Rows(html.parser.HTMLParser):
    """The rows of the body of table#levels, and the table's class."""

    def __init__(self):
        super().__init__()
        self.rows, self.table_class, self._in_table, self._in_body = [], None, False, False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "table" and attrs.get("id") == "levels":
            self._in_table, self.table_class = True, attrs.get("class")
        elif tag == "tbody" and self._in_table:
            self._in_body = True
        elif tag == "tr" and self._in_body:
            self.rows.append([])
        elif tag == "a" and self._in_body:
            self.rows[-1].append(attrs.get("href"))

    def handle_endtag(self, tag):
        if tag == "tbody":
            self._in_body = False
        elif tag == "table":
            self._in_table = False


def test_the_dom_after_the_script_holds_a_row_per_level(freedoom):
    rows = Rows()
    rows.feed(browser.dump_dom((freedoom / "index.html").as_uri()))
    assert rows.table_class == "sortable"  # the script ran
    assert len(rows.rows) == LEVELS
    links = [row[0] for row in rows.rows]
    assert links == ["%03d-MAP%02d.html" % (k, k) for k in range(1, LEVELS + 1)]
    assert all((freedoom / link).is_file() for link in links)


def column(page, heading):
    return page.evaluate(
        "(function () { var heads = document.querySelectorAll('#levels thead th'), c = -1;"
        " for (var k = 0; k < heads.length; ++k) if (heads[k].textContent === %r) c = k;"
        " return Array.prototype.map.call(document.querySelectorAll('#levels tbody tr'),"
        " function (row) { return Number(row.cells[c].getAttribute('data-v')); }); })()" % heading)


def click_heading(page, heading):
    box = page.evaluate(
        "(function () { var heads = document.querySelectorAll('#levels thead th');"
        " for (var k = 0; k < heads.length; ++k) if (heads[k].textContent === %r) {"
        " var r = heads[k].getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; } })()"
        % heading)
    page.click(box[0], box[1])


def test_a_click_on_a_heading_sorts_the_rows(freedoom, page):
    page.open((freedoom / "index.html").as_uri())
    before = column(page, "nodes 1")
    assert len(before) == LEVELS and before != sorted(before)
    click_heading(page, "nodes 1")
    assert column(page, "nodes 1") == sorted(before)
    assert page.evaluate("document.querySelector('#levels th[aria-sort]').textContent") == "nodes 1"
    click_heading(page, "nodes 1")
    assert column(page, "nodes 1") == sorted(before, reverse=True)
    # Another column: the rows move whole, their links with them.
    names = page.evaluate("Array.prototype.map.call(document.querySelectorAll('#levels tbody tr a'),"
                          " function (a) { return a.textContent; })")
    before = dict(zip(names, column(page, "segs 2")))
    click_heading(page, "segs 2")
    segs = column(page, "segs 2")
    assert segs == sorted(segs)
    names = page.evaluate("Array.prototype.map.call(document.querySelectorAll('#levels tbody tr a'),"
                          " function (a) { return a.textContent; })")
    assert [before[name] for name in names] == segs


def test_the_findings_columns_are_those_of_check(varnek_tree, freedoom, page):
    corpus = os.environ["VARNEK_CORPUS_DIR"]
    page.open((freedoom / "index.html").as_uri())
    for heading, build in (("findings 1", "freedoom2.zdbsp.wad"), ("findings 2", "freedoom2.glbsp.wad")):
        checked = subprocess.run([varnek_tree, "check", "--format=json", os.path.join(corpus, build)],
                                 stdout=subprocess.PIPE, timeout=300)
        lines = [json.loads(line) for line in checked.stdout.decode().splitlines()]
        wanted = [sum(line["rules"].values()) for line in lines if "level" in line]
        assert len(wanted) == LEVELS
        assert column(page, heading) == wanted, heading


def test_the_leaves_are_those_of_diff_regions(varnek_tree, freedoom, page):
    corpus = os.environ["VARNEK_CORPUS_DIR"]
    compared = subprocess.run([varnek_tree, "diff", "--regions", "--format=json",
                               os.path.join(corpus, "freedoom2.zdbsp.wad"),
                               os.path.join(corpus, "freedoom2.glbsp.wad")],
                              stdout=subprocess.PIPE, timeout=300)
    levels = [json.loads(line) for line in compared.stdout.decode().splitlines()][:-1]
    assert len(levels) == LEVELS
    page.open((freedoom / "index.html").as_uri())
    shares = column(page, "identical")
    for level, share in zip(levels, shares):
        assert abs(share - level["regions"]["share"] * 100) < 0.006, level["level"]
    # Each page lists the identical leaves whose segs differ, with both seg lists.
    with_other_segs = [k for k, level in enumerate(levels, 1) if level["regions"]["other_segs"] > 0]
    assert with_other_segs
    for k in with_other_segs[:3]:
        regions = levels[k - 1]["regions"]
        page.open((freedoom / ("%03d-MAP%02d.html" % (k, k))).as_uri())
        rows = page.evaluate("document.querySelectorAll('#other-segs tbody tr').length")
        assert rows == min(regions["other_segs"], 1000)
        first = regions["other_seg_pairs"][0]
        assert page.evaluate("document.querySelector('#other-segs tbody td').textContent") == \
            "%d and %d" % tuple(first["subsectors"])
        segs = page.evaluate("document.querySelectorAll('#other-segs tbody td pre')[0].textContent")
        assert len(segs.split("\n")) == len(first["segs"][0])


def page_images(path):
    """The base64 SVG documents of the data: URLs of a page's images."""
    prefix = 'src="data:image/svg+xml;base64,'
    text, found, at = path.read_text(), [], 0
    while True:
        at = text.find(prefix, at)
        if at < 0:
            return found
        at += len(prefix)
        found.append(text[at:text.index('"', at)])


HOSTILE_FILE = 'a"b&c<i>x.wad'
HOSTILE_OTHER = "s'q<script>.wad"
HOSTILE_LEVEL = "<b>x</b>"


def test_names_from_wads_and_the_command_line_show_as_text(varnek_tree, tmp_path, page):
    first, second = str(tmp_path / HOSTILE_FILE), str(tmp_path / HOSTILE_OTHER)
    wadgen.write_wad(first, [(HOSTILE_LEVEL, wadgen.level_lumps()), ("MAP01", wadgen.level_lumps())])
    wadgen.write_wad(second, [(HOSTILE_LEVEL, wadgen.level_lumps(shifted_leaves=True)),
                              ("MAP01", wadgen.level_lumps())])
    folder = tmp_path / "report"
    result = _report(varnek_tree, [first, second], folder)
    assert result.returncode == 1, result.stderr
    pages = sorted(p.name for p in folder.iterdir())
    assert pages == ["001-_B_X__B_.html", "002-MAP01.html", "index.html"]
    tags = ("(function () { var seen = {}; var all = document.getElementsByTagName('*');"
            " for (var k = 0; k < all.length; ++k) seen[all[k].tagName.toLowerCase()] = 1;"
            " return Object.keys(seen).sort(); })()")
    own = {"html", "head", "meta", "title", "style", "body", "h1", "h2", "h3", "p", "a", "ul", "li", "img",
           "table", "thead", "tbody", "tr", "th", "td", "pre", "script"}
    own |= {"svg", "g", "title", "rect", "text", "a"}  # the index's chart
    against = HOSTILE_FILE + " against " + HOSTILE_OTHER
    for name in pages:
        # Well formed for a real HTML parser too.
        assert_well_formed(folder / name)
        page.open((folder / name).as_uri())
        assert set(page.evaluate(tags)) <= own, name
        # The page's own script alone, in the index only.
        assert page.evaluate("document.scripts.length") == (1 if name == "index.html" else 0)
        heading = page.evaluate("document.querySelector('h1').textContent")
        assert heading == (against if name == "index.html" else
                           ("<B>X</B>: " if name.startswith("001") else "MAP01: ") + against)
        assert page.evaluate("document.title").endswith(against)
    page.open((folder / "index.html").as_uri())
    assert page.evaluate("document.querySelector('#levels tbody a').textContent") == "<B>X</B>"
    # The chart's tooltips hold the name as text, in the chart's own elements.
    rows = page.evaluate("Array.prototype.map.call(document.querySelectorAll('#levels tbody tr'),"
                         " function (row) { return [row.cells[0].textContent, row.cells[3].textContent]; })")
    titles = [title for _, title in chart_bars(page)]
    assert titles == ["%s: %s identical" % (level, share) for level, share in rows]
    assert titles[0].startswith(HOSTILE_LEVEL.upper() + ": ")
    assert page.evaluate("document.querySelectorAll('svg.chart *').length") == \
        page.evaluate("document.querySelectorAll('svg.chart > rect, svg.chart > g, svg.chart > g > text,"
                      " svg.chart > a, svg.chart > a > g, svg.chart > a > g > title,"
                      " svg.chart > a > g > rect').length")
    # The pictures inside the pages: well-formed SVG whose elements are all
    # their own, the names in their text.
    svg_own = {"svg", "title", "rect", "g", "text", "line", "polygon"}
    for name in pages:
        sources = page_images(folder / name)
        assert len(sources) == (0 if name == "index.html" else 1), name
        for source in sources:
            root = ElementTree.fromstring(base64.b64decode(source))
            tags = {element.tag.split("}")[-1] for element in root.iter()}
            assert tags <= svg_own, name
            if name.startswith("001"):
                assert HOSTILE_LEVEL.upper() in "".join(root.itertext())

