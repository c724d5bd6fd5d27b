#!/usr/bin/env python3
"""ravelin-extract on text that folds or encodes its addresses, as other software writes it.

A table of files written at test time: vCards (python3-vobject's writer, and 2.1 cards with
quoted-printable values as phones and mail clients write them, through Python's quopri),
LDIF (python3-ldap's writer, which folds long lines and writes base64 values), web pages
with "mailto:" links in character references and percent-escapes, Apple Mail's .emlx
(a message from Python's email package and a property list from plistlib) and flat
OpenDocument files (python3-odf). For each file:
 - the tool finds exactly the addresses the case lists, exits 0 and says nothing;
 - every address the tool finds in the reference text (what an independent decoder makes
   of the file: vobject, ldif, quopri, base64, html.unescape, urllib.parse.unquote, email,
   plistlib) it also finds in the file, as often;
 - every address in the file's bytes as they stand is found, or is a piece of one found
   (cut by a fold), or holds one found (run on into an escape: "20name@" of "=20name@").
Usage: text_written.py RAVELIN_EXTRACT. Exits 77 (skipped) when no writer is here.
"""

import base64
import collections
import html
import os
import plistlib
import quopri
import re
import subprocess
import sys
import tempfile
import urllib.parse

ADDRESS = re.compile(rb"[_a-zA-Z\d\-\.]+@[_a-zA-Z\d\-]+(?:\.[_a-zA-Z\d\-]+)+")


def vcard30():
    import vobject

    c = vobject.vCard()
    c.add("fn").value = "Иван Петров"
    c.add("email").value = "ivan.petrovich.long.address.for.folding@subdomain.example-company.example.org"
    c.add("note").value = "Write to a@b.example\nor c@d.example, thanks; " + "x" * 60 + " end@folded.example"
    photo = c.add("photo")
    photo.value = b"\xff\xd8binary with hidden@photo.example inside"
    photo.encoding_param = "b"
    data = c.serialize().encode("utf-8")
    card = vobject.readOne(data.decode("utf-8"))
    reference = []
    for child in card.getChildren():
        v = child.value
        reference.append(v.decode("latin-1") if isinstance(v, bytes) else str(v))
    want = [
        "ivan.petrovich.long.address.for.folding@subdomain.example-company.example.org",
        "a@b.example",
        "c@d.example",
        "end@folded.example",
        "hidden@photo.example",
    ]
    return data, want, "\n".join(reference)


def vcard21():
    # As phones and mail clients write 2.1 cards: quoted-printable values in their charset
    # with soft line breaks at 76 columns, base64 values indented, ended by a blank line.
    note = ("Менеджер проекта, пишите на manager.of.the.project@department.example.ru " * 2).encode("cp1251")
    qp_note = quopri.encodestring(note, quotetabs=True)
    at_escaped = "".join("=%02X" % b if chr(b) in "@." else chr(b) for b in b"escaped.user@example.com")
    b64 = base64.encodebytes(b"From the key: key.holder@example.net").decode()
    data = (
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=windows-1251;ENCODING=QUOTED-PRINTABLE:"
        + quopri.encodestring("Петров;Иван".encode("cp1251")).decode()
        + "\r\nEMAIL;PREF;INTERNET;ENCODING=QUOTED-PRINTABLE:"
        + at_escaped
        + "\r\nNOTE;CHARSET=windows-1251;ENCODING=QUOTED-PRINTABLE:"
        + qp_note.decode().replace("\n", "\r\n")
        + "\r\nKEY;ENCODING=BASE64:\r\n"
        + "".join("    " + line + "\r\n" for line in b64.splitlines())
        + "\r\nEND:VCARD\r\n"
    ).encode("ascii")
    reference = [
        quopri.decodestring(at_escaped.encode()).decode(),
        quopri.decodestring(qp_note).decode("cp1251"),
        base64.b64decode(b64).decode(),
    ]
    want = ["escaped.user@example.com"] + ["manager.of.the.project@department.example.ru"] * 2 + [
        "key.holder@example.net"
    ]
    return data, want, "\n".join(reference)


