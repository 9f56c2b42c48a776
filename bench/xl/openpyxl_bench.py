"""openpyxl's side of bench/xl: ROWS FILE -> prints write and read seconds.

Writes the same voucher rows with a write-only workbook, then loads them
read-only and touches every cell.
"""
import datetime
import sys
import time

import openpyxl

SUMMARIES = ["收到货款", "支付供应商款项", "计提本月工资", "报销差旅费", "结转销售成本",
             "计提折旧", "银行手续费", "预付房租", "收回应收账款", "缴纳增值税"]
ACCOUNTS = [("1001", "库存现金"), ("1002", "银行存款"), ("1122", "应收账款"), ("2202", "应付账款"),
            ("2211", "应付职工薪酬"), ("6001", "主营业务收入"), ("6401", "主营业务成本"), ("6602", "管理费用")]


def main(rows, path):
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
    write = time.perf_counter() - start

    start = time.perf_counter()
    book = openpyxl.load_workbook(path, read_only=True)
    total = 0
    for row in book["凭证"].iter_rows(values_only=True):
        if isinstance(row[5], (int, float)):
            total += row[5]
    book.close()
    read = time.perf_counter() - start
    print(f"{write:.3f} {read:.3f}")


if __name__ == "__main__":
    main(int(sys.argv[1]), sys.argv[2])
