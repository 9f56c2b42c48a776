-- Every SQL statement the system runs, as it runs it: the fixed pieces with
-- their spacing, joined with sample values where the code concatenates
-- (project 0001, first-level code length 4, template set 001). A statement
-- the design describes without quoting it is written the way its code
-- builds it.
--
-- Entries:
--   -- name: where the statement is used (unique)
--   -- db: registry        the project list instead of a project database
--   -- setup: <statement>  run first, directly (repeatable)
--   -- param: name = value 'text', a number, #yyyy-mm-dd#, true or false
-- then the statement, one line per line of the query's text (tabs are part
-- of some statements). Each entry runs on a fresh copy of the shipped
-- database filled with the sample rows of sample_rows.sql.

-- ===== Project registry (dginfo.mdb) =====

-- name: registry: next project id
-- db: registry
select max(xmid) as xid from 底稿单位

-- name: registry: clear the busy mark
-- db: registry
UPDATE  底稿单位 SET ISBUSY=FALSE

-- name: registry: mark the appended project busy
-- db: registry
UPDATE  底稿单位 SET ISBUSY=TRUE WHERE  trim(xmid)='0001'

-- name: registry: read a project row
-- db: registry
select * from 底稿单位 WHERE  xmid='0001'

-- name: registry: mark the loaded project busy
-- db: registry
UPDATE  底稿单位 SET ISBUSY=TRUE WHERE  xmid='0001'

-- name: registry: find the busy project
-- db: registry
select * from 底稿单位 WHERE ISBUSY=TRUE

-- name: registry: template set of the project
-- db: registry
select * from mb where mbid='001'

-- name: registry: find the row for the code length
-- db: registry
select * from 底稿单位 WHERE  trim(xmid)='0001'

-- name: registry: store the code length
-- db: registry
-- param: kmlen = 4
update  底稿单位 set 	kmlen=:kmlen WHERE  trim(xmid)='0001'

-- name: registry: write the header fields
-- db: registry
-- param: dwmc = '上海示例有限公司'
-- param: startrq = #2013-01-01#
-- param: endrq = #2013-12-31#
-- param: yeard = '2013年度'
-- param: editor = '张三'
-- param: checkor = '李四'
-- param: editrq = #2014-03-15#
-- param: checkrq = #2014-03-20#
update  底稿单位 set 	dwmc=:dwmc,startrq= :startrq,endrq=:endrq,
	起止时间=:yeard ,	编制人=:editor,	审核人=:checkor,	编制日期 =:editrq,	审核日期=:checkrq
 WHERE  xmid='0001'

-- name: new-project dialog: template sets
-- db: registry
select * from mb

-- name: open-project dialog: project list
-- db: registry
select * from 底稿单位

-- name: open-project dialog: delete a project
-- db: registry
-- param: xmid = '0001'
delete from 底稿单位 where xmid=:xmid

-- name: header dialogs: preparer names
-- db: registry
select  * from 编制者 where 类别="1"

-- name: header dialogs: reviewer names
-- db: registry
select  * from 编制者 where 类别="2"

-- name: header dialog: is the preparer known
-- db: registry
select * from 编制者 where trim(审计员姓名)='张三' and 类别="1" 

-- name: header dialog: remember the preparer
-- db: registry
insert  into 编制者(审计员姓名,类别) values('张三',"1")

-- name: header dialog: is the reviewer known
-- db: registry
select * from 编制者 where trim(审计员姓名)='李四'  and 类别="2"

-- name: header dialog: remember the reviewer
-- db: registry
insert  into 编制者(审计员姓名,类别) values('李四',"2")

-- name: ledger: find the busy project
-- db: registry
select * from 底稿单位
 WHERE ISBUSY=TRUE

-- name: ledger: find the row for the code length
-- db: registry
select * from 底稿单位
 WHERE  xmid='0001'

-- name: ledger: store the code length
-- db: registry
-- param: kmlen = 4
update  底稿单位 set 	kmlen=:kmlen
 WHERE  xmid='0001'

-- ===== Balance and voucher import =====

-- name: import: empty the trial balance
delete from  DG7 

-- name: import: empty the vouchers
delete from  凭证表 

-- name: import: empty the mapping
delete from  项目对应关系

-- name: import: empty the auxiliary balances
delete from  dxnxmyeb

-- name: import: empty the auxiliary voucher lines
delete from  dxnxmpzb

-- name: nine-column import: empty the project's trial balance
delete from DG7  where xmid='0001'

-- name: voucher import: empty the project's vouchers
delete from 凭证表  where xmid='0001'

-- name: voucher import: year and month
update 凭证表  set 年份=year(日期),月份=MONTH(日期)

-- name: voucher import: first-level code with a quoted length
UPDATE 凭证表 SET  一级编码=left(科目编码,'4') 

-- name: voucher import: full voucher number
UPDATE 凭证表 SET 全凭证号 =str(年份)+"_"+str(月份)+"_"+left(凭证类型,2)+凭证编号

-- name: voucher import: first-level name
update 凭证表 A,DG7 B   set A.一级名称=b.一级科目名称 where TRIM(a.一级编码)=TRIM(b.代码)

-- name: after import: project id on every row
UPDATE DG7 SET  XMID='0001' WHERE XMID is NULL

-- name: after import: first-level codes
 update DG7  SET  一级科目代码=left(代码,4) WHERE  XMID='0001'

-- name: after import: first-level names
 update DG7 A , DG7 B  set a.一级科目名称=B.科目名称 where trim(a.一级科目代码)=trim(B.代码)

-- name: after import: drop rows without amounts
Delete from DG7 where   期初=0 and 期末=0 and 借方发生=0 and 贷方发生=0 and xmid="0001"

