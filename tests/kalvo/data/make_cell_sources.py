"""Writes cells.fods (LibreOffice) and cells.gnumeric (Gnumeric): the same cells in both, see README.md."""
from xml.sax.saxutils import escape


def note(length, word):
    text = ""
    i = 0
    while len(text) < length:
        text += "%s%d；" % (word, i)
        i += 1
    return text[:length]


NOTE1 = note(7000, "第一条备注")
NOTE2 = note(5000, "second 第二条")

FODS_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <number:date-style style:name="N1">
   <number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/>
   <number:text>-</number:text><number:day number:style="long"/><number:text> </number:text>
   <number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/>
   <number:text>:</number:text><number:seconds number:style="long"/>
  </number:date-style>
  <style:style style:name="date" style:family="table-cell" style:data-style-name="N1"/>
 </office:automatic-styles>
 <office:body>
  <office:spreadsheet>
"""


def s(text):
    return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % escape(text)


def f(number):
    return '<table:table-cell office:value-type="float" office:value="%s"><text:p>%s</text:p></table:table-cell>' % (number, number)


def b(value):
    v = "true" if value else "false"
    return '<table:table-cell office:value-type="boolean" office:boolean-value="%s"><text:p>%s</text:p></table:table-cell>' % (v, v.upper())


def formula(text, kind, value):
    value = str(value)
    attrs = {"float": 'office:value-type="float" office:value="%s"' % value,
             "string": 'office:value-type="string" office:string-value="%s"' % escape(value, {'"': "&quot;"}),
             "boolean": 'office:value-type="boolean" office:boolean-value="%s"' % value,
             "error": 'office:value-type="float" office:value="0"'}[kind]
    return '<table:table-cell table:formula="of:%s" %s><text:p>%s</text:p></table:table-cell>' % (
        escape(text, {'"': "&quot;"}), attrs, escape(value))


EMPTY_TEXT = '<table:table-cell table:formula="of:=&quot;&quot;" office:value-type="string" office:string-value=""><text:p></text:p></table:table-cell>'
DATE = ('<table:table-cell table:style-name="date" office:value-type="date" '
        'office:date-value="2024-03-15T13:45:30"><text:p>2024-03-15 13:45:30</text:p></table:table-cell>')

rows = [
    [s("名称"), s("数量"), s("小数"), s("负数"), s("圆周率")],
    [s("一号防区"), f(12), f(0.5), f(-12345678.25), f(3.14159)],
    [EMPTY_TEXT, b(True), b(False), formula("=1/0", "error", "#DIV/0!"), formula("=NA()", "error", "#N/A")],
    [DATE, formula("=[.B2]*2", "float", 24), formula('=[.A2]&"（门口）"', "string", "一号防区（门口）"),
     formula("=1>2", "boolean", "false"), formula('=""', "string", "")],
    [f(1), f(2), f(3), f(4), f(5)],
]
with open("cells.fods", "w", encoding="utf-8") as out:
    out.write(FODS_HEAD)
    out.write('   <table:table table:name="单元格">\n')
    for row in rows:
        out.write("    <table:table-row>%s</table:table-row>\n" % "".join(row))
    out.write("   </table:table>\n")
    out.write('   <table:table table:name="备注">\n')
    out.write("    <table:table-row>%s</table:table-row>\n" % s(NOTE1))
    out.write("    <table:table-row>%s</table:table-row>\n" % s(NOTE2))
    out.write("   </table:table>\n  </office:spreadsheet>\n </office:body>\n</office:document>\n")

# Gnumeric: ValueType 60 text, 40 number, 20 boolean; a cell starting with = is a formula.
cells = [
    (0, 0, 60, "名称"), (0, 1, 60, "数量"), (0, 2, 60, "小数"), (0, 3, 60, "负数"), (0, 4, 60, "圆周率"),
    (1, 0, 60, "一号防区"), (1, 1, 40, "12"), (1, 2, 40, "0.5"), (1, 3, 40, "-12345678.25"), (1, 4, 40, "3.14159"),
    (2, 0, None, '=""'), (2, 1, 20, "TRUE"), (2, 2, 20, "FALSE"), (2, 3, None, "=1/0"), (2, 4, None, "=NA()"),
    (3, 0, 40, "45366.573263888888"), (3, 1, None, "=B2*2"), (3, 2, None, '=A2&"（门口）"'), (3, 3, None, "=1>2"),
    (3, 4, None, '=""'),
    (4, 0, 40, "1"), (4, 1, 40, "2"), (4, 2, 40, "3"), (4, 3, 40, "4"), (4, 4, 40, "5"),
]


def gnumeric_cell(row, col, kind, text):
    kind_attr = ' ValueType="%d"' % kind if kind else ""
    fmt = ' ValueFormat="yyyy-mm-dd hh:mm:ss"' if (row, col) == (3, 0) else ""
    return '        <gnm:Cell Row="%d" Col="%d"%s%s>%s</gnm:Cell>\n' % (row, col, kind_attr, fmt, escape(text))


with open("cells.gnumeric", "w", encoding="utf-8") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">\n')
    out.write("  <gnm:SheetNameIndex><gnm:SheetName>单元格</gnm:SheetName><gnm:SheetName>备注</gnm:SheetName></gnm:SheetNameIndex>\n")
    out.write("  <gnm:Sheets>\n    <gnm:Sheet>\n      <gnm:Name>单元格</gnm:Name>\n      <gnm:MaxCol>4</gnm:MaxCol>\n")
    out.write("      <gnm:MaxRow>4</gnm:MaxRow>\n      <gnm:Cells>\n")
    out.write("".join(gnumeric_cell(*cell) for cell in cells))
    out.write("      </gnm:Cells>\n    </gnm:Sheet>\n    <gnm:Sheet>\n      <gnm:Name>备注</gnm:Name>\n")
    out.write("      <gnm:MaxCol>0</gnm:MaxCol>\n      <gnm:MaxRow>1</gnm:MaxRow>\n      <gnm:Cells>\n")
    out.write(gnumeric_cell(0, 0, 60, NOTE1) + gnumeric_cell(1, 0, 60, NOTE2))
    out.write("      </gnm:Cells>\n    </gnm:Sheet>\n  </gnm:Sheets>\n</gnm:Workbook>\n")
