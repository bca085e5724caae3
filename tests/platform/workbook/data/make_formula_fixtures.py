#!/usr/bin/python3
# Makes the workbooks of both imports whose formulas are saved partly without their results, as a program that
# calculates nothing saves them: formula_tenants.xlsx/.ods and formula_readings.xlsx/.ods, by hand as zip files.
# Run once here with Debian's python3; the files are committed.
import zipfile
from xml.sax.saxutils import escape

TENANT_HEADING = ["客户名称", "联系电话", "身份证号"]
READING_HEADING = ["抄表月份", "房号", "客户名称", "热水前刻度", "热水现刻度", "冷水前刻度", "冷水现刻度",
                   "电表前刻度", "电表现刻度", "煤气前刻度", "煤气现刻度", "管理处"]


# A cell is a text, a number, or a formula: ("=", formula, saved result or None).
def formula(text, result=None):
    return ("=", text, result)


TENANTS = [
    TENANT_HEADING,
    ["张三", 13800138000, "110101199001011234"],
    ["李四", formula("B2+1"), "110101199001011235"],  # saved without its result
    ["王五", formula("B2+2", 13800138002), "110101199001011236"],
]

READINGS = [
    READING_HEADING,
    ["201003", "A#101", "张三", 0, 0, formula("60"), 65, 2000, 2150, 0, 0, "一处"],  # previous cold water unsaved
    ["201003", "A#101", "张三", 0, 0, formula("100", 100), 112, 2000, 2150, 0, 0, "一处"],
]


def column_name(index):
    return "ABCDEFGHIJKL"[index]


def xlsx_cell(ref, value):
    if isinstance(value, tuple):
        saved = "" if value[2] is None else "<v>%s</v>" % value[2]
        return '<c r="%s"><f>%s</f>%s</c>' % (ref, escape(value[1]), saved)
    if isinstance(value, str):
        return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, escape(value))
    return '<c r="%s"><v>%s</v></c>' % (ref, value)


def write_xlsx(name, rows):
    sheet_rows = []
    for r, row in enumerate(rows, start=1):
        cells = "".join(xlsx_cell("%s%d" % (column_name(c), r), v) for c, v in enumerate(row))
        sheet_rows.append('<row r="%d">%s</row>' % (r, cells))
    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    parts = {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8"?>\n'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>',
        "_rels/.rels":
            '<?xml version="1.0" encoding="UTF-8"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel,
        "xl/workbook.xml":
            '<?xml version="1.0" encoding="UTF-8"?>\n'
            '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets>'
            '</workbook>' % (main, rel),
        "xl/_rels/workbook.xml.rels":
            '<?xml version="1.0" encoding="UTF-8"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/></Relationships>' % rel,
        "xl/worksheets/sheet1.xml":
            '<?xml version="1.0" encoding="UTF-8"?>\n'
            '<worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (main, "".join(sheet_rows)),
    }
    with zipfile.ZipFile(name, "w", compression=zipfile.ZIP_DEFLATED) as z:
        for part, text in parts.items():
            z.writestr(part, text)


def ods_cell(value):
    if isinstance(value, tuple):
        if value[2] is None:
            return '<table:table-cell table:formula="of:=%s"/>' % escape(value[1])
        return ('<table:table-cell table:formula="of:=%s" office:value-type="float" office:value="%s">'
                '<text:p>%s</text:p></table:table-cell>' % (escape(value[1]), value[2], value[2]))
    if isinstance(value, str):
        return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % escape(value)
    return ('<table:table-cell office:value-type="float" office:value="%s"><text:p>%s</text:p></table:table-cell>'
            % (value, value))


def write_ods(name, rows):
    table_rows = "".join("<table:table-row>%s</table:table-row>" % "".join(ods_cell(v) for v in row)
                         for row in rows)
    content = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
        'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
        'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
        'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2">'
        '<office:body><office:spreadsheet><table:table table:name="Sheet1">%s</table:table>'
        '</office:spreadsheet></office:body></office:document-content>' % table_rows)
    with zipfile.ZipFile(name, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet",
                   compress_type=zipfile.ZIP_STORED)
        z.writestr("content.xml", content, compress_type=zipfile.ZIP_DEFLATED)


write_xlsx("formula_tenants.xlsx", TENANTS)
write_ods("formula_tenants.ods", TENANTS)
write_xlsx("formula_readings.xlsx", READINGS)
write_ods("formula_readings.ods", READINGS)