-- name: code length: add the code width column
-- setup: ALTER TABLE DG7 DROP COLUMN ZDWIDE
ALTER TABLE  DG7 ADD COLUMN  ZDWIDE INTEGER 

-- name: code length: drop rows without a code
delete from DG7 where   len(trim(代码))=0  

-- name: code length: code widths
update  DG7 set  zdwide= len(trim(代码)) 

-- name: code length: shortest common width
select min(zdwide) as zdlen from DG7  WHERE zdwide>=2 group by zdwide having count(*)>3  

-- ===== Import of the audit software's export =====

-- name: export import: empty the trial balance
delete from  DG7

-- name: export import: empty the vouchers
delete from  凭证表

-- name: export import: full voucher number and project id
update  凭证表  set  全凭证号=str(年份)+"_"+trim(str(月份))+"_"+trim(left(凭证类型,2))+凭证编号,xmid="0001"

-- name: export import: missing months
update  凭证表  set 月份= month(日期) where 月份 is null

-- name: export import: missing years
update  凭证表  set 年份= year(日期) where 年份 is null

-- name: export import: first-level code
update  凭证表  set 一级编码=left(科目编码,4)

-- name: export import: first-level name
update  凭证表 A,DG7 B  set a.一级名称=b.一级科目名称 where trim(a.一级编码)=trim(b.一级科目代码) and len(b.代码)=4

-- name: item numbering: drop merged items
delete from  DG7 where isxm=true 

-- name: item numbering: order by id
update DG7 set  顺序号=ID

-- name: item numbering: first id
SELECT MIN(ID) AS MINID FROM DG7

-- name: item numbering: order numbers in ten thousands
update DG7 set  顺序号=10000*(顺序号-0)

-- name: item numbering: reset item order
update dxnxmyeb A set A.顺序号=0  

-- name: item numbering: item order from its account
update dxnxmyeb A,DG7  B set A.顺序号=B.顺序号 where a.科目编号=b.代码  and b.isxm=false 

-- name: item numbering: item codes onto item voucher lines
update dxnxmyeb A,dxnxmpzb  B set b.newkm=a.newkm where a.科目编号=b.科目编号  and a.核算项目编号=b.核算项目ID  

-- name: item merge: chosen types
select count(*) as itemcount  from  tmp_xm 

-- name: item merge: unmark items and first-level codes
update dxnxmyeb set isuser=false,一级代码=left(trim(科目编号),4)

-- name: item merge: mark items of chosen types
update tmp_xm A ,dxnxmyeb B set b.isuser=true  where a.核算项目类型名称= b.核算项目类型名称 and  a.科目编号= b.科目编号

-- name: item merge: unmark items without amounts
update dxnxmyeb set isuser=false  where   未审期初数=0 and 未审借方发生额=0 and 未审贷方发生额=0 and 未审期末数=0  

-- name: item merge: unmark item voucher lines
update dxnxmpzb set isuser=false 

-- name: item merge: paper of the first-level account
update dxnxmyeb A, 项目对应关系 b  set a.底稿名称=b.底稿名称  where trim(a.一级代码)=trim(b.代码)   

-- name: item merge: paper of an expanded sub-account
update dxnxmyeb A, 项目对应关系 b  set a.底稿名称=b.底稿名称  where trim(a.科目编号)=trim(b.明细代码) and not ( b.明细代码 is null)  

-- name: item merge: mark item voucher lines
update dxnxmpzb A ,dxnxmyeb B set a.isuser=true  where a.核算项目类型名称= b.核算项目类型名称 and  a.科目编号= b.科目编号  and b.isuser

-- name: item merge: items into the trial balance
INSERT INTO DG7 (代码,科目名称,借贷方向,期初,借方发生,贷方发生,期末,顺序号,isxm,对应底稿文件 )   SELECT newkm,核算项目名称,借贷方向,未审期初数,未审借方发生额,未审贷方发生额,未审期末数,顺序号,true,底稿名称 from dxnxmyeb  where isuser 

-- name: item merge: re-code item voucher lines
update 凭证表 A ,dxnxmpzb B set a.科目名称=b.核算项目名称,a.二级代码=b.科目编号,a.科目编码=b.newkm where a.月份= b.会计月 and a.凭证编号= b.凭证编号 and  a.内编号= b.编号 and b.isuser

-- name: item merge: project id on item rows
update DG7 set xmid = '0001' where  isxm

-- name: item merge: first-level codes
UPDATE DG7 SET  一级科目代码=left(代码,4) WHERE  XMID='0001'

-- ===== Per-project worker: template maker =====

-- name: template maker: empty the trial balance
delete from DG7

-- name: template maker: empty the sample
delete from 抽凭表

-- name: template maker: empty the vouchers
delete from 凭证表

-- name: template maker: empty the mapping
delete from 项目对应关系

-- name: template maker: empty the auxiliary balances
delete from dxnxmyeb

-- name: template maker: empty the auxiliary voucher lines
delete from dxnxmpzb

-- ===== Account-to-working-paper mapping =====

-- name: mapping rebuild: first-level accounts
  insert into 项目对应关系(xmid,代码,科目名称 ,借贷方向)
  select  xmid,一级科目代码,一级科目名称,借贷方向 
  from DG7 
  where len(trim(代码))=4
  AND  xmid='0001'

-- name: mapping rebuild: codes of expansion rows
 update 项目对应关系 
 set 代码=left(明细代码,'4')
 where 代码 is null and  xmid='0001'

-- name: mapping look-up: template candidates
select 底稿名称,借方现金流量, 贷方现金流量, 借方流量其他, 贷方流量其他,报表代码,报表项目,科目名称 
  from  科目底稿对应表 where 科目名称 like '%应收账款%' 
and MBid='001'

