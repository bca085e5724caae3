#!/usr/bin/python3
# Makes the workbooks the reader and import tests open, from several writers: openpyxl and XlsxWriter (Debian's
# python3-openpyxl and python3-xlsxwriter), and by hand as zip files for what those writers never produce
# (absolute and "../" part names, rich and phonetic runs, hostile files). Run once here; the files are committed.
import zipfile

import openpyxl
import xlsxwriter

HEADING = ["客户名称", "联系电话", "身份证号"]


def tenants_openpyxl():
    # openpyxl names its parts by absolute paths and writes every text as an inline string
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "客户"
    sheet.append(HEADING)
    sheet.append(["张三", 13800138000, "110101199001011234"])
    sheet["A5"] = "北京市海淀区 李四"
    sheet["B5"] = "13800138001"
    sheet["C5"] = 0.5
    sheet["D5"] = 7
    other = book.create_sheet("其他")
    other["A1"] = "第二张表"
    book.save("tenants_openpyxl.xlsx")


def tenants_xlsxwriter():
    book = xlsxwriter.Workbook("tenants_xlsxwriter.xlsx")
    sheet = book.add_worksheet("客户")
    bold = book.add_format({"bold": True})
    sheet.write_row(0, 0, HEADING)
    sheet.write_string(1, 0, "张三")
    sheet.write_number(1, 1, 13800138000)
    sheet.write_string(1, 2, "110101199001011234")
    sheet.write_rich_string(4, 0, "北京市海淀区 ", bold, "李四")
    sheet.write_formula(4, 1, "=B2+1", None, 13800138001)
    sheet.write_number(4, 2, 0.5)
    sheet.write_number(4, 3, 7)
    book.add_worksheet("其他").write(0, 0, "第二张表")
    book.close()


def array_formulas():
    # array and spill formulas, each with its saved result
    book = xlsxwriter.Workbook("array_formulas.xlsx")
    sheet = book.add_worksheet("客户")
    sheet.write_row(0, 0, HEADING)
    sheet.write_row(1, 0, ["张三", "13800138000", "110101199001011234"])
    sheet.write_array_formula("E1:E1", "{=A1:A1}", None, "客户名称")
    sheet.write_dynamic_array_formula("F2:F3", "=LEN(A2:A3)", None, 2)
    sheet.write_row(2, 0, ["李四", "13900000000"])
    book.close()
    # as Excel saves them, calculated: without XlsxWriter's request to calculate everything on opening
    without_full_calculation("array_formulas.xlsx")


def without_full_calculation(name):
    with zipfile.ZipFile(name) as z:
        members = [(info, z.read(info.filename)) for info in z.infolist()]
    with zipfile.ZipFile(name, "w") as z:
        for info, data in members:
            if info.filename == "xl/workbook.xml":
                data = data.replace(b' fullCalcOnLoad="1"', b"")
            z.writestr(info, data)


def readings_openpyxl():
    # a batch reading workbook as an operator's script would save it; the cold-water previous reading is a
    # number stored as text
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.append(["抄表月份", "房号", "客户名称", "热水前刻度", "热水现刻度", "冷水前刻度", "冷水现刻度",
                  "电表前刻度", "电表现刻度", "燃气前刻度", "燃气现刻度", "管理处"])
    sheet.append(["201003", "A#101", "张三", 0, 0, "100", 112, 2000, 2150, 0, 0, "一处"])
    book.save("readings_openpyxl.xlsx")


CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
</Types>"""
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PACKAGE_RELS = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="%s/officeDocument" Target="/xl/workbook.xml"/>
</Relationships>""" % REL


def xlsx_by_hand(name, workbook, workbook_rels, members):
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", PACKAGE_RELS)
        z.writestr("xl/workbook.xml", workbook)
        z.writestr("xl/_rels/workbook.xml.rels", workbook_rels)
        for member, text in members.items():
            z.writestr(member, text)


WORKBOOK_TWO_SHEETS = """<?xml version="1.0" encoding="UTF-8"?>
<x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="%s">
<x:sheets><x:sheet name="客户" sheetId="2" r:id="rId7"/><x:sheet name="其他" sheetId="1" r:id="rId1"/></x:sheets>
</x:workbook>""" % REL


def hand_made():
    # the first sheet in workbook order lives in sheet2.xml, reached through "../"; prefixed element names; rows and
    # cells without numbers; shared strings with runs and a phonetic guide; inline runs; saved formula results
    rels = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="%(r)s/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId7" Type="%(r)s/worksheet" Target="./worksheets/../worksheets/sheet2.xml"/>
<Relationship Id="rId3" Type="%(r)s/sharedStrings" Target="/xl/sharedStrings.xml"/>
<Relationship Id="rId4" Type="%(r)s/hyperlink" Target="http://example.com/" TargetMode="External"/>
</Relationships>""" % {"r": REL}
    strings = """<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="4" uniqueCount="4">
