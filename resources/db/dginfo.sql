-- The project list (dginfo.mdb), shipped beside the add-in. One row of
-- 底稿单位 per audit project; mb lists the template sets; 编制者 the names
-- offered as preparer (类别 "1") and reviewer (类别 "2").
-- No key beyond what the code relies on: rows are found by xmid / mbid.

CREATE TABLE 底稿单位 (
    xmid TEXT(10),
    xmmc TEXT(255),
    dwmc TEXT(255),
    kmlen INTEGER,
    startrq DATETIME,
    endrq DATETIME,
    起止时间 TEXT(50),
    path TEXT(255),
    mbid TEXT(3),
    mbNAME TEXT(100),
    mbPATH TEXT(255),
    编制人 TEXT(50),
    审核人 TEXT(50),
    编制日期 DATETIME,
    审核日期 DATETIME,
    ISBUSY YESNO,
    项目备注 MEMO
);

CREATE TABLE mb (
    mbid TEXT(3),
    MBNAME TEXT(100),
    MBPATH TEXT(255)
);

CREATE TABLE 编制者 (
    审计员姓名 TEXT(50),
    类别 TEXT(1)
);
