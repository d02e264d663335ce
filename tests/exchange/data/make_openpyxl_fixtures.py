import openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "设备表"
ws["A1"] = "名称"; ws["B1"] = "密码"; ws["C1"] = "时间"
ws["A2"] = "=1+1"
ws["A2"].data_type = "s"
ws["B2"] = "0000"
ws["C2"] = 45000.75
ws["A4"] = True
ws["C4"] = "一,二\"三\""
ws["E7"] = -60
other = wb.create_sheet("备注")
other["A1"] = 5
other["A2"] = "=A1*2"
wb.save("openpyxl_site.xlsx")
big = openpyxl.Workbook()
big.active.title = "设备表"
big.active.cell(row=65537, column=1, value="x")
big.save("openpyxl_row_65537.xlsx")
wide = openpyxl.Workbook()
wide.active.title = "设备表"
wide.active.cell(row=65536, column=256, value="最后")
wide.save("openpyxl_last_cell.xlsx")
wider = openpyxl.Workbook()
wider.active.title = "设备表"
wider.active.cell(row=1, column=257, value="x")
wider.save("openpyxl_column_257.xlsx")