def vcard40():
    # Lines folded at 75 octets, a fold inside a UTF-8 character and inside an address.
    def fold(line):
        raw = line.encode("utf-8")
        parts = [raw[i : i + 75] for i in range(0, len(raw), 75)]
        return b"\r\n ".join(parts) + b"\r\n"

    lines = [
        "BEGIN:VCARD",
        "VERSION:4.0",
        "FN:Ёлкина Анна Сергеевна из отдела продаж компании",
        "EMAIL;TYPE=work:anna.sergeevna.yolkina.sales.department@very-long-domain-name.example.com",
        "NOTE:Ёлки: ёлка@почта — " + "ё" * 20 + " write to tree@forest.example\\, please",
        "END:VCARD",
    ]
    data = b"".join(fold(line) for line in lines)
    reference = data.decode("utf-8").replace("\r\n ", "").replace("\\,", ",")
    want = ["anna.sergeevna.yolkina.sales.department@very-long-domain-name.example.com", "tree@forest.example"]
    return data, want, reference


def ldif():
    import io

    import ldif as lib

    out = io.StringIO()
    w = lib.LDIFWriter(out, cols=76)
    w.unparse(
        "cn=Иван Петров,ou=people,dc=example,dc=org",
        {
            "cn": ["Иван Петров".encode()],
            "mail": [b"ivan.petrov.with.a.long.name@mail.department.example.org"],
            "description": ["Заместитель: deputy@example.org".encode()],
            "info": [b" leading space hides info@example.org"],
            "labeledURI": [b"https://example.org/~ivan/a/very/long/path/that/is/folded mailto:uri@example.org"],
        },
    )
    data = ("version: 1\n" + out.getvalue()).encode("utf-8")
    records = lib.LDIFRecordList(io.BytesIO(data))
    records.parse()
    reference = []
    for dn, entry in records.all_records:
        reference.append(dn)
        for values in entry.values():
            reference += [v.decode("utf-8") for v in values]
    want = [
        "ivan.petrov.with.a.long.name@mail.department.example.org",
        "deputy@example.org",
        "info@example.org",
        "uri@example.org",
    ]
    return data, want, "\n".join(reference)


def entities(s, form):
    return "".join(form % ord(c) for c in s)


def page(head, name):
    addresses = {
        "decimal": "dec.user@example.com",
        "hex": "hex.user@example.com",
        "commat": "commat.user@example.com",
        "period": "period.user@example.com",
        "percent": "pct.user@example.com",
        "every": "every.char@example.com",
        "plain": "plain.user@example.com",
    }
    body = (
        '<p><a href="mailto:%s">a</a>\n' % addresses["decimal"].replace("@", "&#64;")
        + "<a href='mailto:%s'>b</a>\n" % addresses["hex"].replace("@", "&#x40;")
        + '<a href="mailto:%s">c</a> or write %s\n'
        % (addresses["commat"].replace("@", "&commat;"), "text&commat;example&period;org")
        + '<a href="mailto:%s">d</a>\n' % addresses["period"].replace(".", "&#46;")
        + '<a href="mailto:%s?subject=Hi%%20there">e</a>\n' % urllib.parse.quote(addresses["percent"], safe="")
        + '<a href="%s%s">f</a>\n' % (entities("mailto:", "&#%d;"), entities(addresses["every"], "&#x%x;"))
        + '<a href="mailto:%s">g</a> &amp; &nbsp; &copy; &unknown; 100%% sure\n' % addresses["plain"]
        + "</p>\n"
    )
    data = (head + "<body>\n" + body + "</body></html>\n").encode("utf-8")
    text = html.unescape(data.decode("utf-8"))
    reference = re.sub(r"""(href=["'])([^"']*)""", lambda m: m.group(1) + urllib.parse.unquote(m.group(2)), text)
    want = sorted(list(addresses.values()) + ["text@example.org"])
    return data, want, reference


def html_page():
    return page("<!DOCTYPE html>\n<html><head><title>Контакты</title></head>", "page.html")


def xhtml_page():
    return page(
        '<?xml version="1.0" encoding="UTF-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml"><head></head>',
        "page.xhtml",
    )


def htm_fragment():
    return page("<div>", "fragment.htm")


