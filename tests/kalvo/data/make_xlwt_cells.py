"""Writes cells_xlwt.xls with python3-xlwt (Debian 12): run with /usr/bin/python3 in this folder."""
import datetime

import xlwt

from make_cell_sources import NOTE1, NOTE2

book = xlwt.Workbook(encoding="utf-8")
cells = book.add_sheet("单元格")
for col, name in enumerate(["名称", "数量", "小数", "负数", "圆周率"]):
    cells.write(0, col, name)
for col, value in enumerate(["一号防区", 12, 0.5, -12345678.25, 3.14159]):
    cells.write(1, col, value)
cells.row(2).set_cell_text(0, "")
cells.write(2, 1, True)
cells.write(2, 2, False)
cells.row(2).set_cell_error(3, "#DIV/0!")
cells.row(2).set_cell_error(4, 0x2A)
date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm:ss")
cells.write(3, 0, datetime.datetime(2024, 3, 15, 13, 45, 30), date_style)
cells.write(3, 1, xlwt.Formula("B2*2"))
for col in range(5):
    cells.write(4, col, col + 1)
notes = book.add_sheet("备注")
notes.write(0, 0, NOTE1)
notes.write(1, 0, NOTE2)
book.save("cells_xlwt.xls")
