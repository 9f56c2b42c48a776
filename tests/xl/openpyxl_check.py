"""Second reader for the spreadsheet layer's tests (Debian's python3-openpyxl).

dump FILE     prints sheets, cells, merges and hidden rows, one per line
values FILE   the same with each formula's saved value instead of the formula
borders FILE  prints each cell's border sides with a line: style and colour
make FILE     writes the fixture that the layer is asked to read
named FILE    writes sheets 甲 and 乙 with a formula on a defined name
arrays FILE BLOCK...  makes the formula at the top left of each block of
              the first sheet ("A1", "C1:D4") an array formula over the block
array_formulas FILE   prints every array formula: sheet, cell, block, formula
"""
import datetime
import sys

import openpyxl
from openpyxl.styles import Border, Font, PatternFill, Side
from openpyxl.workbook.defined_name import DefinedName


def dump(path, data_only=False):
    book = openpyxl.load_workbook(path, data_only=data_only)
    for ws in book.worksheets:
        print(f"sheet\t{ws.title}\t{ws.sheet_state}")
        for row in ws.iter_rows():
            for cell in row:
                value = cell.value
                if value is None:
                    continue
                if isinstance(value, bool):
                    kind = "bool"
                elif isinstance(value, (int, float)):
                    kind = "num"
                elif isinstance(value, datetime.datetime):
                    kind, value = "date", value.date().isoformat()
                elif isinstance(value, str) and value.startswith("="):
                    kind = "formula"
                else:
                    kind = "str"
                print(f"cell\t{cell.coordinate}\t{kind}\t{value}")
        for merge in ws.merged_cells.ranges:
            print(f"merge\t{merge.coord}")
        for index, dim in sorted(ws.row_dimensions.items()):
            if dim.hidden:
                print(f"hidden_row\t{index}")
        setup = ws.page_setup
        if setup.paperSize is not None:
            fit = ws.sheet_properties.pageSetUpPr
            print(f"page\tpaper={setup.paperSize} orientation={setup.orientation} "
                  f"fit={bool(fit and fit.fitToPage)} wide={setup.fitToWidth} tall={setup.fitToHeight} "
                  f"left={ws.page_margins.left:.4f} centred={ws.print_options.horizontalCentered} "
                  f"bw={setup.blackAndWhite} titles={ws.print_title_rows}")


def borders(path):
    book = openpyxl.load_workbook(path)
    for ws in book.worksheets:
        for row in ws.iter_rows():
            for cell in row:
                sides = []
                for name in ("left", "top", "right", "bottom"):
                    side = getattr(cell.border, name)
                    if side is None or not side.style:
                        continue
                    color = side.color
                    automatic = color is None or (color.type == "indexed" and color.indexed == 64)
                    sides.append(f"{name}={side.style}:{'auto' if automatic else color.rgb}")
                if sides:
                    print(f"{ws.title}!{cell.coordinate}\t{' '.join(sides)}")


def make(path):
    book = openpyxl.Workbook()
    ws = book.active
    ws.title = "科目余额表"
    ws.append(["科目编码", "科目名称", "期末余额", "日期"])
    ws.append(["1001", "库存现金", 1500.25, datetime.date(2024, 1, 31)])
    ws["C3"] = "=SUM(C1:C2)"
    ws.merge_cells("A4:B5")
    ws["A4"] = "合并"
    ws.row_dimensions[6].hidden = True
    ws["A7"] = "红"
    ws["A7"].fill = PatternFill("solid", fgColor="FFFF0000")
    ws["A7"].font = Font(bold=True)
    ws["A7"].border = Border(left=Side(style="mediumDashed", color="FF00B050"), bottom=Side(style="double"))
    book.create_sheet("隐藏").sheet_state = "hidden"
    book.create_sheet("深藏").sheet_state = "veryHidden"
    book.save(path)


def named(path):
    book = openpyxl.Workbook()
    book.active.title = "甲"
    book["甲"]["A1"] = "=税率*100"
    book.create_sheet("乙")["A1"] = 0.13
    book.defined_names.append(DefinedName("税率", attr_text="乙!$A$1"))
    book.save(path)


def arrays(path, *blocks):
    book = openpyxl.load_workbook(path)
    ws = book.worksheets[0]
    for block in blocks:
        ws.formula_attributes[block.split(":")[0]] = {"t": "array", "ref": block}
    book.save(path)


def array_formulas(path):
    book = openpyxl.load_workbook(path)
    for ws in book.worksheets:
        for cell, attributes in sorted(ws.formula_attributes.items()):
            if attributes.get("t") == "array":
                print(f"array\t{ws.title}\t{cell}\t{attributes['ref']}\t{ws[cell].value}")


if __name__ == "__main__":
    commands = {"dump": dump, "values": lambda path: dump(path, True), "borders": borders, "make": make,
                "named": named, "arrays": arrays, "array_formulas": array_formulas}
    commands[sys.argv[1]](*sys.argv[2:])
