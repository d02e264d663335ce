"""Prints the cells of one sheet of an .xls (through xlrd) or .xlsx (through openpyxl) as JSON rows of
"kind:value", the way the exchange tests describe cells, so a test can see what those readers see."""
import json
import re
import sys


def unescaped(text):
    """openpyxl leaves the "_xHHHH_" form of characters XML cannot carry as it stands; Excel and
    LibreOffice show the character."""
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), text)


def number(value):
    if float(value).is_integer() and abs(value) < 1e15:
        return str(int(value))
    return repr(float(value))


def xls_rows(path, name):
    import xlrd
    sheet = xlrd.open_workbook(path).sheet_by_name(name)
    kinds = {xlrd.XL_CELL_EMPTY: "empty", xlrd.XL_CELL_BLANK: "empty", xlrd.XL_CELL_TEXT: "text",
             xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_BOOLEAN: "boolean", xlrd.XL_CELL_ERROR: "error"}
    rows = []
    for r in range(sheet.nrows):
        row = []
        for cell in sheet.row(r):
            kind = kinds[cell.ctype]
            if kind == "number":
                value = number(cell.value)
            elif kind == "boolean":
                value = "TRUE" if cell.value else "FALSE"
            elif kind == "error":
                value = xlrd.error_text_from_code[cell.value]
            else:
                value = cell.value
            row.append(kind + ":" + value)
        rows.append(row)
    return rows


def xlsx_rows(path, name):
    import openpyxl
    sheet = openpyxl.load_workbook(path)[name]
    rows = []
    for cells in sheet.iter_rows():
        row = []
        for cell in cells:
            if cell.value is None:
                row.append("empty:")
            elif cell.data_type == "f":
                row.append("formula:" + str(cell.value).lstrip("="))
            elif cell.data_type == "b":
                row.append("boolean:" + ("TRUE" if cell.value else "FALSE"))
            elif cell.data_type == "e":
                row.append("error:" + cell.value)
            elif cell.data_type == "n":
                row.append("number:" + number(cell.value))
            else:
                row.append("text:" + unescaped(str(cell.value)))
        rows.append(row)
    return rows


path, name = sys.argv[1], sys.argv[2]
rows = xlsx_rows(path, name) if path.lower().endswith(".xlsx") else xls_rows(path, name)
print(json.dumps(rows, ensure_ascii=False))
