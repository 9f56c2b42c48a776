-- The empty project database (MB.DAT). Creating a project copies it to the
-- project folder as dg.mdb, so every table and saved query that the add-in
-- and ledgerscope read must be here. A project database holds one project;
-- xmid is carried on the rows all the same and some statements filter on it.
--
-- Sizes: codes get 100 characters, names and texts 255 (the most a Jet text
-- holds) so that no imported row is refused at post for a long cell; the
-- sheet copier cuts texts to these sizes.

-- The trial balance: one row per account, and per auxiliary item once they
-- are merged (isxm).
CREATE TABLE DG7 (
    xmid TEXT(10),
    代码 TEXT(100),
    科目名称 TEXT(255),
    借贷方向 TEXT(20),
    期初 DOUBLE,
    借方发生 DOUBLE,
    贷方发生 DOUBLE,
    期末 DOUBLE,
    顺序号 INTEGER,
    ID COUNTER,
    isxm YESNO,
    对应底稿文件 TEXT(255),
    ZDWIDE INTEGER,
    一级科目代码 TEXT(100),
    一级科目名称 TEXT(255),
    长科目名 TEXT(255),
    IS现金 YESNO,
    is审定表 YESNO,
    报表代码 TEXT(50),
    核算项目名称 TEXT(255),
    核算项目代码 TEXT(100)
);

-- The voucher lines. Lines that carry only 全凭证号 are the separators the
-- cash-flow matching adds per cash voucher.
CREATE TABLE 凭证表 (
    id COUNTER,
    xmid TEXT(10),
    日期 DATETIME,
    年份 INTEGER,
    月份 INTEGER,
    凭证类型 TEXT(50),
    凭证编号 TEXT(50),
    内编号 TEXT(50),
    科目编码 TEXT(100),
    科目名称 TEXT(255),
    摘要 TEXT(255),
    借方 DOUBLE,
    贷方 DOUBLE,
    对方科目 TEXT(255),
    全凭证号 TEXT(100),
    一级编码 TEXT(100),
    一级名称 TEXT(255),
    二级代码 TEXT(100),
    dgcode TEXT(50),
    抽凭标志 YESNO,
    项目核算类型 TEXT(100),
    项目核算代码 TEXT(100),
    项目核算名称 TEXT(255),
    现金否 YESNO,
    xjpz YESNO,
    fitnum TEXT(50),
    判断依据 TEXT(10),
    现金流量 TEXT(255),
    经营其他 TEXT(255)
);

-- A paper's voucher lines by paper code: the voucher-check sheet picks the
-- sampled ones and the cut-off sheet the latest months from the index
-- alone, and reads only those lines of the table.
CREATE INDEX 凭证表底稿 ON 凭证表 (dgcode, 年份, 月份, 抽凭标志);

-- The account-to-working-paper mapping of the project: one row per
-- first-level account, plus the sub-account rows of an expansion
-- (明细代码 set).
CREATE TABLE 项目对应关系 (
    xmid TEXT(10),
    代码 TEXT(100),
    科目名称 TEXT(255),
    明细代码 TEXT(100),
    明细名称 TEXT(255),
    借贷方向 TEXT(20),
    底稿名称 TEXT(255),
    对方科目 TEXT(255),
    is现金 YESNO,
    借方现金流量 TEXT(255),
    贷方现金流量 TEXT(255),
    借方流量其他 TEXT(255),
    贷方流量其他 TEXT(255),
    二级关键字 TEXT(255),
    is增加 YESNO,
    报表代码 TEXT(50),
    报表项目 TEXT(255),
    dgcode TEXT(50),
    iseachmonth YESNO
);

-- The cash-flow working copy of the mapping, rebuilt each time the
-- cash-flow mapping dialog opens.
CREATE TABLE 现金流对应关系 (
    xmid TEXT(10),
    代码 TEXT(100),
    明细代码 TEXT(100),
    科目名称 TEXT(255),
    明细名称 TEXT(255),
    借贷方向 TEXT(20),
    底稿名称 TEXT(255),
    对方科目 TEXT(255),
    is现金 YESNO,
    借方现金流量 TEXT(255),
    贷方现金流量 TEXT(255),
    借方流量其他 TEXT(255),
    贷方流量其他 TEXT(255),
    二级关键字 TEXT(255),
    is增加 YESNO,
    报表代码 TEXT(50),
    报表项目 TEXT(255),
    dgcode TEXT(50),
    iseachmonth YESNO
);

