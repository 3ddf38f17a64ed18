"""Parses HTML files as a browser does (html5lib, Debian's python3-html5lib,
follows HTML5's parsing algorithm, inline SVG included) and prints each
parse error as FILE:LINE:COLUMN: MESSAGE.  Exits 1 when there is one, 2 on
a file that cannot be read.

  /usr/bin/python3 tests/html5_check.py FILE...
"""

import sys

import html5lib
from html5lib.constants import E


def parse_errors(text):
    """The parse errors of the HTML `text`, as (line, column, message)."""
    parser = html5lib.HTMLParser(namespaceHTMLElements=False)
    parser.parse(text)
    found = []
    for (line, column), code, data in parser.errors:
        message = E.get(code, code)
        try:
            message = message % (data or {})
        except (KeyError, TypeError, ValueError):
            pass
        found.append((line, column, message))
    return found


def main(paths):
    status = 0
    for path in paths:
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except (OSError, UnicodeDecodeError) as error:
            print("%s: %s" % (path, error), file=sys.stderr)
            return 2
        for line, column, message in parse_errors(text):
            print("%s:%d:%d: %s" % (path, line, column, message))
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
