#!/usr/bin/env python3
"""ravelin-extract on office documents that office software wrote.

Documents written at test time by the office libraries Debian packages (python3-docx,
python3-openpyxl, python3-odf), each with addresses where users put them: split across
formatting runs, in tables, headers, links and shared strings; and the OpenDocument files
an office suite wrote that Debian ships (python-odf-doc), with their empty configuration
members. Each must give exactly its addresses, and no message; and, given the program
office_xml_compare, its XML must give the new reader every address the QXmlStreamReader
reader it replaced found there.
Usage: office_written.py RAVELIN_EXTRACT [OFFICE_XML_COMPARE]. Exits 77 (skipped) when
nothing is there.
"""

import glob
import os
import subprocess
import sys
import tempfile


def docx(path):
    import docx as lib

    d = lib.Document()
    p = d.add_paragraph("Write to ")
    p.add_run("split").bold = True
    p.add_run("@runs.example")
    p.add_run(" today.")
    t = d.add_table(rows=2, cols=2)
    t.cell(0, 0).text = "cell@table.example"
    t.cell(1, 1).text = "other@cell.example"
    d.sections[0].header.paragraphs[0].text = "head@header.example"
    d.save(path)
    return ["split@runs.example", "cell@table.example", "other@cell.example", "head@header.example"]


def xlsx(path):
    import openpyxl

    wb = openpyxl.Workbook()
    ws = wb.active
    ws["A1"] = "shared@strings.example"
    ws["B2"] = "Name <second@sheet.example>"
    ws.title = "Contacts"
    wb.create_sheet("More")["C3"] = "third@sheet.example"
    wb.save(path)
    return ["shared@strings.example", "second@sheet.example", "third@sheet.example"]


def odt(path):
    from odf.opendocument import OpenDocumentText
    from odf.text import A, P, Span

    d = OpenDocumentText()
    p = P(text="Mail odf")
    p.addElement(Span(text="@spans.example"))
    d.text.addElement(p)
    link = P()
    link.addElement(A(href="mailto:link@target.example", text="write"))
    d.text.addElement(link)
    d.save(path)
    return ["odf@spans.example", "link@target.example"]


def main():
    tool = sys.argv[1]
    cases = []
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name, write in (("a.docx", docx), ("a.xlsx", xlsx), ("a.odt", odt)):
            path = os.path.join(tmp, name)
            try:
                cases.append((path, write(path)))
            except ImportError as e:
                print(f"office_written: {name} left out: {e}")
        for path in sorted(glob.glob("/usr/share/python-odf/**/*.od?", recursive=True)):
            cases.append((path, []))  # written by an office suite; no addresses in them
        if not cases:
            print("office_written: no office library or document here; skipped")
            return 77
        for path, want in cases:
            run = subprocess.run([tool, path], capture_output=True)
            got = run.stdout.decode("utf-8", "replace").splitlines()
            if sorted(got) != sorted(want) or run.stderr or run.returncode != (0 if want else 1):
                failures += 1
                print(f"{path}: exit {run.returncode}, got {got}, want {want}")
                sys.stdout.write(run.stderr.decode("utf-8", "replace"))
        if len(sys.argv) > 2:
            run = subprocess.run([sys.argv[2]] + [path for path, _ in cases], capture_output=True, text=True)
            print(run.stdout.splitlines()[-1] if run.stdout else run.stderr)
            if run.returncode != 0:
                failures += 1
                print(run.stdout)
    print(f"office_written: {len(cases) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
