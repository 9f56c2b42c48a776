"""How the expected values of formula_test.cpp were made (a developer's
check, not run by the tests): the test's data cells and formulas are
written with openpyxl, LibreOffice recalculates the workbook headless,
and the values it computed are printed as the test's table rows.

    python3 libreoffice_formulas.py formula_test.cpp OUT_FOLDER

The formulas are read from the test's tables (the lines starting with
{R"(=...); those written {R"({=...})" are array formulas, each in a cell of
its own); the data cells from its DATA block.
"""
import datetime
import os
import re
import subprocess
import sys

import openpyxl


def read_test(path):
    source = open(path, encoding="utf-8").read()
    data = re.search(r"// DATA BEGIN\n(.*?)// DATA END", source, re.S).group(1)
    cells = re.findall(r'\{"([^"]+)", "([A-Z]+[0-9]+)", (R"\((.*?)\)"|"((?:[^"\\]|\\.)*)")\}', data)
    formulas = re.findall(r'^\s*\{R"\((\{?=.*?)\)",', source, re.M)
    return [(sheet, where, raw or plain.replace('\\"', '"')) for sheet, where, _, raw, plain in cells], formulas


# As a user types it: "'5" is the text 5, "2024-01-15" a date.
def typed(text):
    if text.startswith("="):
        return text
    if text.startswith("'"):
        return text[1:]
    if re.fullmatch(r"\d{4}-\d{2}-\d{2}", text):
        return datetime.date.fromisoformat(text)
    if text in ("TRUE", "FALSE"):
        return text == "TRUE"
    try:
        return float(text) if "." in text else int(text)
    except ValueError:
        return text


def main(test, folder):
    cells, formulas = read_test(test)
    book = openpyxl.Workbook()
    book.active.title = "公式"
    for sheet, where, text in cells:
        if sheet not in book.sheetnames:
            book.create_sheet(sheet)
        book[sheet][where] = typed(text)
    for row, formula in enumerate(formulas, start=1):
        cell = book["公式"].cell(row=row, column=1)
        if formula.startswith("{"):
            book["公式"].formula_attributes[cell.coordinate] = {"t": "array", "ref": cell.coordinate}
            formula = formula[1:-1]
        cell.value = formula
    made = os.path.join(folder, "cases.xlsx")
    book.save(made)
    out = os.path.join(folder, "calc")
    subprocess.run(["soffice", "--headless", "--calc", "--convert-to", "xlsx", "--outdir", out, made],
                   check=True, capture_output=True)
    values = openpyxl.load_workbook(os.path.join(out, "cases.xlsx"), data_only=True)["公式"]
    for row, formula in enumerate(formulas, start=1):
        value = values.cell(row=row, column=1).value
        if isinstance(value, bool):
            shown = "TRUE" if value else "FALSE"
        elif isinstance(value, float) and value.is_integer():
            shown = str(int(value))
        else:
            shown = str(value)
        print(f'    {{R"({formula})", "{shown}"}},')


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