-- name: mapping rebuild: paper codes
update 项目对应关系  a,dgfileinfo B      SET a.dgcode=b.顺序号  where trim(A.底稿名称)=trim(B.底稿名称)  and b.mbid='001'

-- name: mapping links: clear cash marks and papers
update DG7  SET IS现金=false,对应底稿文件="" 

-- name: mapping links: cash accounts
update DG7  SET IS现金=true where 代码 in  (select 代码 from 项目对应关系 where (TRIM(借方现金流量))="XX")

-- name: mapping links: paper of the first-level row
update DG7 a,项目对应关系  b SET a.对应底稿文件=b.底稿名称  where trim(a.一级科目代码)=trim(b.代码) and (trim(b.明细代码)=""  or b.明细代码 is null) 

-- name: mapping links: paper of an expansion row
update DG7 a,项目对应关系  b SET a.对应底稿文件=b.底稿名称 where trim(a.代码)=trim(b.明细代码)  and (trim(b.明细代码)<>"")  and not (b.明细代码 is null) 

-- name: voucher paper codes: first-level rows
update 凭证表 a,项目对应关系  b SET a.dgcode=b.dgcode  where trim(a.一级编码)=trim(b.代码) and (trim(b.明细代码)=""  or b.明细代码 is null)

-- name: voucher paper codes: expansion rows
update 凭证表 a,项目对应关系  b SET a.dgcode=b.dgcode  where trim(a.科目编码)=trim(b.明细代码)  and (trim(b.明细代码)<>"")  and not (b.明细代码 is null) 

-- name: mapping confirmation: paper codes
update 项目对应关系 a,dgfileinfo B   SET a.dgcode=b.顺序号  where trim(A.底稿名称)=trim(B.底稿名称)  and b.mbid='001'

-- name: mapping confirmation: learn new template ties
 insert into 科目底稿对应表(mbid,科目名称,底稿名称,借方现金流量,贷方现金流量,借方流量其他,贷方流量其他,报表代码,报表项目)  select "001",科目名称,底稿名称,借方现金流量,贷方现金流量,借方流量其他,贷方流量其他,报表代码,报表项目  from 项目对应关系  where is增加=true and not (底稿名称 is null)

-- name: audited rows: clear
update DG7 set  is审定表=false 

-- name: audited rows: first-level rows
update DG7 set  is审定表=true  where len(trim(代码))= 4

-- name: audited rows: sub-accounts of expanded accounts
update DG7 a  set  a.is审定表=true where  
 (a.一级科目代码 in (select 一级科目代码  from A科目一对多 where 数量>1)) and (not isxm) 

-- ===== Header and mapping dialog =====

-- name: mapping dialog: clear the new-tie marks
 update 项目对应关系  set is增加=false

-- name: mapping dialog: mark first-level rows without a paper
 update 项目对应关系 set is增加=true where (明细代码 is null) and  (底稿名称 is null) and  xmid='0001'

-- name: mapping dialogs: report and cash-flow items to choose
select 现金流量项目 from 现金流量表项目 where not (trim(现金流量简称)="") 

-- name: mapping dialogs: keep only the project's template set
-- param: mbid = '001'
delete from 科目底稿对应表  where mbid<>:mbid 

-- name: mapping dialog: is the account expanded
-- param: km = '1122%'
  select  xmid,代码,科目名称,明细代码,明细名称 ,借贷方向  from 项目对应关系   where 代码 like :km  AND  xmid='0001'

-- name: mapping dialog: expand into sub-accounts
-- param: km = '1002%'
insert into 项目对应关系(xmid,代码,科目名称,明细代码,明细名称 ,借贷方向)  select  xmid,一级科目代码,一级科目名称,代码,科目名称,借贷方向  from DG7   where 代码 like :km and len(代码)<>  4  and not isxm AND  xmid='0001'

-- name: item settings: account and item-type pairs
select max(科目名称) as 科目名称,max(科目编号) as 编号,max(核算项目类型名称) as 项目类型   from dxnxmyeb  group by 科目编号,核算项目类型名称

-- name: item settings: drop the chosen types
drop table tmp_xm

-- name: item settings: create the chosen types
-- setup: drop table tmp_xm
create table tmp_xm(核算项目类型名称 char(100),科目编号 char(30))

-- name: item settings: add a chosen type
-- param: mc = '客户'
-- param: bh = '1122'
insert into  tmp_xm(核算项目类型名称,科目编号) values(:mc,:bh)

-- ===== Voucher sampling =====

-- name: sampling: paper codes
SELECT DISTINcT DGCODE FROM 项目对应关系  where dgcode<>""

-- name: sampling: empty the sample
delete from 抽凭表

-- name: sampling: unmark the project's lines
 update 凭证表 set 抽凭标志=false
 WHERE  xmid='0001'

-- name: sampling: line count of a paper
select count(*) as reccount  from 凭证表  where (xmid='0001')  and trim(DGCODE) = 'Z1'

-- name: sampling: random lines of a paper
 INSERT INTO 抽凭表(id, 借方, 贷方, 抽凭标志)
 SELECT TOP 10  凭证表.id, 凭证表.借方, 凭证表.贷方, 凭证表.抽凭标志
 FROM 凭证表 
 where (xmid = '0001') and trim(DGCODE) = 'Z1' ORDER BY Rnd(id)

-- name: sampling: largest lines of a paper
 INSERT INTO 抽凭表(id, 借方, 贷方, 抽凭标志)
 SELECT TOP 10  凭证表.id, 凭证表.借方, 凭证表.贷方, 凭证表.抽凭标志
 FROM 凭证表 
 where (xmid = '0001') and trim(DGCODE) = 'Z1'
 ORDER BY 凭证表.借方+凭证表.贷方  desc