def emlx():
    import email
    import email.policy
    from email.message import EmailMessage

    m = EmailMessage()
    m["From"] = "Sender <sender@example.com>"
    m["To"] = "receiver@example.org"
    m["Subject"] = "Привет"
    m.set_content("Напишите на hidden.in.base64@example.net\n", cte="base64")
    message = m.as_bytes()
    plist = plistlib.dumps({"remote-id": "42", "flags": 8590195713, "sender": "plist.sender@example.com"})
    data = b"%d\n" % len(message) + message + plist
    parsed = email.message_from_bytes(message, policy=email.policy.default)
    reference = [f"{k}: {v}" for k, v in parsed.items()] + [parsed.get_content()]
    reference += [str(v) for v in plistlib.loads(plist).values()]
    want = ["sender@example.com", "receiver@example.org", "hidden.in.base64@example.net", "plist.sender@example.com"]
    return data, want, "\n".join(reference)


def flat_odf(kind):
    from odf import opendocument
    from odf.draw import Frame, Page, TextBox
    from odf.style import MasterPage, PageLayout
    from odf.table import Table, TableCell, TableRow
    from odf.text import A, P, Span
    from odf import teletype

    def paragraph():
        p = P(text="Mail flat")
        p.addElement(Span(text="@spans.example"))
        p.addElement(Span(text=" or "))
        link = A(href="mailto:link@target.example", text="write")
        p.addElement(link)
        return p

    if kind == "fodt":
        d = opendocument.OpenDocumentText()
        d.text.addElement(paragraph())
    elif kind == "fods":
        d = opendocument.OpenDocumentSpreadsheet()
        t = Table(name="Sheet")
        row = TableRow()
        cell = TableCell()
        cell.addElement(paragraph())
        row.addElement(cell)
        t.addElement(row)
        d.spreadsheet.addElement(t)
    else:
        d = opendocument.OpenDocumentPresentation()
        layout = PageLayout(name="L")
        d.automaticstyles.addElement(layout)
        master = MasterPage(name="M", pagelayoutname=layout)
        d.masterstyles.addElement(master)
        slide = Page(masterpagename=master)
        frame = Frame(width="10cm", height="2cm", x="1cm", y="1cm")
        box = TextBox()
        box.addElement(paragraph())
        frame.addElement(box)
        slide.addElement(frame)
        d.presentation.addElement(slide)
    data = d.xml()
    reference = [teletype.extractText(p) for p in d.body.getElementsByType(P)]
    reference += [a.getAttribute("href") for a in d.body.getElementsByType(A)]
    return data, ["flat@spans.example", "link@target.example"], "\n".join(reference)


CASES = [
    ("card30.vcf", vcard30),
    ("card21.vcf", vcard21),
    ("card40.vcf", vcard40),
    ("people.ldif", ldif),
    ("page.html", html_page),
    ("page.xhtml", xhtml_page),
    ("fragment.htm", htm_fragment),
    ("12345.emlx", emlx),
    ("flat.fodt", lambda: flat_odf("fodt")),
    ("flat.fods", lambda: flat_odf("fods")),
    ("flat.fodp", lambda: flat_odf("fodp")),
]


def found(tool, path, stdin=None):
    run = subprocess.run([tool, path], input=stdin, capture_output=True)
    return run, [line for line in run.stdout.decode("utf-8", "replace").splitlines() if line]


def main():
    tool = sys.argv[1]
    ran = 0
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, write in CASES:
            try:
                data, want, reference = write()
            except ImportError as e:
                print(f"text_written: {name} left out: {e}")
                continue
            ran += 1
            path = os.path.join(tmp, name)
            with open(path, "wb") as f:
                f.write(data)
            run, got = found(tool, path)
            problems = []
            if sorted(got) != sorted(want) or run.returncode != 0 or run.stderr:
                problems.append(f"exit {run.returncode}, got {sorted(got)}, want {sorted(want)}")
                problems.append(run.stderr.decode("utf-8", "replace"))
            # The independent decoder's text, read by the tool as plain text.
            _, decoded = found(tool, "-", reference.encode("utf-8"))
            missing = collections.Counter(decoded) - collections.Counter(got)
            if missing:
                problems.append(f"found by the reference decoder, not in the file: {sorted(missing.elements())}")
            # The bytes as they stand.
            for raw in ADDRESS.findall(data):
                raw = raw.decode()
                # (or a piece of one: cut by a fold, or run on into an escape's digits)
                if not any(raw in g or g in raw for g in got):
                    problems.append(f"in the bytes as they stand, not found: {raw}")
            if problems:
                failures.append(name)
                print(f"{name}:\n  " + "\n  ".join(problems))
    if ran == 0:
        print("text_written: no writer here; skipped")
        return 77
    print(f"text_written: {ran - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