-- The template mapping, per template set (mbid): ties learned from account
-- names. Shipped rows come with the seed.
CREATE TABLE 科目底稿对应表 (
    mbid TEXT(3),
    科目名称 TEXT(255),
    底稿名称 TEXT(255),
    借方现金流量 TEXT(255),
    贷方现金流量 TEXT(255),
    借方流量其他 TEXT(255),
    贷方流量其他 TEXT(255),
    报表代码 TEXT(50),
    报表项目 TEXT(255)
);

-- The working papers of each template set and their paper codes (顺序号).
CREATE TABLE dgfileinfo (
    底稿名称 TEXT(255),
    顺序号 TEXT(50),
    mbid TEXT(3),
    iseachmonth YESNO
);

-- The last sampling run: one row per draw of a voucher line (id).
CREATE TABLE 抽凭表 (
    id INTEGER,
    借方 DOUBLE,
    贷方 DOUBLE,
    抽凭标志 YESNO,
    RECORDNO COUNTER
);

-- Auxiliary-item balances from the outside audit software's export.
CREATE TABLE dxnxmyeb (
    科目名称 TEXT(255),
    科目编号 TEXT(100),
    核算项目类型编号 TEXT(100),
    核算项目类型名称 TEXT(100),
    借贷方向 TEXT(20),
    核算项目编号 TEXT(100),
    核算项目名称 TEXT(255),
    未审期初数 DOUBLE,
    未审借方发生额 DOUBLE,
    未审贷方发生额 DOUBLE,
    未审期末数 DOUBLE,
    isuser YESNO,
    一级代码 TEXT(100),
    底稿名称 TEXT(255),
    顺序号 INTEGER,
    newkm TEXT(100)
);

-- Auxiliary-item voucher lines from the same export.
CREATE TABLE dxnxmpzb (
    科目名称 TEXT(255),
    科目编号 TEXT(100),
    凭证种类 TEXT(50),
    会计月 INTEGER,
    凭证编号 TEXT(50),
    编号 TEXT(50),
    业务说明 TEXT(255),
    核算项目类型编号 TEXT(100),
    核算项目类型名称 TEXT(100),
    核算项目ID TEXT(100),
    核算项目名称 TEXT(255),
    借方发生额 DOUBLE,
    贷方发生额 DOUBLE,
    记账时间 DATETIME,
    isuser YESNO,
    newkm TEXT(100)
);

-- The item types chosen for merging. The settings form drops and creates it
-- on every confirmation; it ships empty so that a merge before any choice
-- finds no rows instead of no table.
CREATE TABLE tmp_xm (
    核算项目类型名称 TEXT(100),
    科目编号 TEXT(30)
);

-- ledgerscope: voucher lines with their auxiliary items (the voucher
-- columns of 凭证表 plus the item columns).
CREATE TABLE 项目凭证表 (
    id COUNTER,
    xmid TEXT(10),
    日期 DATETIME,
    年份 INTEGER,
    月份 INTEGER,
    凭证类型 TEXT(50),
    凭证编号 TEXT(50),
    内编号 TEXT(50),
    科目编码 TEXT(100),
    科目名称 TEXT(255),
    摘要 TEXT(255),
    借方 DOUBLE,
    贷方 DOUBLE,
    对方科目 TEXT(255),
    全凭证号 TEXT(100),
    一级编码 TEXT(100),
    一级名称 TEXT(255),
    二级代码 TEXT(100),
    dgcode TEXT(50),
    抽凭标志 YESNO,
    项目核算类型 TEXT(100),
    项目核算代码 TEXT(100),
    项目核算名称 TEXT(255)
);

-- ledgerscope: the auxiliary-item types per account, rebuilt each time its
-- window opens.
CREATE TABLE TMP核算项目 (
    ID COUNTER,
    xid TEXT(10),
    dm TEXT(100),
    mc TEXT(255),
    类型 TEXT(100),
    名称示例 TEXT(255),
    是否关联 YESNO
);

-- The lines of the cash-flow statement, in statement order (ID). Shipped
-- rows come with the seed; the computation writes 金额 only.
CREATE TABLE 现金流量表项目 (
    现金流量项目 TEXT(255),
    金额 DOUBLE,
    现金流量简称 TEXT(255),
    ID COUNTER,
    标识 TEXT(10),
    公式 TEXT(255)
);

-- Work table of the cash-flow computation: net debit per item.
CREATE TABLE XYZ (
    PZH TEXT(255),
    JE DOUBLE
);

