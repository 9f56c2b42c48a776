-- Two projects, a template set and two names, put into every fresh copy of
-- dginfo.mdb before a registry statement of statements.sql runs.

INSERT INTO 底稿单位 (xmid, xmmc, dwmc, kmlen, startrq, endrq, 起止时间, path, mbid, mbNAME, mbPATH, ISBUSY)
VALUES ('0001', '示例审计', '上海示例有限公司', 4, #2013-01-01#, #2013-12-31#, '2013年度', '/opt/wpforge/项目文件夹/示例审计', '001', '企业会计准则', '/opt/wpforge/模板/新准则', true);
INSERT INTO 底稿单位 (xmid, xmmc, dwmc, kmlen, ISBUSY)
VALUES ('0002', '另一项目', '北京示例有限公司', 0, false);

INSERT INTO mb (mbid, MBNAME, MBPATH)
VALUES ('001', '企业会计准则', '模板/新准则');

INSERT INTO 编制者 (审计员姓名, 类别)
VALUES ('张三', '1');
INSERT INTO 编制者 (审计员姓名, 类别)
VALUES ('李四', '2');
