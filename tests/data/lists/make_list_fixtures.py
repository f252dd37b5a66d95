#!/usr/bin/python3
# Writes the graduates lists of the list-reading tests: workbooks as a
# spreadsheet program writes them, and broken or hostile ones.
# Needs Debian's python3-openpyxl and python3-xlwt; run from any folder:
#   /usr/bin/python3 make_list_fixtures.py
import datetime
import io
import os
import shutil
import subprocess
import tempfile
import zipfile

import openpyxl
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = ["Рег.номер", "Фамилия", "Имя", "Год поступления", "Дата выдачи", "Номер", "Личный номер"]


def path(name):
    return os.path.join(HERE, name)


def rezip(source, target, change):
    """Copies a zip, handing every part through change(name, bytes) -> (name, bytes) or None."""
    with zipfile.ZipFile(source) as src, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as dst:
        for info in src.infolist():
            out = change(info.filename, src.read(info.filename))
            if out is not None:
                dst.writestr(out[0], out[1])


def write_zip(target, parts, compression=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(target, "w", compression) as z:
        for name, data in parts:
            z.writestr(name, data)


# graduates.xlsx, by openpyxl; its first sheet is stored as worksheets/sheet2.xml
# and a second sheet as sheet1.xml, so only the workbook's relationships find it.
#  row 1  the header
#  row 2  text with leading zeros, a whole number, a date cell, a number shown "0000000"
#  row 3  a gap in column C, a fraction, a text of blanks inside, a long personal number
#  row 4  empty; row 5 one cell far right (column J); the last used row
def graduates_xlsx():
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Выпуск"
    sheet.append(HEADER)
    sheet.append(["0101", "Иванов", "Иван", 2019, datetime.datetime(2024, 6, 28), 842633, "3010203A001PB1"])
    sheet["E2"].number_format = "DD.MM.YYYY"
    sheet["F2"].number_format = "0000000"
    sheet.append(["102/24", "Петрова-Водкина", None, 2019.5, "28.06.2024", "0343278", 1234567890123])
    sheet["J5"] = "край"
    other = book.create_sheet("Прочее")
    other["A1"] = "не тот лист"
    book.save(path("tmp.xlsx"))

    def swap(name, data):
        if name == "xl/worksheets/sheet1.xml":
            return "xl/worksheets/sheet2.xml", data
        if name == "xl/worksheets/sheet2.xml":
            return "xl/worksheets/sheet1.xml", data
        if name == "xl/_rels/workbook.xml.rels":
            text = data.decode()
            text = text.replace("/xl/worksheets/sheet1.xml", "@1").replace("worksheets/sheet1.xml", "@1")
            text = text.replace("/xl/worksheets/sheet2.xml", "@2").replace("worksheets/sheet2.xml", "@2")
            text = text.replace("@1", "worksheets/sheet2.xml").replace("@2", "worksheets/sheet1.xml")
            return name, text.encode()
        if name == "[Content_Types].xml":
            return name, data
        return name, data

    rezip(path("tmp.xlsx"), path("graduates.xlsx"), swap)
    os.remove(path("tmp.xlsx"))


CONTENT_TYPES = b"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/></Types>"""
ROOT_RELS = b"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>"""
WORKBOOK = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><workbookPr{pr}/><sheets><sheet name="Лист1" sheetId="1" r:id="rId1"/></sheets></workbook>"""
WORKBOOK_RELS = b"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>"""
STYLES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="[$-419]d\\ mmmm\\ yyyy&quot;г.&quot;"/></numFmts><cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="11"/></cellXfs></styleSheet>""".encode()


def xlsx_parts(sheet, shared=b'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"/>', pr=""):
    return [("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", ROOT_RELS),
            ("xl/workbook.xml", WORKBOOK.format(pr=pr).encode()), ("xl/_rels/workbook.xml.rels", WORKBOOK_RELS),
            ("xl/styles.xml", STYLES), ("xl/sharedStrings.xml", shared), ("xl/worksheets/sheet1.xml", sheet)]


SHEET_HEAD = '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
SHEET_TAIL = "</sheetData></worksheet>"


# inline.xlsx, as other programs write it: inline and rich strings, an
# escaped line break, a boolean, an ISO date cell, a formula's string value,
# a custom date format, cells without references, 1904 days, "1E+20".
def inline_xlsx():
    sheet = (SHEET_HEAD +
             '<row r="1"><c r="A1" t="inlineStr"><is><t>Сидоров</t></is></c>'
             '<c r="B1" t="inlineStr"><is><r><t>Пётр</t></r><r><rPr><b/></rPr><t xml:space="preserve"> Ильич</t></r>'
             '<rPh><t>ふりがな</t></rPh></is></c>'
             '<c r="C1" t="inlineStr"><is><t>две_x000D_строки</t></is></c></row>'
             '<row><c t="b"><v>1</v></c><c t="d"><v>2024-06-28T00:00:00</v></c>'
             '<c t="str"><f>A1&amp;"!"</f><v>Сидоров!</v></c><c s="2"><v>0</v></c><c s="1"><v>1</v></c>'
             '<c s="3"><v>1E+20</v></c></row>' + SHEET_TAIL)
    write_zip(path("inline.xlsx"), xlsx_parts(sheet.encode(), pr=' date1904="1"'))


# shared.xlsx, as Excel keeps its texts: shared strings, one of them rich
# with a phonetic run, referred to by index; a text with leading zeros.
def shared_xlsx():
    shared = ('<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3">'
              '<si><t>Фамилия</t></si><si><r><t>Пётр</t></r><r><rPr><i/></rPr><t xml:space="preserve"> Ильич</t></r>'
              '<rPh sb="0" eb="1"><t>ペ</t></rPh></si><si><t>0842633</t></si></sst>')
    sheet = (SHEET_HEAD + '<row r="1" spans="1:2"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>'
             '<row r="3"><c r="B3" t="s"><v>2</v></c><c r="C3"><v>5</v></c><c r="D3" s="0"><v>2.5</v></c></row>' + SHEET_TAIL)
    write_zip(path("shared.xlsx"), xlsx_parts(sheet.encode(), shared.encode()))


ODS_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" office:version="1.3"><office:body><office:spreadsheet>"""
ODS_TAIL = "</office:spreadsheet></office:body></office:document-content>"


def ods(name, tables):
    write_zip(path(name), [("mimetype", b"application/vnd.oasis.opendocument.spreadsheet"),
                           ("content.xml", (ODS_HEAD + tables + ODS_TAIL).encode())])


def cell(text, attrs=""):
    return '<table:table-cell office:value-type="string"%s><text:p>%s</text:p></table:table-cell>' % (attrs, text)


# graduates.ods, laid out as LibreOffice Calc writes it: declared columns,
# repeated empty cells and rows to the sheet's end, numbers with their shown
# texts, a date, runs of blanks as text:s, a note, two paragraphs, a second sheet.
def graduates_ods():
    empty = '<table:table-cell table:number-columns-repeated="1016"/>'
    rows = [
        "".join(cell(h) for h in HEADER),
        cell("0101") + cell("Иванов") + cell("Иван") +
        '<table:table-cell office:value-type="float" office:value="2019" calcext:value-type="float"><text:p>2019</text:p></table:table-cell>'
        '<table:table-cell office:value-type="date" office:date-value="2024-06-28"><text:p>28.06.24</text:p></table:table-cell>'
        '<table:table-cell office:value-type="float" office:value="842633"><text:p>0842633</text:p></table:table-cell>'
        '<table:table-cell office:value-type="float" office:value="1234567"><text:p>1 234 567</text:p></table:table-cell>',
        cell("102/24") + cell("Петрова<text:s text:c=\"2\"/>Водкина") + '<table:table-cell table:number-columns-repeated="2"/>' +
        '<table:table-cell office:value-type="float" office:value="2019.5"><text:p>2019,5</text:p></table:table-cell>' +
        '<table:table-cell office:value-type="string"><office:annotation><text:p>примечание</text:p></office:annotation>'
        '<text:p>первая</text:p><text:p><text:span>вторая</text:span><text:tab/>конец</text:p></table:table-cell>',
    ]
    body = ('<table:table table:name="Выпуск"><table:table-column table:number-columns-repeated="1024"/>' +
            "".join('<table:table-row>%s%s</table:table-row>' % (r, empty) for r in rows) +
            '<table:table-row table:number-rows-repeated="3"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>' +
            '<table:table-row>' + '<table:table-cell table:number-columns-repeated="2"/>' +
            cell("повтор", ' table:number-columns-repeated="2"') + '</table:table-row>' +
            '<table:table-row table:number-rows-repeated="1048569"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>'
            '</table:table><table:table table:name="Прочее"><table:table-row>' + cell("не тот лист") +
            '</table:table-row></table:table>')
    ods("graduates.ods", body)


# graduates.xls, by xlwt: a date cell, a whole number, a text with leading zeros.
def graduates_xls():
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Выпуск")
    for c, h in enumerate(HEADER):
        sheet.write(0, c, h)
    sheet.write(1, 0, "0101")
    sheet.write(1, 1, "Иванов")
    sheet.write(1, 3, 2019)
    sheet.write(1, 4, datetime.date(2024, 6, 28), xlwt.easyxf(num_format_str="DD.MM.YYYY"))
    book.add_sheet("Прочее").write(0, 0, "не тот лист")
    book.save(path("graduates.xls"))


# calc.ods and calc.xlsx: graduates.xlsx saved by LibreOffice Calc, as .ods
# and back as .xlsx (shared strings, styles, repeated cells as Calc writes
# them), and as comma-separated text in Windows-1251 with ";", in UTF-8 with
# "," and with tabs. Needs Debian's libreoffice-calc-nogui; kept as they are
# without it.
def calc_files():
    soffice = shutil.which("soffice")
    if not soffice:
        print("no soffice: calc.ods and calc.xlsx kept as they are")
        return
    with tempfile.TemporaryDirectory() as tmp:
        profile = "-env:UserInstallation=file://" + os.path.join(tmp, "profile")
        shutil.copy(path("graduates.xlsx"), os.path.join(tmp, "calc.xlsx"))
        subprocess.run([soffice, profile, "--headless", "--convert-to", "ods", "--outdir", tmp,
                        os.path.join(tmp, "calc.xlsx")], check=True)
        out = os.path.join(tmp, "out")
        subprocess.run([soffice, profile, "--headless", "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", out,
                        os.path.join(tmp, "calc.ods")], check=True)
        shutil.copy(os.path.join(tmp, "calc.ods"), path("calc.ods"))
        shutil.copy(os.path.join(out, "calc.xlsx"), path("calc.xlsx"))
        # And as text: separator, quote, character set (34 Windows-1251, 76 UTF-8), from line 1.
        for name, options in (("calc-1251.csv", "59,34,34,1"), ("calc-utf8.csv", "44,34,76,1"),
                              ("calc-tab.csv", "9,34,76,1")):
            folder = os.path.join(tmp, name)
            subprocess.run([soffice, profile, "--headless", "--convert-to", "csv:Text - txt - csv (StarCalc):" + options,
                            "--outdir", folder, os.path.join(tmp, "calc.ods")], check=True)
            shutil.copy(os.path.join(folder, "calc.csv"), path(name))


# Hostile and broken workbooks: each must give one message.
def hostile():
    # Unpacks past 256 MB: empty rows that compress a thousandfold.
    rows = b"<row/>" * (45 * 1024 * 1024 // 6 * 6 // 6)
    with zipfile.ZipFile(path("bomb.xlsx"), "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, data in xlsx_parts(b"")[:-1]:
            z.writestr(name, data)
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
            f.write(SHEET_HEAD.encode())
            for _ in range(6):
                f.write(rows)
            f.write(SHEET_TAIL.encode())
    # One shared string of 10 MB.
    big = b'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>' + b"a" * (10 << 20) + b"</t></si></sst>"
    write_zip(path("cell-10MB.xlsx"), xlsx_parts((SHEET_HEAD + '<row r="1"><c r="A1" t="s"><v>0</v></c></row>' + SHEET_TAIL).encode(), big))
    # XML cut off in the middle of the sheet.
    write_zip(path("bad-xml.xlsx"), xlsx_parts((SHEET_HEAD + '<row r="1"><c r="A1" t="inlineStr"><is><t>Ива').encode()))
    # A string index past the shared strings.
    write_zip(path("bad-index.xlsx"), xlsx_parts((SHEET_HEAD + '<row r="1"><c r="A1" t="s"><v>7</v></c></row>' + SHEET_TAIL).encode()))
    # A sheet of one cell repeated over every column of a million rows.
    ods("repeated.ods", '<table:table table:name="x"><table:table-row table:number-rows-repeated="1048576">' +
        cell("x", ' table:number-columns-repeated="16384"') + '</table:table-row></table:table>')
    # Two thousand million blanks in one cell.
    ods("blanks.ods", '<table:table table:name="x"><table:table-row>' + cell('<text:s text:c="2000000000"/>') +
        '</table:table-row></table:table>')
    # A zip that claims sizes it does not hold: the sheet's sizes in both headers say 4 GB.
    data = io.BytesIO()
    write_zip(data, xlsx_parts((SHEET_HEAD + '<row r="1"><c r="A1"><v>1</v></c></row>' + SHEET_TAIL).encode()))
    raw = bytearray(data.getvalue())
    name = b"xl/worksheets/sheet1.xml"
    pos = 0
    while True:
        pos = raw.find(name, pos + 1)
        if pos < 0:
            break
        if raw[pos - 30:pos - 26] == b"PK\x03\x04":  # local header: uncompressed size at 22
            raw[pos - 30 + 22:pos - 30 + 26] = b"\xff\xff\xff\xfe"
        if raw[pos - 46:pos - 42] == b"PK\x01\x02":  # central header: uncompressed size at 24
            raw[pos - 46 + 24:pos - 46 + 28] = b"\xff\xff\xff\xfe"
    with open(path("huge-claimed.xlsx"), "wb") as f:
        f.write(raw)
    # Not a zip at all, but named as one.
    with open(path("not-zip.xlsx"), "wb") as f:
        f.write("Фамилия;Имя\r\n".encode("cp1251"))


graduates_xlsx()
inline_xlsx()
shared_xlsx()
graduates_ods()
graduates_xls()
calc_files()
hostile()
