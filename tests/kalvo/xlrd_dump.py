"""Prints every sheet of an .xls file as xlrd reads it, as JSON.

[{"name": NAME, "rows": [[[TYPE, VALUE], ...], ...]}, ...] where TYPE is the name of xlrd's cell type
(empty, text, number, date, bool, error, blank). xlrd's warnings about the file go to standard error.
"""
import json
import sys

import xlrd

TYPES = {
    xlrd.XL_CELL_EMPTY: "empty",
    xlrd.XL_CELL_TEXT: "text",
    xlrd.XL_CELL_NUMBER: "number",
    xlrd.XL_CELL_DATE: "date",
    xlrd.XL_CELL_BOOLEAN: "bool",
    xlrd.XL_CELL_ERROR: "error",
    xlrd.XL_CELL_BLANK: "blank",
}

book = xlrd.open_workbook(sys.argv[1], formatting_info=True, logfile=sys.stderr, verbosity=0)
sheets = []
for sheet in book.sheets():
    rows = [[[TYPES[cell.ctype], cell.value] for cell in sheet.row(r)] for r in range(sheet.nrows)]
    sheets.append({"name": sheet.name, "rows": rows})
json.dump(sheets, sys.stdout)