-- name: sampling: mark the sampled lines
update 凭证表 a,抽凭表 b  set a.抽凭标志=true where a.id=B.id

-- ===== Working-paper generation =====

-- name: generation: papers to generate
SELECT * FROM A对应底稿 where  trim(底稿名称)<>""

-- name: generation: voucher count
SELECT COUNT(*) as 记录数 FROM 凭证表 

-- name: generation: monthly flags of the papers
update 项目对应关系 a ,dgfileinfo b set  a.iseachmonth=b.iseachmonth   where (trim(A.底稿名称)=trim(b.底稿名称))  and b.mbid='001'

-- name: selected generation: monthly flag of a paper
select  (底稿名称) as 底稿名称,(iseachmonth) as bzf from DGFILEINFO  
 where (trim(底稿名称)='Z1货币资金.xlsx') 

-- name: audited-figures sheet: rows of a paper
select a.代码,a.科目名称,a.对应底稿文件 as 底稿名称,A.借贷方向,A.期初,A.借方发生,A.贷方发生,A.期末 
 from DG7 A 
where  a.xmid='0001'  and a.is审定表=true
and  UCASE(trim(a.对应底稿文件))='Z1货币资金.XLSX' 
  order by a.代码

-- name: detail sheet: leaf rows of a paper
select * from DG7 
 where ((not 长科目名 is null) and  (trim(长科目名)<>""))  
 and  UCASE(trim(对应底稿文件))='Z1货币资金.XLSX' 

-- name: detail sheet: leaf rows of a paper by month
select a.*,b.* from DG7 a,a贷方分月 B 
 where A.代码=b.科目编码  and ((not a.长科目名 is null) and  (trim(a.长科目名)<>""))  
 and  UCASE(trim(a.对应底稿文件))='Z1货币资金.XLSX' 

-- name: voucher sheets: paper code
select 顺序号 as  dm from dgfileinfo 
 where  UCASE(trim(底稿名称))='Z1货币资金.XLSX' and mbid='001'

-- name: voucher-check sheet: sampled lines of a paper
select A.* from 凭证表 a
WHERE  a.抽凭标志 AND A.DGCODE= 'Z1'

-- name: cut-off sheet: latest lines of a paper
select top 15 A.* from 凭证表 a
WHERE   trim(A.DGCODE)= 'Z1'
 order by 月份 desc,凭证编号 desc  

-- ===== Trial-balance fill =====

-- name: trial-balance fill: clear report codes
update DG7   set 报表代码="" 

-- name: trial-balance fill: report codes of first-level rows
update DG7 a,项目对应关系 b set a.报表代码=b.报表代码 where  trim(a.代码)=trim(b.代码)  
   and not (b.报表代码 is null) and ((b.明细代码 is null) or trim(b.明细代码)="")

-- name: trial-balance fill: report codes of expansion rows
update DG7 a,项目对应关系 b set a.报表代码=b.报表代码 where  trim(a.代码)=trim(b.明细代码) 
   and not (b.报表代码 is null)

-- name: trial-balance fill: credit movements of income rows
select  报表代码,期初,借方发生,贷方发生,期末 from DG7 
  where trim(报表代码)<>"" and ((期末=0) or (期末 is null))  and is审定表=true 

-- name: trial-balance fill: balances by report code
select  报表代码,期初,借方发生,贷方发生,期末 from DG7 
   where trim(报表代码)<>""   and is审定表=true

-- ===== Cash-flow mapping dialog =====

-- name: cash-flow mapping: empty the working copy
 delete from  现金流对应关系 

-- name: cash-flow mapping: copy the project mapping
insert into 现金流对应关系(xmid,代码,明细代码,科目名称,明细名称,借贷方向,底稿名称,对方科目,is现金,借方现金流量,贷方现金流量,借方流量其他,贷方流量其他,二级关键字,is增加,报表代码,报表项目,dgcode,iseachmonth) select xmid,代码,明细代码,科目名称,明细名称,借贷方向,底稿名称,对方科目,is现金,借方现金流量,贷方现金流量,借方流量其他,贷方流量其他,二级关键字,is增加,报表代码,报表项目,dgcode,iseachmonth from 项目对应关系

-- name: cash-flow mapping: is the tax account expanded
select  xmid,代码,科目名称,明细代码,明细名称 ,借贷方向 from 现金流对应关系  where 科目名称 like "%交税%" AND  xmid='0001'

-- name: cash-flow mapping: sub-accounts of tax accounts
insert into 现金流对应关系(xmid,代码,科目名称,明细代码,明细名称,借贷方向) select xmid,一级科目代码,一级科目名称,代码,科目名称,借贷方向 from DG7 where 一级科目名称 like "%交税%" and len(代码)<>4 and xmid='0001'

-- name: cash-flow mapping: sub-accounts of bad-debt accounts
insert into 现金流对应关系(xmid,代码,科目名称,明细代码,明细名称,借贷方向) select xmid,一级科目代码,一级科目名称,代码,科目名称,借贷方向 from DG7 where 一级科目名称 like "%坏账%" and len(代码)<>4 and xmid='0001'

-- name: cash-flow mapping: sub-accounts of expense accounts
insert into 现金流对应关系(xmid,代码,科目名称,明细代码,明细名称,借贷方向) select xmid,一级科目代码,一级科目名称,代码,科目名称,借贷方向 from DG7 where 一级科目名称 like "%费用%" and not 一级科目名称 like "%摊%" and len(代码)<>4 and xmid='0001'

-- name: cash-flow mapping: sub-accounts inherit their account's items
update 现金流对应关系 A,项目对应关系 B set A.借方现金流量=B.借方现金流量,A.贷方现金流量=B.贷方现金流量,A.借方流量其他=B.借方流量其他,A.贷方流量其他=B.贷方流量其他 where A.借方现金流量 is null and A.代码=B.代码

