# SPDX-License-Identifier: GPL-3.0-or-later
"""What the scripts that write delivered layouts (bill-layouts.py, make-service-layouts.py)
share: lengths in the designer's millimetres, text objects, the title and page-number
bands of an A4 report, and writing or checking the files in the canonical form the
designer saves (keys sorted, four spaces, defaults left out, millimetres to two decimals)."""
import json
import pathlib

TEMPLATES = pathlib.Path(__file__).resolve().parent.parent / "print" / "templates"
WIDTH = 190  # A4 less the margins of 10 mm
THIRDS = (64, 63, 63)  # three captioned fields to a line


def mm(v):
    v = round(float(v), 2)
    return int(v) if v == int(v) else v


def text(name, x, y, w, h, content=None, **opts):
    """A text object; options given as None are left out (the reader's defaults)."""
    o = {"type": "text", "name": name, "x": mm(x), "y": mm(y), "w": mm(w), "h": mm(h)}
    if content is not None:
        o["text"] = content
    o.update((key, value) for key, value in opts.items() if value is not None)
    return o


def title_band(kind="reportTitle"):
    """The company's title of the print (`Title`) over its contact line (`Myinfo`)."""
    name = "ReportTitle1" if kind == "reportTitle" else "PageHeader1"
    return {"type": kind, "name": name, "height": 16, "objects": [
        text("Title", 0, 0, WIDTH, 9, align="center", font={"bold": True, "size": 16}),
        text("Myinfo", 0, 9, WIDTH, 6, align="center", font={"size": 9})]}


def page_footer():
    return {"type": "pageFooter", "name": "PageFooter1", "height": 6, "objects": [
        text("PageNo", 0, 0, WIDTH, 6, "第[Page]页 共[TotalPages]页", align="center", font={"size": 9})]}


def print_time(y, h=6):
    return text("PrintTime", 0, y, WIDTH, h, "打印时间：[Now]", align="right", font={"size": 9},
                format="datetime:yyyy-MM-dd HH:mm")


def report(name, bands):
    return {"format": "vendrel-report", "version": 1, "name": name, "bands": bands,
            "page": {"width": 210, "height": 297, "left": 10, "top": 10, "right": 10, "bottom": 10, "paper": "A4"}}


def canonical(layout):
    return (json.dumps(layout, ensure_ascii=False, indent=4, sort_keys=True) + "\n").encode("utf-8")


def write_or_check(layouts, folder, check, script):
    """Writes each layout (file name: layout, or a function making it) into folder; with
    check, writes nothing and names each file that differs from its declaration. The exit code."""
    differ = []
    for name, layout in sorted(layouts.items()):
        path = pathlib.Path(folder) / name
        data = canonical(layout() if callable(layout) else layout)
        if not check:
            path.write_bytes(data)
        elif not path.exists() or path.read_bytes() != data:
            differ.append(name)
    for name in differ:
        print("%s differs from its declaration in scripts/%s" % (name, script))
    return 1 if differ else 0