-- Work list of the cash-voucher classification.
CREATE TABLE xjcount (
    凭证号 TEXT(100),
    一级代码 TEXT(100)
);

-- The working papers to generate: one row per paper named in the mapping.
-- The paper's side is the side of its principal account, the first-level
-- account with the lowest code among its accounts: a contra account such
-- as 累计折旧 never turns an asset paper into a credit paper. "借方" and
-- "贷方" read as 借 and 贷; when the principal account's side reads as
-- neither ("平", blank), the template set's naming decides: papers whose
-- name begins with Z are debit papers. The key sorts by code, first-level
-- row before sub-accounts, and ends with the side's first character.
-- bzf is -1 when the paper's detail sheet is by month, else 0.
CREATE VIEW A对应底稿 AS
SELECT 底稿名称,
       IIf(Right(Min(Trim(代码) & " " & IIf(Trim(明细代码 & "") = "", "0", "1" & Trim(明细代码)) & " " &
                     Left(Trim(借贷方向 & ""), 1)), 1) IN ("借", "贷"),
           Right(Min(Trim(代码) & " " & IIf(Trim(明细代码 & "") = "", "0", "1" & Trim(明细代码)) & " " &
                     Left(Trim(借贷方向 & ""), 1)), 1),
           IIf(UCase(Left(Trim(底稿名称), 1)) = "Z", "借", "贷")) AS 借贷方向,
       -Max(Abs(iseachmonth)) AS bzf
FROM 项目对应关系
WHERE Trim(底稿名称) <> ""
GROUP BY 底稿名称;

-- First-level codes whose accounts go to more than one paper or report
-- line: 数量 counts the distinct pairs among the code's mapping rows. Only
-- those accounts are listed by their sub-accounts on the audited-figures
-- sheet (and in the trial balance); an account expanded in the mapping
-- dialog whose sub-accounts keep its paper and report line stays one row.
CREATE VIEW A科目一对多 AS
SELECT 代码 AS 一级科目代码, Count(*) AS 数量
FROM (SELECT DISTINCT Trim(代码) AS 代码, Trim(底稿名称 & "") AS 底稿, Trim(报表代码 & "") AS 报表
      FROM 项目对应关系) AS t
GROUP BY 代码;

-- Credit movement by month (columns 1 to 12) for every code of the trial
-- balance, so the monthly detail join keeps each account; a code without
-- voucher lines has empty months.
CREATE VIEW a贷方分月 AS
SELECT d.代码 AS 科目编码,
       m.[1] AS [1], m.[2] AS [2], m.[3] AS [3], m.[4] AS [4],
       m.[5] AS [5], m.[6] AS [6], m.[7] AS [7], m.[8] AS [8],
       m.[9] AS [9], m.[10] AS [10], m.[11] AS [11], m.[12] AS [12]
FROM (SELECT DISTINCT 代码 FROM DG7) AS d
LEFT JOIN (SELECT Trim(科目编码) AS 编码,
                  Sum(IIf(月份=1, 贷方, 0)) AS [1], Sum(IIf(月份=2, 贷方, 0)) AS [2],
                  Sum(IIf(月份=3, 贷方, 0)) AS [3], Sum(IIf(月份=4, 贷方, 0)) AS [4],
                  Sum(IIf(月份=5, 贷方, 0)) AS [5], Sum(IIf(月份=6, 贷方, 0)) AS [6],
                  Sum(IIf(月份=7, 贷方, 0)) AS [7], Sum(IIf(月份=8, 贷方, 0)) AS [8],
                  Sum(IIf(月份=9, 贷方, 0)) AS [9], Sum(IIf(月份=10, 贷方, 0)) AS [10],
                  Sum(IIf(月份=11, 贷方, 0)) AS [11], Sum(IIf(月份=12, 贷方, 0)) AS [12]
           FROM 凭证表
           GROUP BY Trim(科目编码)) AS m
ON m.编码 = Trim(d.代码);

-- Per cash voucher and first-level account, the unmarked non-cash amounts.
-- The cash-flow initialisation drops and creates it each run; nothing reads
-- it.
CREATE VIEW cashother AS
SELECT Max(全凭证号) AS 凭证号, Max(一级编码) AS 一级代码,
       Sum(借方) AS 借, Sum(贷方) AS 贷
FROM 凭证表
WHERE NOT 现金否 AND (Trim(fitnum)="" OR (Trim(fitnum)="OK挤平数据" AND xjpz))
GROUP BY 全凭证号, 一级编码;