-- name: cash-flow mapping rule: input tax
update 现金流对应关系 set 借方现金流量="    购买商品、接受劳务支付的现金",贷方现金流量="    购买商品、接受劳务支付的现金",借方流量其他="",贷方流量其他="" where 科目名称 like "%税%" and 明细名称 like "%进项%"

-- name: cash-flow mapping rule: output tax
update 现金流对应关系 set 借方现金流量="    销售商品、提供劳务收到的现金",贷方现金流量="    销售商品、提供劳务收到的现金",借方流量其他="",贷方流量其他="" where 科目名称 like "%税%" and 明细名称 like "%销项%"

-- name: cash-flow mapping rule: personal income tax
update 现金流对应关系 set 借方现金流量="    支付给职工以及为职工支付的现金",贷方现金流量="    支付给职工以及为职工支付的现金",借方流量其他="",贷方流量其他="" where 科目名称 like "%税%" and 明细名称 like "%个人所得%"

-- name: cash-flow mapping rule: interest received
update 现金流对应关系 set 借方现金流量="    收到的其他与经营活动有关的现金",贷方现金流量="    收到的其他与经营活动有关的现金",借方流量其他="",贷方流量其他="" where 科目名称 like "%财务%" and 明细名称 like "%利息收%"

-- name: cash-flow mapping rule: interest paid
update 现金流对应关系 set 借方现金流量="    分配股利、利润和偿付利息所支付的现金",贷方现金流量="    分配股利、利润和偿付利息所支付的现金",借方流量其他="",贷方流量其他="" where 科目名称 like "%财务%" and 明细名称 like "%利息支%"

-- name: cash-flow mapping rule: staff costs
update 现金流对应关系 set 借方现金流量="    支付给职工以及为职工支付的现金",贷方现金流量="    支付给职工以及为职工支付的现金",借方流量其他="",贷方流量其他="" where 科目名称 like "%费用%" and (明细名称 like "%人工%" or 明细名称 like "%薪酬%" or 明细名称 like "%工资%" or 明细名称 like "%社保%" or 明细名称 like "%医保%")

-- name: cash-flow mapping: clear the new-tie marks
 update 现金流对应关系  set is增加=false

-- name: cash-flow mapping: mark first-level rows without a paper
 update 现金流对应关系  set is增加=true where (明细代码 is null) and (底稿名称 is null) and xmid='0001'

-- name: cash-flow mapping: is the account expanded
-- param: km = '2221%'
  select  xmid,代码,科目名称,明细代码,明细名称 ,借贷方向  from 现金流对应关系   where 代码 like :km  AND  xmid='0001'

-- name: cash-flow mapping: expand into sub-accounts
-- param: km = '2221%'
insert into 现金流对应关系(xmid,代码,科目名称,明细代码,明细名称 ,借贷方向)  select  xmid,一级科目代码,一级科目名称,代码,科目名称,借贷方向  from DG7   where 代码 like :km and len(代码)<>  4  and not isxm AND  xmid='0001'

-- ===== Cash-flow window: voucher initialisation =====

-- name: cash-flow window: cash vouchers not excluded
select * from 凭证表  where  (fitnum<>"不适用" ) and xjpz=true  order by 全凭证号,fitnum

-- name: cash marking: clear
update  凭证表  set 现金否=false  ,xjpz=false

-- name: cash marking: lines on cash accounts
update  凭证表  set 现金否=true where xmid='0001' and trim(一级编码) in (select trim(代码) from 现金流对应关系 where trim(借方现金流量)="XX")

-- name: cash marking: lines of cash vouchers
UPDATE 凭证表 set xjpz=true where  (全凭证号 IN (SELECT 全凭证号 FROM 凭证表 where  现金否 ))

-- name: cash-flow window: all cash-voucher lines
select * from 凭证表  where (not trim(fitnum)="N/A" ) and xjpz=true   order by 全凭证号,fitnum

-- name: voucher classification: reset marks
update 凭证表 set  fitnum='',判断依据='1'

-- name: voucher classification: empty the work list
delete from   xjcount   

-- name: voucher classification: vouchers with a cash debit
insert into  xjcount  select distinct 全凭证号 as 凭证号 ,一级编码 as 一级代码 from 凭证表  where 现金否=true and 借方<>0 and xjpz

-- name: voucher classification: minus vouchers with a non-cash debit
delete from   xjcount  where  凭证号 in (select 全凭证号 from 凭证表  where 现金否<>true and 借方<>0 and xjpz)

-- name: voucher classification: debit side all cash
update 凭证表 A set A.fitnum='OKall' WHERE  A.全凭证号 IN (SELECT 凭证号 FROM xjcount) 

-- name: voucher classification: vouchers with a cash credit
insert into  xjcount  select distinct 全凭证号 as 凭证号 ,一级编码 as 一级代码 from 凭证表  where 现金否=true and 贷方<>0 and xjpz

-- name: voucher classification: minus vouchers with a non-cash credit
delete from   xjcount  where  凭证号 in (select 全凭证号 from 凭证表  where 现金否<>true and 贷方<>0 and xjpz)

-- name: voucher classification: credit side all cash
update 凭证表  set fitnum='OKall' WHERE  全凭证号 IN (SELECT 凭证号 FROM xjcount) 

-- name: voucher classification: vouchers without cash
update 凭证表  set fitnum='ALLNO',判断依据='0' where not xjpz

-- name: balancing view: drop
drop view cashother 

-- name: balancing view: create
-- setup: drop view cashother
create view cashother as select  max(全凭证号) as 凭证号,max(一级编码) as 一级代码, sum(借方) as 借,sum(贷方) as 贷 from 凭证表  where not 现金否 and (trim(fitnum)='' or (trim(fitnum)='OK挤平数据' and xjpz)) group by 全凭证号,一级编码