<si><t>客户名称</t></si>
<si><r><rPr><b/></rPr><t xml:space="preserve">北京市海淀区 </t></r><r><t>李四</t></r><rPh sb="0" eb="1"><t>ペキン</t></rPh><phoneticPr fontId="1"/></si>
<si><t>25</t></si>
<si><t>第二张表</t></si>
</sst>"""
    first = """<?xml version="1.0" encoding="UTF-8"?>
<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>
<x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c><x:c t="inlineStr"><x:is><x:t>联系</x:t><x:r><x:t>电话</x:t></x:r></x:is></x:c></x:row>
<x:row><x:c t="inlineStr"><x:is><x:t>张三</x:t></x:is></x:c><x:c><x:v>13800138000</x:v></x:c><x:c t="s"><x:v>2</x:v></x:c></x:row>
<x:row r="5"><x:c r="A5" t="s"><x:v>1</x:v></x:c><x:c r="B5" t="str"><x:f>B2&amp;""</x:f><x:v>13800138001</x:v></x:c><x:c r="C5" t="b"><x:v>1</x:v></x:c><x:c r="D5" t="e"><x:v>#DIV/0!</x:v></x:c><x:c r="E5"><x:f>1/0</x:f></x:c></x:row>
</x:sheetData></x:worksheet>"""
    second = """<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="s"><v>3</v></c></row></sheetData></worksheet>"""
    xlsx_by_hand("hand_made.xlsx", WORKBOOK_TWO_SHEETS, rels, {
        "xl/sharedStrings.xml": strings,
        "xl/worksheets/sheet2.xml": first,
        "xl/worksheets/sheet1.xml": second,
    })


def one_sheet(name, sheet_xml, strings_xml=None):
    rels = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="%(r)s/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="%(r)s/sharedStrings" Target="sharedStrings.xml"/>
</Relationships>""" % {"r": REL}
    workbook = """<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="%s">
<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>""" % REL
    members = {"xl/worksheets/sheet1.xml": sheet_xml}
    if strings_xml is not None:
        members["xl/sharedStrings.xml"] = strings_xml
    xlsx_by_hand(name, workbook, rels, members)


SHEET_HEAD = '<?xml version="1.0" encoding="UTF-8"?>\n<worksheet ' \
             'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
SHEET_TAIL = "</sheetData></worksheet>"


def hostile_xlsx():
    # a character reference beyond Unicode
    one_sheet("bad_reference.xlsx", SHEET_HEAD + '<row r="1"><c r="A1" t="s"><v>0</v></c></row>' + SHEET_TAIL,
              '<?xml version="1.0" encoding="UTF-8"?><sst '
              'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>&#x110000;</t></si></sst>')
    # one shared string of 20 million characters, used by 3,003 cells
    rows = "".join('<row r="%d"><c r="A%d" t="s"><v>0</v></c><c r="B%d" t="s"><v>0</v></c>'
                   '<c r="C%d" t="s"><v>0</v></c></row>' % (r, r, r, r) for r in range(1, 1002))
    one_sheet("huge_string.xlsx", SHEET_HEAD + rows + SHEET_TAIL,
              '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml'
              '/2006/main"><si><t>' + "a" * 20000000 + "</t></si></sst>")


ODS_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2">
<office:body><office:spreadsheet><table:table table:name="Sheet1">"""
ODS_TAIL = "</table:table></office:spreadsheet></office:body></office:document-content>"


def ods(name, rows):
    with zipfile.ZipFile(name, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet",
                   compress_type=zipfile.ZIP_STORED)
        z.writestr("content.xml", ODS_HEAD + rows + ODS_TAIL, compress_type=zipfile.ZIP_DEFLATED)


def hostile_ods():
    ods("bad_reference.ods", '<table:table-row><table:table-cell office:value-type="string">'
                             '<text:p>&#99999999999;</text:p></table:table-cell></table:table-row>')
    # one cell repeated two billion times across, then one row repeated two billion times down
    ods("repeated.ods",
        '<table:table-row><table:table-cell table:number-columns-repeated="2000000000" office:value-type="string">'
        '<text:p>满</text:p></table:table-cell></table:table-row>'
        '<table:table-row table:number-rows-repeated="2000000000"><table:table-cell office:value-type="float" '
        'office:value="1"><text:p>1</text:p></table:table-cell></table:table-row>')
    # spaces, spans, line breaks and two paragraphs in one cell; a header row group
    ods("text_runs.ods",
        '<table:table-header-rows><table:table-row><table:table-cell office:value-type="string"><text:p>客户'
        '<text:s text:c="2"/><text:span>名称</text:span></text:p><text:p>第二段<text:line-break/>末</text:p>'
        '</table:table-cell><table:covered-table-cell/><table:table-cell office:value-type="boolean" '
        'office:boolean-value="true"><text:p>TRUE</text:p></table:table-cell></table:table-row>'
        '</table:table-header-rows>')


tenants_openpyxl()
tenants_xlsxwriter()
array_formulas()
readings_openpyxl()
hand_made()
hostile_xlsx()
hostile_ods()
