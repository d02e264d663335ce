#!/bin/sh
# Remakes the cell fixtures of this folder with the programs README.md names; run once by hand, the
# tests read only the committed files.
set -e
cd "$(dirname "$0")"
/usr/bin/python3 make_cell_sources.py
work=$(mktemp -d)
HOME=$work soffice --headless --convert-to xls --outdir "$work" cells.fods
mv "$work/cells.xls" cells_libreoffice.xls
rm -rf "$work"
ssconvert cells.gnumeric cells_gnumeric.xls
ssconvert -T Gnumeric_Excel:excel_biff7 biff5_cells.gnumeric biff5_cells_gnumeric.xls
/usr/bin/python3 make_xlwt_cells.py
perl make_writeexcel_cells.pl