-- name: cash marking: no item outside cash vouchers
update 凭证表  set 现金流量=''  WHERE  xjpz=FALSE

-- name: line matching: marked vouchers leave the matching
update  凭证表  set  判断依据='0' where trim(fitnum)<>'' and xjpz 

-- name: line matching: write a line's mark
-- param: FITNUM = 'OK1'
-- param: ID = 1
update 凭证表 set  fitnum=:FITNUM WHERE ID=:ID

-- name: line matching: cash lines
 update 凭证表 a set a.现金流量='XX' WHERE 现金否

-- name: line matching: excluded lines
 update 凭证表 a set a.现金流量='不适用' WHERE fitnum='不适用'

-- name: separator lines: delete
delete from 凭证表 where (科目名称 is null or trim(科目名称)='') and (科目编码 is null or trim(科目编码)='')

-- name: separator lines: one per cash voucher
insert into 凭证表(全凭证号)  select  DISTINCT 全凭证号 from 凭证表  where xjpz=true 

-- name: separator lines: mark
update 凭证表 set xjpz=TRUE,fitnum="" where (科目名称 is null or trim(科目名称)='') and (科目编码 is null or trim(科目编码)='')

-- name: cash items: unpaired lines
update 凭证表 set fitnum='NOXJ' where xjpz and trim(fitnum)='' and trim(科目编码)<>''

-- name: cash items: debit by first-level account
update 凭证表 A,现金流对应关系 B set A.现金流量=B.借方现金流量,A.经营其他=B.借方流量其他 where trim(A.一级编码)=trim(B.代码) and A.借方<>0 and trim(B.借方现金流量)<>''

-- name: cash items: debit by sub-account
update 凭证表 A,现金流对应关系 B set A.现金流量=B.借方现金流量,A.经营其他=B.借方流量其他 where trim(A.科目编码)=trim(B.明细代码) and A.借方<>0 and not (B.明细代码 is null) and trim(B.借方现金流量)<>''

-- name: cash items: debit by the account before the item merge
update 凭证表 A,现金流对应关系 B set A.现金流量=B.借方现金流量,A.经营其他=B.借方流量其他 where trim(A.二级代码)=trim(B.明细代码) and A.借方<>0 and not (B.明细代码 is null) and trim(B.借方现金流量)<>''

-- name: cash items: credit by first-level account
update 凭证表 A,现金流对应关系 B set A.现金流量=B.贷方现金流量,A.经营其他=B.贷方流量其他 where trim(A.一级编码)=trim(B.代码) and A.贷方<>0 and (B.明细代码 is null or (trim(B.明细代码)<>'' and trim(B.贷方现金流量)<>''))

-- name: cash items: credit by sub-account
update 凭证表 A,现金流对应关系 B set A.现金流量=B.贷方现金流量,A.经营其他=B.贷方流量其他 where trim(A.科目编码)=trim(B.明细代码) and A.贷方<>0 and not (B.明细代码 is null) and trim(B.贷方现金流量)<>''

-- name: cash items: credit by the account before the item merge
update 凭证表 A,现金流对应关系 B set A.现金流量=B.贷方现金流量,A.经营其他=B.贷方流量其他 where trim(A.二级代码)=trim(B.明细代码) and A.贷方<>0 and not (B.明细代码 is null) and trim(B.贷方现金流量)<>''

-- name: cash items: unpaired lines get no item
 update 凭证表 A  set A.现金流量='#N/A',A.经营其他='' where trim(A.fitnum)='NOXJ'

-- name: cash-flow window: cash-voucher lines
select * from 凭证表  where  xjpz=true  order by 全凭证号,fitnum

-- name: cash-flow window: balancing lines
select * from 凭证表  where 全凭证号 in (select 全凭证号 from 凭证表 where fitnum='OK挤平数据') and (fitnum='OK挤平数据' or trim(fitnum)='' or fitnum is null)  order by 全凭证号,fitnum

-- name: cash-flow window: lines of the current voucher
select * from 凭证表  where trim(全凭证号)='2012_ 3_记15'

-- name: cash-flow window: cash lines of the current account
select * from 凭证表  where xjpz and  trim(科目名称)='银行存款'

-- name: cash-flow window: search by account name
select * from 凭证表  where     科目名称 like "%银行%"order by 全凭证号,fitnum

-- name: cash-flow window: lines of a trial-balance account
select * from 凭证表  where     trim(科目编码) like "1002%"

-- name: cash-flow window: one voucher
select * from 凭证表  where (xmid='0001')  and trim(全凭证号) ='2012_ 3_记15'

-- name: cash-flow window: first-level trial balance
-- param: lena = 4
select * from DG7   where len(TRIM(代码))=:lena order by 代码,一级科目代码

-- name: cash-flow window: shortest voucher account code
select min(len(TRIM(科目编码))) as 一级科目长度 from 凭证表 where trim(科目编码)<>""

-- name: cash-flow window: item of a whole account
-- param: xjl = '    购买商品、接受劳务支付的现金'
-- param: KMMC = '1002'
update 凭证表 set 现金流量=:xjl where trim(科目编码)=trim(:KMMC)

-- name: cash-flow window: item list
select 现金流量项目 from 现金流量表项目 where trim(现金流量简称)<>''

-- ===== Cash-flow statement =====

-- name: cash-flow statement: clear amounts
update 现金流量表项目 a set a.金额=0 

-- name: cash-flow statement: empty the work table
DELETE FROM  XYZ

-- name: cash-flow statement: net debit per item
 INSERT INTO XYZ(PZH,JE) select max(现金流量) as PZH,SUM(借方)-SUM(贷方) as JE from 凭证表    where xjpz=true and trim(fitnum)<>"不适用" group by 现金流量

