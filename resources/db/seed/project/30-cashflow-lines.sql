-- The lines of the cash-flow statement in statement order (ID 1 is row 2 of
-- the exported sheet). An item line carries its trimmed caption as short name
-- (the voucher lines name it); 标识 A, C, E, G for money received (minus the
-- net debit of the lines), B, D, F for money paid; headings and totals have
-- neither, so no voucher amount reaches them. 公式 is the exported check
-- against the cash-voucher sheet (E: item, G: debit, H: credit).
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('一、经营活动产生的现金流量：', 0, null, null, null);
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    销售商品、提供劳务收到的现金', 0, '销售商品、提供劳务收到的现金', 'A', 'SUMIF(现金凭证!E:E,B3,现金凭证!H:H)-SUMIF(现金凭证!E:E,B3,现金凭证!G:G)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    收到的税费返还', 0, '收到的税费返还', 'A', 'SUMIF(现金凭证!E:E,B4,现金凭证!H:H)-SUMIF(现金凭证!E:E,B4,现金凭证!G:G)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    收到的其他与经营活动有关的现金', 0, '收到的其他与经营活动有关的现金', 'A', 'SUMIF(现金凭证!E:E,B5,现金凭证!H:H)-SUMIF(现金凭证!E:E,B5,现金凭证!G:G)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    经营活动现金流入小计', 0, null, null, 'SUM(D3:D5)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    购买商品、接受劳务支付的现金', 0, '购买商品、接受劳务支付的现金', 'B', 'SUMIF(现金凭证!E:E,B7,现金凭证!G:G)-SUMIF(现金凭证!E:E,B7,现金凭证!H:H)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    支付给职工以及为职工支付的现金', 0, '支付给职工以及为职工支付的现金', 'B', 'SUMIF(现金凭证!E:E,B8,现金凭证!G:G)-SUMIF(现金凭证!E:E,B8,现金凭证!H:H)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    支付的各项税费', 0, '支付的各项税费', 'B', 'SUMIF(现金凭证!E:E,B9,现金凭证!G:G)-SUMIF(现金凭证!E:E,B9,现金凭证!H:H)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    支付的其他与经营活动有关的现金', 0, '支付的其他与经营活动有关的现金', 'B', 'SUMIF(现金凭证!E:E,B10,现金凭证!G:G)-SUMIF(现金凭证!E:E,B10,现金凭证!H:H)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    经营活动现金流出小计', 0, null, null, 'SUM(D7:D10)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    经营活动产生的现金流量净额', 0, null, null, 'D6-D11');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('二、投资活动产生的现金流量：', 0, null, null, null);
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    收回投资所收到的现金', 0, '收回投资所收到的现金', 'C', 'SUMIF(现金凭证!E:E,B14,现金凭证!H:H)-SUMIF(现金凭证!E:E,B14,现金凭证!G:G)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    取得投资收益所收到的现金', 0, '取得投资收益所收到的现金', 'C', 'SUMIF(现金凭证!E:E,B15,现金凭证!H:H)-SUMIF(现金凭证!E:E,B15,现金凭证!G:G)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    处置固定资产、无形资产和其他长期资产所收回的现金净额', 0, '处置固定资产、无形资产和其他长期资产所收回的现金净额', 'C', 'SUMIF(现金凭证!E:E,B16,现金凭证!H:H)-SUMIF(现金凭证!E:E,B16,现金凭证!G:G)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    处置子公司及其他营业单位收到的现金净额', 0, '处置子公司及其他营业单位收到的现金净额', 'C', 'SUMIF(现金凭证!E:E,B17,现金凭证!H:H)-SUMIF(现金凭证!E:E,B17,现金凭证!G:G)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    收到的其他与投资活动有关的现金', 0, '收到的其他与投资活动有关的现金', 'C', 'SUMIF(现金凭证!E:E,B18,现金凭证!H:H)-SUMIF(现金凭证!E:E,B18,现金凭证!G:G)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    投资活动现金流入小计', 0, null, null, 'SUM(D14:D18)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    购建固定资产、无形资产和其他长期资产所支付的现金', 0, '购建固定资产、无形资产和其他长期资产所支付的现金', 'D', 'SUMIF(现金凭证!E:E,B20,现金凭证!G:G)-SUMIF(现金凭证!E:E,B20,现金凭证!H:H)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    投资所支付的现金', 0, '投资所支付的现金', 'D', 'SUMIF(现金凭证!E:E,B21,现金凭证!G:G)-SUMIF(现金凭证!E:E,B21,现金凭证!H:H)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    取得子公司及其他营业单位支付的现金净额', 0, '取得子公司及其他营业单位支付的现金净额', 'D', 'SUMIF(现金凭证!E:E,B22,现金凭证!G:G)-SUMIF(现金凭证!E:E,B22,现金凭证!H:H)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    支付的其他与投资活动有关的现金', 0, '支付的其他与投资活动有关的现金', 'D', 'SUMIF(现金凭证!E:E,B23,现金凭证!G:G)-SUMIF(现金凭证!E:E,B23,现金凭证!H:H)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    投资活动现金流出小计', 0, null, null, 'SUM(D20:D23)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    投资活动产生的现金流量净额', 0, null, null, 'D19-D24');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('三、筹资活动产生的现金流量：', 0, null, null, null);
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    吸收投资所收到的现金', 0, '吸收投资所收到的现金', 'E', 'SUMIF(现金凭证!E:E,B27,现金凭证!H:H)-SUMIF(现金凭证!E:E,B27,现金凭证!G:G)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    取得借款所收到的现金', 0, '取得借款所收到的现金', 'E', 'SUMIF(现金凭证!E:E,B28,现金凭证!H:H)-SUMIF(现金凭证!E:E,B28,现金凭证!G:G)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    收到的其他与筹资活动有关的现金', 0, '收到的其他与筹资活动有关的现金', 'E', 'SUMIF(现金凭证!E:E,B29,现金凭证!H:H)-SUMIF(现金凭证!E:E,B29,现金凭证!G:G)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    筹资活动现金流入小计', 0, null, null, 'SUM(D27:D29)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    偿还债务所支付的现金', 0, '偿还债务所支付的现金', 'F', 'SUMIF(现金凭证!E:E,B31,现金凭证!G:G)-SUMIF(现金凭证!E:E,B31,现金凭证!H:H)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    分配股利、利润和偿付利息所支付的现金', 0, '分配股利、利润和偿付利息所支付的现金', 'F', 'SUMIF(现金凭证!E:E,B32,现金凭证!G:G)-SUMIF(现金凭证!E:E,B32,现金凭证!H:H)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    支付的其他与筹资活动有关的现金', 0, '支付的其他与筹资活动有关的现金', 'F', 'SUMIF(现金凭证!E:E,B33,现金凭证!G:G)-SUMIF(现金凭证!E:E,B33,现金凭证!H:H)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    筹资活动现金流出小计', 0, null, null, 'SUM(D31:D33)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('    筹资活动产生的现金流量净额', 0, null, null, 'D30-D34');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('四、汇率变动对现金及现金等价物的影响', 0, '四、汇率变动对现金及现金等价物的影响', 'G', 'SUMIF(现金凭证!E:E,B36,现金凭证!H:H)-SUMIF(现金凭证!E:E,B36,现金凭证!G:G)');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('五、现金及现金等价物净增加额', 0, null, null, 'D12+D25+D35+D36');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('加:期初现金及现金等价物余额', 0, null, null, null);
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('六、期末现金及现金等价物余额', 0, null, null, 'D37+C38');
INSERT INTO 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识, 公式) VALUES ('■■■核对：净增加额加期初余额减期末余额（应为零）', 0, null, null, 'D37+C38-C39');
