#!/usr/bin/python3
"""The database reads that generating every paper needs, done by the plainest
means: SQLite's own statements over exactly the columns and rows generation
reads, on a project's dg.mdb after its papers were generated.

    bench/generation/floor.py PROJECT/dg.mdb

Added to a plain open and save of the generated papers, this is the least
that generation would cost reading on the thread that fills and saves the
papers; generation reads on helper threads meanwhile."""

import sqlite3
import statistics
import sys
import time


def timed(read, runs=3):
    seconds = []
    for _ in range(runs):
        start = time.perf_counter()
        read()
        seconds.append(time.perf_counter() - start)
    return statistics.median(seconds)


db = sqlite3.connect(sys.argv[1])
codes = [row[0] for row in db.execute("select distinct dgcode from 凭证表 where dgcode <> ''")]


def movements():  # every voucher line's code, month and credit, once
    db.execute("select count(科目编码), sum(length(科目编码)), sum(月份), sum(贷方) from 凭证表").fetchall()


def cutoff():  # per paper: its 15 latest lines' months on the code index, then the lines of those months
    for code in codes:
        latest = db.execute("select 年份, 月份 from 凭证表 where dgcode=? order by 年份 collate nocase desc, "
                            "月份 collate nocase desc limit 15", (code,)).fetchall()
        if len(latest) == 15:
            year, month = latest[-1]
            # Later years, then the later months of the year: each a stretch of the index (whose collation
            # the comparisons take, or it would not serve them).
            db.execute("select count(id), sum(length(凭证编号)), sum(日期) from 凭证表 where dgcode=? and "
                       "年份>? collate nocase", (code, year)).fetchall()
            db.execute("select count(id), sum(length(凭证编号)), sum(日期) from 凭证表 where dgcode=? and "
                       "年份=? collate nocase and 月份>=? collate nocase", (code, year, month)).fetchall()
        else:
            db.execute("select count(id), sum(length(凭证编号)), sum(日期) from 凭证表 where dgcode=?",
                       (code,)).fetchall()


def check():  # per paper: its sampled lines on the code index
    for code in codes:
        db.execute("select count(*), sum(length(摘要)) from 凭证表 where 抽凭标志 and dgcode=?", (code,)).fetchall()


def accounts():  # the balance table once, for the detail and audited-figures sheets
    db.execute("select count(*), sum(length(代码)), sum(length(长科目名)), sum(期初), sum(期末), "
               "sum(length(upper(trim(对应底稿文件)))) from DG7").fetchall()


total = 0
for name, read in [("movements", movements), ("cutoff", cutoff), ("check", check), ("accounts", accounts)]:
    seconds = timed(read)
    total += seconds
    print("%-10s %.3f s" % (name, seconds))
print("reads\t%.3f" % total)