-- name: cash-flow statement: money received
 update 现金流量表项目 a,XYZ B set a.金额=-b.JE where  TRIM(a.现金流量简称)=TRIM(b.PZH)  and INSTR("ACEG",A.标识)>0

-- name: cash-flow statement: money paid
update 现金流量表项目 a,XYZ B set a.金额=b.JE where  TRIM(a.现金流量简称)=TRIM(b.PZH) and INSTR("BDF",A.标识)>0

-- name: cash-flow statement: opening cash
select sum(期初) as QC FROM DG7 WHERE IS现金

-- name: cash-flow statement: closing cash
select sum(期末) as QC FROM DG7 WHERE IS现金

-- name: cash-flow statement: write the opening cash
-- param: JE = 500.5
UPDATE 现金流量表项目 set 金额=:JE WHERE trim(现金流量项目)="加:期初现金及现金等价物余额"

-- name: cash-flow statement: write the closing cash
-- param: JE = 800
UPDATE 现金流量表项目 set 金额=:JE WHERE trim(现金流量项目)="六、期末现金及现金等价物余额"

-- name: cash-flow statement: net amounts of the activities
select sum(金额) as QC FROM 现金流量表项目 WHERE INSTR(现金流量项目,"净额")>0 and INSTR(现金流量项目,"产生")>0

-- name: cash-flow statement: effect of exchange rates
select sum(金额) as QC FROM 现金流量表项目 WHERE INSTR(现金流量项目,"汇率")>0

-- name: cash-flow statement: write the net increase
-- param: JE = 250
UPDATE 现金流量表项目 set 金额=:JE WHERE trim(现金流量项目)="五、现金及现金等价物净增加额"

-- name: cash-flow statement: amount of the opening line
select sum(金额) as QC FROM 现金流量表项目 WHERE trim(现金流量项目)="加:期初现金及现金等价物余额"

-- name: cash-flow statement: write the check line
-- param: JE = -50
UPDATE 现金流量表项目 set 金额=:JE WHERE INSTR(现金流量项目,"■■■")>0

-- name: cash-flow statement: lines without an item
select * from 凭证表  where  ((trim(现金流量)="N/A")  or   ( trim(现金流量)='')) AND xjpz=true    order by 一级名称,科目名称,fitnum

-- name: cash-flow statement: lines of an item
select * from 凭证表  where   xjpz=true AND trim(现金流量)='    销售商品、提供劳务收到的现金'order by 一级名称,科目名称,fitnum

-- name: cash-flow export: cash-voucher lines
select * from 凭证表  where xjpz=true   order by 全凭证号,fitnum

-- ===== ledgerscope =====

-- name: ledger: general ledger at start-up
select * from dg7 where  (trim(核算项目名称)="" or (核算项目名称 is null) ) and (xmid='0001') and len(代码)=4 order by 代码

-- name: ledger: general ledger after a switch
select * from dg7 where   (trim(核算项目名称)="" or (核算项目名称 is null) ) and (xmid='0001') and len(代码)=4 order by 代码

-- name: ledger: shortest code at a switch
select min(len(代码)) as zdlen from dg7 
 WHERE xmid='0001'

-- name: ledger: detail ledger
select * from  dg7  where ((一级科目代码)='1002')
AND (xmid='0001')  order by  代码,科目名称  desc

-- name: ledger: voucher lines of an account
select * from 凭证表  where (xmid='0001')  and trim(科目编码) like '1002%'

-- name: ledger: voucher lines of an auxiliary item
select * from 项目凭证表  where (xmid='0001')  and  科目编码 like '1122%' and  trim(项目核算代码)='001'

-- name: ledger: voucher lines of a detail account
select * from 凭证表  where (xmid='0001')  and trim(科目编码) like '100201%'

-- name: ledger: one voucher
select * from 凭证表 where trim(xmid)='0001'  and trim(全凭证号)='2012_ 3_记15'

-- name: ledger: whole vouchers of a detail account
select * from 凭证表  where  全凭证号 IN 
 (select 全凭证号  from 凭证表 where  (xmid='0001')  and  科目编码 like '100201%')  and  (xmid='0001')  order by 全凭证号 

-- name: ledger: whole vouchers with a debit on a detail account
select * from 凭证表  where  全凭证号 IN 
 (select 全凭证号  from 凭证表 where  (xmid='0001')  and  科目编码 like '100201%'  and 借方<>0 )  and  (xmid='0001')  order by 全凭证号 

-- name: ledger: whole vouchers with a credit on a detail account
select * from 凭证表  where  全凭证号 IN 
 (select 全凭证号  from 凭证表 where  (xmid='0001')  and  科目编码 like '100201%'  and 贷方<>0)  and  (xmid='0001')  order by 全凭证号 

-- name: ledger sampling: unmark the account's lines
 update 凭证表 set 抽凭标志=false
 WHERE  xmid='0001' and  trim(科目编码) like '100201%' 

-- name: ledger sampling: line count of the account
select count(*) as reccount  from 凭证表  where (xmid='0001')  and trim(科目编码) like '100201%' 

-- name: ledger sampling: random lines
 INSERT INTO 抽凭表(id, 借方, 贷方, 抽凭标志)
 SELECT TOP 2  凭证表.id, 凭证表.借方, 凭证表.贷方, 凭证表.抽凭标志
 FROM 凭证表 
 WHERE  xmid='0001' and  trim(科目编码) like '100201%' 
 ORDER BY Rnd(id)

