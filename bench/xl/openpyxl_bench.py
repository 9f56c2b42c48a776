"""openpyxl's side of bench/xl.

  read FILE        -> seconds to load FILE read-only and take every row of every sheet
  write ROWS FILE  -> seconds to save ROWS voucher rows with a write-only workbook
"""
import datetime
import sys
import time

import openpyxl

SUMMARIES = ["收到货款", "支付供应商款项", "计提本月工资", "报销差旅费", "结转销售成本",
             "计提折旧", "银行手续费", "预付房租", "收回应收账款", "缴纳增值税"]
ACCOUNTS = [("1001", "库存现金"), ("1002", "银行存款"), ("1122", "应收账款"), ("2202", "应付账款"),
            ("2211", "应付职工薪酬"), ("6001", "主营业务收入"), ("6401", "主营业务成本"), ("6602", "管理费用")]


def read(path):
    start = time.perf_counter()
    book = openpyxl.load_workbook(path, read_only=True)
    cells = 0
    for sheet in book.worksheets:
        for row in sheet.iter_rows(values_only=True):
            cells += len(row)
    book.close()
    print(f"{time.perf_counter() - start:.3f} {cells}")


def write(rows, path):
    start = time.perf_counter()
    book = openpyxl.Workbook(write_only=True)
    ws = book.create_sheet("凭证")
    ws.append(["日期", "凭证号", "摘要", "科目编码", "科目名称", "借方", "贷方", "方向", "余额", "序号"])
    first = datetime.date(2024, 1, 1)
    for n in range(rows):
        code, name = ACCOUNTS[n % 8]
        amount = (n % 9973) * 1.25 + 0.01
        ws.append([first + datetime.timedelta(days=n % 366), f"记-{n // 4 + 1}", f"{SUMMARIES[n % 10]}{n % 500}",
                   code, name, amount if n % 2 else 0, 0 if n % 2 else amount, "借" if n % 2 else "贷",
                   amount * 3, n + 1])
    book.save(path)
    print(f"{time.perf_counter() - start:.3f}")


if __name__ == "__main__":
    if sys.argv[1] == "read":
        read(sys.argv[2])
    else:
        write(int(sys.argv[2]), sys.argv[3])
