#!/usr/bin/python3
# Makes the small workbooks the reader tests open: tenants.ods (by hand, as a zip) and tenants.xls (python3-xlwt).
# Run once with Debian's python3 (apt-get install python3-xlwt); the files are kept beside this script.
import zipfile

import xlwt

CONTENT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2">
<office:body><office:spreadsheet>
<table:table table:name="客户">
<table:table-row>
 <table:table-cell office:value-type="string"><text:p>客户名称</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>联系电话</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>身份证号</text:p></table:table-cell>
</table:table-row>
<table:table-row>
 <table:table-cell office:value-type="string"><text:p>张三</text:p></table:table-cell>
 <table:table-cell office:value-type="float" office:value="13800138000"><text:p>13800138000</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>110101199001011234</text:p></table:table-cell>
</table:table-row>
<table:table-row table:number-rows-repeated="2"><table:table-cell table:number-columns-repeated="3"/></table:table-row>
<table:table-row>
 <table:table-cell office:value-type="string"><text:p>北京市海淀区 李四</text:p></table:table-cell>
 <table:table-cell table:formula="of:=[.B2]+1" office:value-type="float" office:value="13800138001"><text:p>13800138001</text:p></table:table-cell>
 <table:table-cell office:value-type="float" office:value="0.5"><text:p>0.5</text:p></table:table-cell>
 <table:table-cell office:value-type="date" office:date-value="2010-04-05"><text:p>2010-04-05</text:p></table:table-cell>
</table:table-row>
<table:table-row table:number-rows-repeated="1048570"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>
</table:table>
<table:table table:name="其他">
<table:table-row><table:table-cell office:value-type="string"><text:p>第二张表</text:p></table:table-cell></table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document-content>
"""

MANIFEST = """<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
 <manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
</manifest:manifest>
"""

with zipfile.ZipFile("tenants.ods", "w") as z:
    z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet",
               compress_type=zipfile.ZIP_STORED)
    z.writestr("META-INF/manifest.xml", MANIFEST, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr("content.xml", CONTENT, compress_type=zipfile.ZIP_DEFLATED)

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("客户")
for col, caption in enumerate(["客户名称", "联系电话", "身份证号"]):
    sheet.write(0, col, caption)
sheet.write(1, 0, "张三")
sheet.write(1, 1, 13800138000)
sheet.write(1, 2, "110101199001011234")
sheet.write(4, 0, "北京市海淀区 李四")
sheet.write(4, 1, xlwt.Formula("B2+1"))
sheet.write(4, 2, 0.5)
sheet.write(4, 3, 7)
other = book.add_sheet("其他")
other.write(0, 0, "第二张表")
book.save("tenants.xls")