-- name: ledger sampling: every line in random order
 INSERT INTO 抽凭表(id, 借方, 贷方, 抽凭标志)
 SELECT  凭证表.id, 凭证表.借方, 凭证表.贷方, 凭证表.抽凭标志
 FROM 凭证表 
 WHERE  xmid='0001' and  trim(科目编码) like '100201%' 
 ORDER BY Rnd(id)

-- name: ledger sampling: systematic pick
 update 抽凭表  set 抽凭标志=true
 WHERE  (RECORDNO MOD 3)=0

-- name: ledger sampling: drop unpicked lines
 DELETE FROM 抽凭表  WHERE 抽凭标志=FALSE

-- name: ledger sampling: draw from stratum 1
 INSERT INTO 抽凭表(id, 借方, 贷方, 抽凭标志)
 SELECT  top 5  凭证表.id, 凭证表.借方, 凭证表.贷方, 凭证表.抽凭标志
 FROM 凭证表 
 where (xmid='0001')  and trim(科目编码) like '1002%'  and    借方+贷方<0
 ORDER BY Rnd(id)

-- name: ledger sampling: draw from stratum 3
 INSERT INTO 抽凭表(id, 借方, 贷方, 抽凭标志)
 SELECT  top 5  凭证表.id, 凭证表.借方, 凭证表.贷方, 凭证表.抽凭标志
 FROM 凭证表 
 where (xmid='0001')  and trim(科目编码) like '1002%'  and  借方 + 贷方 >= 10000 and 借方 + 贷方 <100000
 ORDER BY Rnd(id)

-- name: ledger sampling: mark the sampled lines
update 凭证表 a,抽凭表 b  set a.抽凭标志=true where a.id=B.id

-- name: ledger sampling: count of stratum 1
select count(*) as reccount from 凭证表  where (xmid='0001')  and trim(科目编码) like '1002%'  and    借方+贷方<0

-- name: ledger sampling: count of stratum 2
select count(*) as reccount from 凭证表  where (xmid='0001')  and trim(科目编码) like '1002%'  and  借方+贷方>0 and  借方+贷方<9999

-- name: ledger sampling: count of stratum 3
select count(*) as reccount from 凭证表  where (xmid='0001')  and trim(科目编码) like '1002%'  and  借方 + 贷方 >= 10000 and 借方 + 贷方 <100000

-- name: ledger sampling: count of stratum 4
select count(*) as reccount from 凭证表  where (xmid='0001')  and trim(科目编码) like '1002%'  and  借方 + 贷方 >= 100000 and 借方 + 贷方 < 1000000

-- name: ledger sampling: count of stratum 5
select count(*) as reccount from 凭证表  where (xmid='0001')  and trim(科目编码) like '1002%'  and  借方 + 贷方 >= 1000000 and 借方 + 贷方 < 10000000

-- name: ledger sampling: count of stratum 6
select count(*) as reccount from 凭证表  where (xmid='0001')  and trim(科目编码) like '1002%'  and  借方 + 贷方 >= 10000000

-- name: ledger statistics: debit lines
select count(*) as reccount,sum(借方) as jf  from 凭证表  where (xmid='0001')  and trim(科目编码) like '100201%' and 借方<>0 

-- name: ledger statistics: credit lines
select count(*) as reccount,sum(贷方) as df from 凭证表  where (xmid='0001')  and trim(科目编码) like '100201%' and 贷方<>0 

-- name: ledger statistics: sampled debit lines
select count(*) as reccount,sum(借方) as jf,sum(贷方) as df from 凭证表  where (xmid='0001')  and trim(科目编码) like '100201%' and 借方<>0  and 抽凭标志=true

-- name: ledger statistics: sampled credit lines
select count(*) as reccount,sum(贷方) as df from 凭证表  where (xmid='0001')  and trim(科目编码) like '100201%' and 贷方<>0  and 抽凭标志=true 

-- name: ledger generation: mapping row of the account
select * from 项目对应关系 where xmid='0001'  and trim(代码)='1002'

-- name: ledger generation: drop rows without a code
delete from dg7 where   len(trim(代码))=0  

-- name: ledger generation: shortest code
select min(len(代码)) as zdlen from dg7 
 WHERE xmid='0001'  and len(代码)>0

-- name: ledger generation: clear audited rows
update dg7 set  is审定表=false 

-- name: ledger generation: audited first-level rows
update dg7 set  is审定表=true  where len(trim(代码))= 4

-- name: ledger generation: audited sub-accounts of expanded accounts
update dg7 a  set  a.is审定表=true where  
 (a.一级科目代码 in (select 一级科目代码  from A科目一对多 where 数量>1)) and (not isxm) 

-- name: ledger generation: paper code
select 顺序号 as  dm from dgfileinfo 
 where  UCASE(trim(底稿名称))='Z1货币资金.XLSX' 

-- name: ledger items: empty the work table
delete from  TMP核算项目 

-- name: ledger items: account and item types
INSERT INTO TMP核算项目(xid	,dm	,mc	,类型, 名称示例 ) 
SELECT Max(项目凭证表.xmid) AS xid, Max(项目凭证表.科目编码) AS dm, 
 Max(项目凭证表.科目名称) AS mc, Max(项目凭证表.项目核算类型) AS 类型,
Max(项目凭证表.项目核算名称) AS 名称示例 
FROM 项目凭证表 
WHERE (((项目凭证表.[xmid])="0001"))
GROUP BY 项目凭证表.科目编码, 项目凭证表.项目核算类型
ORDER BY 项目凭证表.科目编码; 

-- name: ledger items: accounts
select  MAX(xid) AS XID	, MAX(dm) AS DM	,MAX(mc) AS MC	,MAX(类型) AS 类型, max(名称示例) as 名称示例 
   from   TMP核算项目 group by dm 

-- name: ledger items: types of an account
select * from tmp核算项目
 where trim(dm)='1122'
