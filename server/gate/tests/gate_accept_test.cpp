// Accepted fragments: the client constructs of the survey (docs/sql-fragments.md) with
// the SQL the gate renders for SQLite and for PostgreSQL and the bound parameters.
#include "server/gate/tests/gatetestutil.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::gate;
using vendrel::gate::testing::testCatalogue;

namespace {

// One row of the table: a client fragment and what the gate must render for it. The renderings are
// compared character by character, so spaces, parentheses and letter case in a row count. Rows are
// filled by position, and the order of the fields here is the order of the strings in each row.
struct Accepted {
    // run() splits this at the colons and then the columns at the commas, without trimming, so it
    // must hold no blanks. Any first part other than c, tc or set is taken as a value list, which
    // needs all three parts.
    const char *kind;   // c = condition, tc:<table>, set:<table>, v:<table>:<columns>
    // Read for kind c; the other kinds name their table in kind and leave this empty. The scope
    // decides which relation an unqualified column belongs to: in the sale scope billcode becomes
    // a.billcode and name becomes f.name.
    const char *scope;  // for conditions: sale, repair, customer, plan, pick
    // UTF-8 text as a client would send it. A leading " and" is part of some rows on purpose,
    // since a condition accepts it by default and drops it from the rendering.
    const char *text;
    // Client literals leave the text and come back as "?". A converted date compared with a day
    // also gets plain bounds on the column: up to 2024-01-31 adds a.billdate < '2024-02-01', the
    // day after, so that every time on the 31st still passes. Decimals for a column may be
    // wrapped: 15.5 into totalamount binds bare, while 15.555 becomes round(?, 2).
    const char *sqlite;
    // Here each placeholder carries a cast that gives it its type. The client's like becomes
    // ilike, because PostgreSQL's like tells upper from lower case, and escape '' switches off the
    // backslash that PostgreSQL otherwise takes as the escape character. A fragment with its own
    // escape clause keeps that character instead.
    const char *postgres;
    // One list serves both backends, so the placeholders must come in the same order in both
    // renderings. Values follow the column they meet: brandid='' binds 0, ordertime>0 binds
    // 1900-01-01 00:00:00, and '2024-1-5' for a date binds 2024-01-05 00:00:00. A decimal with a
    // trailing zero does not fit here, as 100.50 reads 100.5 from a double but 100.50 from
    // PostgreSQL's text.
    QStringList params; // the same values on both backends, as text
};

// clang-format off
const Accepted kAccepted[] = {
    {"c", "sale", R"( and a.useflag=0)",
     R"(a.useflag = ?)",
     R"(a.useflag = cast(? as bigint))",
     {"0"}},
    {"c", "sale", R"(1=1)",
     R"(? = ?)",
     R"(cast(? as bigint) = cast(? as bigint))",
     {"1", "1"}},
    {"c", "sale", R"( and (a.billcode like '%A''B%' or f.name like '%张三%' or f.namecode like '%zs%'))",
     R"((a.billcode like ? or f.name like ? or f.namecode like ?))",
     R"((a.billcode ilike cast(? as text) escape '' or f.name ilike cast(? as text) escape '' or f.namecode ilike cast(? as text) escape ''))",
     {"%A'B%", "%张三%", "%zs%"}},
    {"c", "sale", R"(a.billcode = 'x'' or ''1''=''1')",
     R"(a.billcode = ?)",
     R"(a.billcode = cast(? as text))",
     {"x' or '1'='1"}},
    {"c", "sale", R"(a.remark like '%;drop table ss_sale; --%')",
     R"(a.remark like ?)",
     R"(a.remark ilike cast(? as text) escape '')",
     {"%;drop table ss_sale; --%"}},
    {"c", "sale", R"(a.remark like N'%备注%')",
     R"(a.remark like ?)",
     R"(a.remark ilike cast(? as text) escape '')",
     {"%备注%"}},
    {"c", "sale", R"( and (convert(varchar,a.billdate,23)>='2024-01-01' and convert(varchar,a.billdate,23)<='2024-01-31'))",
     R"(((a.billdate >= '2024-01-01' and strftime('%Y-%m-%d',a.billdate) >= ?) and (a.billdate < '2024-02-01' and strftime('%Y-%m-%d',a.billdate) <= ?)))",
     R"(((a.billdate >= '2024-01-01' and to_char((a.billdate)::timestamp,'YYYY-MM-DD') >= cast(? as text)) and (a.billdate < '2024-02-01' and to_char((a.billdate)::timestamp,'YYYY-MM-DD') <= cast(? as text))))",
     {"2024-01-01", "2024-01-31"}},
    {"c", "sale", R"( convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120))",
     R"(substr(strftime('%Y-%m-%d %H:%M:%S',a.billdate),1,7) = substr(strftime('%Y-%m-%d %H:%M:%S',strftime('%Y-%m-%d %H:%M:%S','now','localtime')),1,7))",
     R"(substring((to_char((a.billdate)::timestamp,'YYYY-MM-DD HH24:MI:SS'))::text from (1)::int for (7)::int) = substring((to_char((localtimestamp(0))::timestamp,'YYYY-MM-DD HH24:MI:SS'))::text from (1)::int for (7)::int))",
     {}},
    {"c", "sale", R"( and convert(varchar,a.billdate,23)=convert(varchar,getdate(),23))",
     R"(strftime('%Y-%m-%d',a.billdate) = strftime('%Y-%m-%d',strftime('%Y-%m-%d %H:%M:%S','now','localtime')))",
     R"(to_char((a.billdate)::timestamp,'YYYY-MM-DD') = to_char((localtimestamp(0))::timestamp,'YYYY-MM-DD'))",
     {}},
    {"c", "sale", R"(a.billdate='2024-01-05')",
     R"(a.billdate = ?)",
     R"(a.billdate = cast(? as timestamp))",
     {"2024-01-05 00:00:00"}},
    {"c", "sale", R"(a.billdate>='2024-01-01' and a.billdate<='2024-01-31 23:59:59')",
     R"(a.billdate >= ? and a.billdate <= ?)",
     R"(a.billdate >= cast(? as timestamp) and a.billdate <= cast(? as timestamp))",
     {"2024-01-01 00:00:00", "2024-01-31 23:59:59"}},
    {"c", "sale", R"(a.billdate >= getdate()-1)",
     R"(a.billdate >= (select vendrel_dated(strftime('%Y-%m-%d %H:%M:%S',e,(n)||' days'), e, n) from (select (strftime('%Y-%m-%d %H:%M:%S','now','localtime')) as e, (-(?)) as n)))",
     R"(a.billdate >= (select case when abs(n) > 3652059 then cast(cast('date out of range' as text) as timestamp) else (select case when r < timestamp '0001-01-01 00:00:00' or r >= timestamp '10000-01-01 00:00:00' then cast(cast('date out of range' as text) as timestamp) else r end from (select date_trunc('second', e + cast(n as double precision) * interval '1 day') as r) as moved) end from (select (localtimestamp(0))::timestamp as e, (-(cast(? as bigint))) as n) as dated))",
     {"1"}},
    {"c", "sale", R"( and convert(varchar(20),a.billdate,23)=convert(varchar(20),getdate()-1,23))",
     R"(strftime('%Y-%m-%d',a.billdate) = strftime('%Y-%m-%d',(select vendrel_dated(strftime('%Y-%m-%d %H:%M:%S',e,(n)||' days'), e, n) from (select (strftime('%Y-%m-%d %H:%M:%S','now','localtime')) as e, (-(?)) as n))))",
     R"(to_char((a.billdate)::timestamp,'YYYY-MM-DD') = to_char(((select case when abs(n) > 3652059 then cast(cast('date out of range' as text) as timestamp) else (select case when r < timestamp '0001-01-01 00:00:00' or r >= timestamp '10000-01-01 00:00:00' then cast(cast('date out of range' as text) as timestamp) else r end from (select date_trunc('second', e + cast(n as double precision) * interval '1 day') as r) as moved) end from (select (localtimestamp(0))::timestamp as e, (-(cast(? as bigint))) as n) as dated))::timestamp,'YYYY-MM-DD'))",
     {"1"}},
    {"c", "sale", R"( a.billstate=0 and ((datediff(day,convert(varchar,getdate(),23),a.billdate) between 0 and 3)))",
     R"(a.billstate = ? and ((cast(julianday(date(a.billdate))-julianday(date(strftime('%Y-%m-%d',strftime('%Y-%m-%d %H:%M:%S','now','localtime')))) as integer) between ? and ?)))",
     R"(a.billstate = cast(? as bigint) and ((((a.billdate)::date-(to_char((localtimestamp(0))::timestamp,'YYYY-MM-DD'))::date) between cast(? as bigint) and cast(? as bigint))))",
     {"0", "0", "3"}},
    {"c", "repair", R"( a.billstate=0 and a.ordertime>0 and datediff(d,a.ordertime,convert(varchar,getdate(),20))>timelimit)",
     R"(a.billstate = ? and a.ordertime > ? and cast(julianday(date(strftime('%Y-%m-%d %H:%M:%S',strftime('%Y-%m-%d %H:%M:%S','now','localtime'))))-julianday(date(a.ordertime)) as integer) > a.timelimit)",
     R"(a.billstate = cast(? as bigint) and a.ordertime > cast(? as timestamp) and ((to_char((localtimestamp(0))::timestamp,'YYYY-MM-DD HH24:MI:SS'))::date-(a.ordertime)::date) > a.timelimit)",
     {"0", "1900-01-01 00:00:00"}},
    {"c", "customer", R"( a.birthday is not null and a.useflag=0 and (dateadd(year,datediff(year,a.birthday,convert(varchar,getdate(),23)),a.birthday) between convert(varchar,getdate(),23) and convert(varchar,getdate()+7,23)))",
     R"(a.birthday is not null and a.useflag = ? and ((select vendrel_dated((select case when strftime('%d',x)=strftime('%d',e) then x else strftime('%Y-%m-%d',x,'start of month','-1 day')||strftime(' %H:%M:%S',e) end from (select e,strftime('%Y-%m-%d %H:%M:%S',e,(n)||' years') as x from (select (e) as e,(n) as n))), e, n) from (select (a.birthday) as e, (cast(((cast(strftime('%Y',strftime('%Y-%m-%d',strftime('%Y-%m-%d %H:%M:%S','now','localtime'))) as integer)-cast(strftime('%Y',a.birthday) as integer))) as integer)) as n)) between datetime(strftime('%Y-%m-%d',strftime('%Y-%m-%d %H:%M:%S','now','localtime'))) and datetime(strftime('%Y-%m-%d',(select vendrel_dated(strftime('%Y-%m-%d %H:%M:%S',e,(n)||' days'), e, n) from (select (strftime('%Y-%m-%d %H:%M:%S','now','localtime')) as e, (?) as n))))))",
     R"(a.birthday is not null and a.useflag = cast(? as bigint) and ((select case when abs(n) > 9999 then cast(cast('date out of range' as text) as timestamp) else (select case when r < timestamp '0001-01-01 00:00:00' or r >= timestamp '10000-01-01 00:00:00' then cast(cast('date out of range' as text) as timestamp) else r end from (select ((e)::timestamp + make_interval(years => (n)::int)) as r) as moved) end from (select (a.birthday)::timestamp as e, (trunc(((extract(year from (to_char((localtimestamp(0))::timestamp,'YYYY-MM-DD'))::timestamp)-extract(year from (a.birthday)::timestamp))::int)::numeric)) as n) as dated) between cast(to_char((localtimestamp(0))::timestamp,'YYYY-MM-DD') as timestamp) and cast(to_char(((select case when abs(n) > 3652059 then cast(cast('date out of range' as text) as timestamp) else (select case when r < timestamp '0001-01-01 00:00:00' or r >= timestamp '10000-01-01 00:00:00' then cast(cast('date out of range' as text) as timestamp) else r end from (select date_trunc('second', e + cast(n as double precision) * interval '1 day') as r) as moved) end from (select (localtimestamp(0))::timestamp as e, (cast(? as bigint)) as n) as dated))::timestamp,'YYYY-MM-DD') as timestamp)))",
     {"0", "7"}},
    {"c", "sale", R"( (a.billstate=3 and Month(a.billdate)=Month(getdate())))",
     R"((a.billstate = ? and cast(strftime('%m', a.billdate) as integer) = cast(strftime('%m', strftime('%Y-%m-%d %H:%M:%S','now','localtime')) as integer)))",
     R"((a.billstate = cast(? as bigint) and cast(extract(month from cast(a.billdate as timestamp)) as integer) = cast(extract(month from cast(localtimestamp(0) as timestamp)) as integer)))",
     {"3"}},
    {"c", "sale", R"(year(a.billdate)=2024 and day(a.billdate)=5)",
     R"(cast(strftime('%Y', a.billdate) as integer) = ? and cast(strftime('%d', a.billdate) as integer) = ?)",
     R"(cast(extract(year from cast(a.billdate as timestamp)) as integer) = cast(? as bigint) and cast(extract(day from cast(a.billdate as timestamp)) as integer) = cast(? as bigint))",
     {"2024", "5"}},
    {"c", "sale", R"( and exists(select 1 from ss_saledetail aa where aa.saleid=a.saleid and aa.install=1 and aa.qty>(select count(1) from is_install bb where bb.referbilltype=1 and bb.referbillid=aa.saledetailid)))",
     R"(exists (select 1 from ss_saledetail aa where aa.saleid = a.saleid and aa.install = ? and aa.qty > (select count(*) from is_install bb where bb.referbilltype = ? and bb.referbillid = aa.saledetailid)))",
     R"(exists (select 1 from ss_saledetail aa where aa.saleid = a.saleid and aa.install = cast(? as bigint) and aa.qty > (select count(*) from is_install bb where bb.referbilltype = cast(? as bigint) and bb.referbillid = aa.saledetailid)))",
     {"1", "1"}},
    {"c", "sale", R"( and not exists(select 1 from is_install tt where tt.referbillid=a.saleid))",
     R"(not exists (select 1 from is_install tt where tt.referbillid = a.saleid))",
     R"(not exists (select 1 from is_install tt where tt.referbillid = a.saleid))",
     {}},
    {"c", "sale", R"(exists (select 1 from is_install where a.saleid=referbillid and referbilltype=1))",
     R"(exists (select 1 from is_install where a.saleid = is_install.referbillid and is_install.referbilltype = ?))",
     R"(exists (select 1 from is_install where a.saleid = is_install.referbillid and is_install.referbilltype = cast(? as bigint)))",
     {"1"}},
    {"c", "sale", R"( and exists (select 1 from aa_workdetail x left join aa_worktechnician y on x.workdetailid=y.workdetailid where x.referbillid=a.saleid and y.technicianid=5))",
     R"(exists (select 1 from aa_workdetail x left join aa_worktechnician y on x.workdetailid = y.workdetailid where x.referbillid = a.saleid and y.technicianid = ?))",
     R"(exists (select 1 from aa_workdetail x left join aa_worktechnician y on x.workdetailid = y.workdetailid where x.referbillid = a.saleid and y.technicianid = cast(? as bigint)))",
     {"5"}},
    {"c", "plan", R"( a.enddate=(select max(b.enddate) from sp_promotionplan b where b.useflag=0 and b.billstate=1 and b.startdate<=getdate() and b.enddate>=getdate()))",
     R"(a.enddate = (select max(b.enddate) from sp_promotionplan b where b.useflag = ? and b.billstate = ? and b.startdate <= strftime('%Y-%m-%d %H:%M:%S','now','localtime') and b.enddate >= strftime('%Y-%m-%d %H:%M:%S','now','localtime')))",
     R"(a.enddate = (select max(b.enddate) from sp_promotionplan b where b.useflag = cast(? as bigint) and b.billstate = cast(? as bigint) and b.startdate <= localtimestamp(0) and b.enddate >= localtimestamp(0)))",
     {"0", "1"}},
    {"c", "sale", R"(a.customerid in (select companyid from aa_customer where useflag=0))",
     R"(a.customerid in (select aa_customer.companyid from aa_customer where aa_customer.useflag = ?))",
     R"(a.customerid in (select aa_customer.companyid from aa_customer where aa_customer.useflag = cast(? as bigint)))",
     {"0"}},
    {"c", "sale", R"(a.billstate in (1,2,'3') and a.billtype not in (9))",
     R"(a.billstate in (?, ?, ?) and a.billtype not in (?))",
     R"(a.billstate in (cast(? as bigint), cast(? as bigint), cast(? as bigint)) and a.billtype not in (cast(? as bigint)))",
     {"1", "2", "3", "9"}},
    {"c", "sale", R"(a.totalamount between 10 and 99.5)",
     R"(a.totalamount between ? and ?)",
     R"(a.totalamount between cast(? as bigint) and cast(? as numeric))",
     {"10", "99.5"}},
    {"c", "sale", R"((f.brandid=3 or f.brandid is null or f.brandid=''))",
     R"((f.brandid = ? or f.brandid is null or f.brandid = ?))",
     R"((f.brandid = cast(? as bigint) or f.brandid is null or f.brandid = cast(? as bigint)))",
     {"3", "0"}},
    {"c", "sale", R"((a.remark is null or a.remark=''))",
     R"((a.remark is null or a.remark = ?))",
     R"((a.remark is null or a.remark = cast(? as text)))",
     {""}},
    {"c", "sale", R"(f.namecode+dbo.aa_getnamecode(f.name) like '%zs%')",
     R"((f.namecode || aa_getnamecode(f.name)) like ?)",
     R"((f.namecode || aa_getnamecode(f.name)) ilike cast(? as text) escape '')",
     {"%zs%"}},
    {"c", "sale", R"(a.billdate like '%2024-01%')",
     R"(strftime('%Y-%m-%d %H:%M:%S',a.billdate) like ?)",
     R"(to_char((a.billdate)::timestamp,'YYYY-MM-DD HH24:MI:SS') ilike cast(? as text) escape '')",
     {"%2024-01%"}},
    {"c", "sale", R"(a.totalamount>=100.5 and a.totalamount<=-3)",
     R"(a.totalamount >= ? and a.totalamount <= ?)",
     R"(a.totalamount >= cast(? as numeric) and a.totalamount <= cast(? as bigint))",
     {"100.5", "-3"}},
    {"c", "sale", R"(billcode = 'x' and name like 'y%')",
     R"(a.billcode = ? and f.name like ?)",
     R"(a.billcode = cast(? as text) and f.name ilike cast(? as text) escape '')",
     {"x", "y%"}},
    {"c", "sale", R"(len(a.billcode)>3 and substring(a.billcode,1,2)='SO' and charindex('-',a.billcode)>0)",
     R"(length(rtrim(a.billcode)) > ? and vendrel_substring(a.billcode, ?, ?) = ? and instr(a.billcode,?) > ?)",
     R"(length(rtrim((a.billcode)::text)) > cast(? as bigint) and substring((a.billcode)::text from (cast(? as bigint))::int for (cast(? as bigint))::int) = cast(? as text) and strpos((a.billcode)::text,(cast(? as text))::text) > cast(? as bigint))",
     {"3", "1", "2", "SO", "-", "0"}},
    {"c", "sale", R"(isnull(a.remark,'')<>'' and upper(a.billcode)='SO-1')",
     R"(coalesce(a.remark, ?) <> ? and upper(a.billcode) = ?)",
     R"(coalesce(a.remark, cast(? as text)) <> cast(? as text) and upper(a.billcode) = cast(? as text))",
     {"", "", "SO-1"}},
    {"c", "sale", R"(not (a.useflag=1))",
     R"(not (a.useflag = ?))",
     R"(not (a.useflag = cast(? as bigint)))",
     {"1"}},
    {"c", "sale", R"(a.remark like 'a!%%' escape '!')",
     R"(a.remark like ? escape ?)",
     R"(a.remark ilike cast(? as text) escape cast(? as text))",
     {"a!%%", "!"}},
    {"c", "pick", R"((a.by_billname like '%x%' or dbo.aa_getnamecode(a.by_billname) like '%x%') and a.by_billdate>='2024-01-01')",
     R"((a.by_billname like ? or aa_getnamecode(a.by_billname) like ?) and a.by_billdate >= ?)",
     R"((a.by_billname ilike cast(? as text) escape '' or aa_getnamecode(a.by_billname) ilike cast(? as text) escape '') and a.by_billdate >= cast(? as timestamp))",
     {"%x%", "%x%", "2024-01-01 00:00:00"}},
    {"c", "sale", R"(a.totalamount*2 > 10 and a.billstate+1=2)",
     R"(round((a.totalamount * ?), 2) > ? and (a.billstate + ?) = ?)",
     R"((a.totalamount * cast(? as bigint)) > cast(? as bigint) and (a.billstate + cast(? as bigint)) = cast(? as bigint))",
     {"2", "10", "1", "2"}},
    {"tc:rp_repair", "", R"(repairid<0)",
     R"(rp_repair.repairid < ?)",
     R"(rp_repair.repairid < cast(? as bigint))",
     {"0"}},
    {"tc:rp_repair", "", R"(repairid=12)",
     R"(rp_repair.repairid = ?)",
     R"(rp_repair.repairid = cast(? as bigint))",
     {"12"}},
    {"tc:aa_goodstype", "", R"(levelcode not like '%0001%')",
     R"(aa_goodstype.levelcode not like ?)",
     R"(aa_goodstype.levelcode not ilike cast(? as text) escape '')",
     {"%0001%"}},
    {"tc:rp_repair", "", R"(billcode='R-1' and rp_repair.billstate=0)",
     R"(rp_repair.billcode = ? and rp_repair.billstate = ?)",
     R"(rp_repair.billcode = cast(? as text) and rp_repair.billstate = cast(? as bigint))",
     {"R-1", "0"}},
    {"set:rp_repair", "", R"( qcadvice=isnull(qcadvice,'')+'(ok)', billstate=2, billdate='2024-03-05')",
     R"(qcadvice = vendrel_fits((coalesce(qcadvice, ?) || ?), 200), billstate = ?, billdate = ?)",
     R"(qcadvice = (coalesce(qcadvice, cast(? as text)) || cast(? as text)), billstate = cast(? as bigint), billdate = cast(? as timestamp))",
     {"", "(ok)", "2", "2024-03-05 00:00:00"}},
    {"set:rp_repair", "", R"(brandid=null,timelimit=timelimit+1,sn1=N'中文')",
     R"(brandid = null, timelimit = vendrel_within((timelimit + ?), 0), sn1 = ?)",
     R"(brandid = null, timelimit = (timelimit + cast(? as bigint)), sn1 = cast(? as text))",
     {"1", "中文"}},
    {"set:aa_goods", "", R"(sprice=isnull(costprice,0)*1.2)",
     R"(sprice = vendrel_within(round((coalesce(costprice, ?) * ?), 2), 0))",
     R"(sprice = (coalesce(costprice, cast(? as bigint)) * cast(? as numeric)))",
     {"0", "1.2"}},
    {"set:aa_goods", "", R"(stock='12.5',name=12)",
     R"(stock = round(?, 4), name = ?)",
     R"(stock = cast(? as numeric), name = cast(? as text))",
     {"12.5", "12"}},
    {"v:ss_sale:billcode,billdate,totalamount,billstate", "", R"('A''1','2013-11-13 09:30:00',15.5,1)",
     R"(?, ?, ?, ?)",
     R"(cast(? as text), cast(? as timestamp), cast(? as numeric), cast(? as bigint))",
     {"A'1", "2013-11-13 09:30:00", "15.5", "1"}},
    {"v:ss_sale:billcode,billdate,totalamount,billstate", "", R"('A2','2013-11-13',15.555,1)",
     R"(?, ?, round(?, 2), ?)",
     R"(cast(? as text), cast(? as timestamp), cast(? as numeric), cast(? as bigint))",
     {"A2", "2013-11-13 00:00:00", "15.555", "1"}},
    {"v:ss_sale:billcode,billdate,totalamount,billstate", "", R"('x',getdate(),-2,null)",
     R"(?, strftime('%Y-%m-%d %H:%M:%S','now','localtime'), ?, null)",
     R"(cast(? as text), localtimestamp(0), cast(? as bigint), null)",
     {"x", "-2"}},
    {"v:ss_sale:billcode,billdate,totalamount,billstate", "", R"(N'单',  '2024-1-5' , '7.25' ,'0')",
     R"(?, ?, round(?, 2), ?)",
     R"(cast(? as text), cast(? as timestamp), cast(? as numeric), cast(? as bigint))",
     {"单", "2024-01-05 00:00:00", "7.25", "0"}},

};
// clang-format on

Fragment run(const Gate &g, const Accepted &a)
{
    // Sends the row to the gate method its kind stands for. With "v:ss_sale:billcode,billdate" k
    // becomes v, ss_sale and the column text, which is split once more at the comma.
    const QString kind = QString::fromLatin1(a.kind);
    const QStringList k = kind.split(QLatin1Char(':'));
    // The fragments hold Chinese text, so they must be decoded as UTF-8; kind and scope are plain
    // ASCII, for which Latin-1 gives the same characters.
    const QString text = QString::fromUtf8(a.text);
    // A condition is the one kind that may join several relations, so it takes a scope of aliases
    // rather than a table name.
    if (k[0] == QLatin1String("c"))
        return g.condition(text, gate::testing::scopeNamed(QString::fromLatin1(a.scope)));
    // With a table in place of a scope, the columns come out qualified by the table's own name:
    // repairid<0 renders as rp_repair.repairid < ?.
    if (k[0] == QLatin1String("tc"))
        return g.tableCondition(k[1], text);
    // The columns of a set list stay unqualified on both sides of the equals sign, as in billstate
    // = ?.
    if (k[0] == QLatin1String("set"))
        return g.setList(k[1], text);
    // Values have no names of their own; each takes its type from the column at the same place. In
    // a list for billcode,billdate the second value is read as a date.
    return g.valueList(k[1], k[2].split(QLatin1Char(',')), text);
}

// Flattens the parameters to text so that one expected list fits both backends. The type is lost
// on the way, since the integer 5 and the text "5" both give "5"; ParameterTypesFollowTheBackend
// checks the types instead.
QStringList asText(const QVariantList &params)
{
    QStringList out;
    for (const QVariant &p : params)
        out << p.toString();
    return out;
}

// The parameter is an index into kAccepted, so the number at the end of a test's name is the row's
// place in the table. A row put in the middle shifts the numbers of those after it, which is why
// the checks also print the fragment.
class AcceptTable : public ::testing::TestWithParam<int> {};

} // namespace

// Renders one row for each backend and compares text and parameters. The ASSERT leaves the whole
// test, so a row refused for SQLite is not tried for PostgreSQL in that run.
TEST_P(AcceptTable, RendersForBothBackends)
{
    const Accepted &a = kAccepted[GetParam()];
    const Catalogue cat = testCatalogue();
    for (const auto b : {db::Backend::SQLite, db::Backend::PostgreSQL}) {
        // The dialect is fixed when the gate is built, so each backend gets its own gate over the
        // same catalogue.
        const Gate g(cat, db::Dialect(b));
        const Fragment f = run(g, a);
        const char *expected = b == db::Backend::SQLite ? a.sqlite : a.postgres;
        // A refused fragment has no rendering worth comparing, so stop here and show the gate's
        // reason rather than a row of follow-on mismatches.
        ASSERT_TRUE(f.ok) << a.text << "\n  refused: " << f.reason.toStdString();
        EXPECT_EQ(f.sql.toStdString(), std::string(expected)) << a.text;
        EXPECT_EQ(asText(f.params), a.params) << a.text;
        // Holds because client literals go into parameters and the rendered text has no question
        // mark of its own. For a.billstate in (1,2,'3') and a.billtype not in (9) that is four
        // marks and four values. A row whose expected SQL held a "?" inside quotes would fail
        // here.
        EXPECT_EQ(f.sql.count(QLatin1Char('?')), f.params.size()) << a.text;
        // ok and reason must agree: an accepted fragment carries no leftover explanation.
        EXPECT_TRUE(f.reason.isEmpty());
    }
}

// The range is half open, from 0 up to the last row, so a new row in kAccepted is run without a
// change here. The size is cast to int because both ends of the range must have one type, the int
// that AcceptTable takes.
INSTANTIATE_TEST_SUITE_P(Gate, AcceptTable, ::testing::Range(0, int(std::size(kAccepted))));

// Looks at the QVariant types, which asText() hides in the table test.
TEST(GateAccept, ParameterTypesFollowTheBackend)
{
    const Catalogue cat = testCatalogue();
    // The comparisons stand in the order decimal, whole number, date, text, and the indexes 0 to 3
    // below rely on it.
    const QString text = QStringLiteral("a.totalamount >= 100.50 and a.billstate = 1 and a.billdate < '2024-2-1' and a.billcode = 'x'");
    const Fragment s = Gate(cat, db::Dialect(db::Backend::SQLite)).condition(text, gate::testing::saleScope());
    const Fragment p = Gate(cat, db::Dialect(db::Backend::PostgreSQL)).condition(text, gate::testing::saleScope());
    // Both fragments must be accepted before their parameters are indexed; a refused one need not
    // have four.
    ASSERT_TRUE(s.ok && p.ok);
    // SQLite: decimals as doubles; PostgreSQL: decimals as exact text cast to numeric.
    EXPECT_EQ(s.params[0].typeId(), QMetaType::Double);
    // The trailing zero shows that the text went through unchanged: a double would have come back
    // as 100.5.
    EXPECT_EQ(p.params[0].typeId(), QMetaType::QString);
    EXPECT_EQ(p.params[0].toString(), QStringLiteral("100.50"));
    // The whole number binds as a 64-bit integer, although it stands beside a decimal in the same
    // condition.
    EXPECT_EQ(s.params[1].typeId(), QMetaType::LongLong);
    // The client wrote 2024-2-1. The padded form with a time matters where dates compare as text,
    // as "2024-2-1" would sort after "2024-10-01".
    EXPECT_EQ(s.params[2].toString(), QStringLiteral("2024-02-01 00:00:00"));
    EXPECT_EQ(s.params[3].typeId(), QMetaType::QString);
}

// The rows of a bill read their value lists through one ValueColumns, which keeps the
// parse of the list before: whatever list came before, every list reads as it reads
// alone (the same text and parameters, or the same refusal), whether its tokens are of
// the kept kinds or not.
TEST(GateAccept, ValueListsReadAfterAnyOtherListAsAlone)
{
    // Reads every list after every other, and after itself, through a shared ValueColumns, and
    // compares each result with a reading by table and column names.
    const Catalogue cat = testCatalogue();
    // Four columns of four kinds, in this order: text, date, decimal and whole number. The lists
    // below put fitting and unfitting tokens at each place.
    const QStringList columns{"billcode", "billdate", "totalamount", "billstate"};
    // The order of the entries does not matter, since each ordered pair is run: 21 lists give 441
    // pairs for each backend. Neighbouring entries differ in small ways, such as getdate() in
    // another case, now() in its place, or 7 where 7.25 stood, so that a kept parse is tempted to
    // fit a list that it does not.
    const char *lists[] = {
        "'A1','2024-1-5',7.25,0",
        "'B2','2024-02-29',8.5,1",
        "'C3','2023-02-29',8.5,1",          // no such day
        "'一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十X','2024-1-5',1.5,0", // 31 characters
        "'D4','2024-1-5',7,0",
        "'E5',getdate(),-7.25,null",
        "'F6',GetDate(),-8.25,null",
        "'P',now(),-7.25,null",             // another name where getdate() stood
        "'Q',GETDATE(),-7.25,NULL",
        "'R',getdatex(),-7.25,null",
        "'G7','x',1.5,'1'",                 // not a date
        "'H8','2024-1-5',1.5,'1.5'",        // not a whole number
        "'I9','2024-1-5',1.5,2,3",          // five values
        "'J','2024-1-5',1.5,totalamount",   // a column
        "'K','2024-1-5',1.5,null",
        "1,'2024-1-5',1.5,0",
        "'L',45000,1.5,0",
        "'M',45000.5,1.5,0",                // days with a fraction
        "'N',4500000,1.5,0",                // beyond the days a date may count
        "'O','2024-1-5',1e3,0",
        "",
    };
    for (const auto b : {db::Backend::SQLite, db::Backend::PostgreSQL}) {
        const Gate g(cat, db::Dialect(b));
        for (const char *before : lists) {
            for (const char *list : lists) {
                // Names both lists of the pair; without it a failure would not tell which earlier
                // list led to it.
                SCOPED_TRACE(std::string(before) + "  then  " + list);
                // Made anew for each pair, so that whatever it keeps comes from the one list in
                // before. Made outside the loops, it would carry over the lists of earlier pairs
                // and a failure could not be traced to its pair.
                const Gate::ValueColumns shared = g.valueColumns(QStringLiteral("ss_sale"), columns);
                // A ValueColumns tests false when it cannot be used, and the two readings below
                // depend on it.
                ASSERT_TRUE(shared);
                (void)g.valueList(shared, QString::fromUtf8(before));
                // The list before was read for its effect on shared alone; its result is dropped,
                // because it may rightly be a refusal. A refused list must leave shared as usable
                // as an accepted one.
                const Fragment read = g.valueList(shared, QString::fromUtf8(list));
                // The yardstick: this overload gets the names and no ValueColumns, so the lists
                // read through shared have no way in by its arguments.
                const Fragment alone = g.valueList(QStringLiteral("ss_sale"), columns, QString::fromUtf8(list));
                // From here on refusals count as much as acceptances: the two readings must agree
                // on the outcome, and the reason compared below must be word for word the same.
                EXPECT_EQ(read.ok, alone.ok);
                EXPECT_EQ(read.sql.toStdString(), alone.sql.toStdString());
                EXPECT_EQ(read.params, alone.params);
                EXPECT_EQ(read.reason.toStdString(), alone.reason.toStdString());
                EXPECT_EQ(read.names, alone.names);
                // The place of each value's parameter must not be left over from the list before,
                // where a null or getdate() may have stood at another position.
                EXPECT_EQ(read.valueParams, alone.valueParams);
                // Each value names its own parameter, in order; together they are all.
                if (read.ok) {
                    // One entry for each column named, with a negative entry for a value that
                    // binds nothing. For 'E5',getdate(),-7.25,null the text gets 0 and the decimal
                    // 1, while getdate() and null are negative.
                    ASSERT_EQ(read.valueParams.size(), read.names.size());
                    // Counts the parameters handed out so far. An entry that is skipped, repeated
                    // or out of order differs from next at once.
                    int next = 0;
                    for (const int at : read.valueParams)
                        if (at >= 0)
                            EXPECT_EQ(at, next++);
                    // After the loop next is the number of entries that name a parameter; if it is
                    // smaller than the list, some parameter belongs to no value. In the 'E5'
                    // example both are 2.
                    EXPECT_EQ(next, read.params.size());
                }
            }
        }
    }
}

// A number literal binds the value its text reads as: a whole number that a qlonglong
// holds as that integer, any other number as the double QString::toDouble reads, to the
// last bit and sign (SQLite binds decimals as doubles; PostgreSQL keeps a decimal's text).
TEST(GateAccept, NumberLiteralsBindTheValueTheirTextReads)
{
    // Chosen at the edges: 9223372036854775807 is the largest qlonglong and the number after it
    // must become a double; 1.7976931348623157e308 is the largest finite double, and 1e-400 is too
    // small for one. Others have leading or trailing zeros, a point at either end, or more digits
    // than a double can hold exactly.
    const char *numbers[] = {
        "0", "7", "007", "123456789012345", "999999999999999999", "9223372036854775807", "9223372036854775808",
        "99999999999999999999", "0.0", "0.1", ".5", "5.", "0.9", "0.17", "30.6", "210.6", "0.3333", "180.00",
        "1.10000", "100000000000000.0", "99999999999999.9", "999999999999999.9", "123456789.123456", "0.1234567890123456",
        "0.0000000000000000000001", "0.00000000000000000000001", "0.000000000000000000000010", "4503599627370497.5",
        "1e3", "2.5E-3", "1.7976931348623157e308", "1e-400",
    };
    // Kept as text, since the text is what is under test; a number formatted from a double would
    // already have lost its zeros and extra digits.
    QStringList texts;
    for (const char *number : numbers)
        texts << QString::fromLatin1(number);
    // And decimals of 1 to 17 digits with the point anywhere, from a fixed sequence.
    quint64 seed = 12345;
    // The sequence starts from a constant, so each run tries the same 20000 decimals and a failure
    // comes back on the next run.
    for (int k = 0; k < 20000; ++k) {
        // The product is meant to overflow: unsigned arithmetic wraps modulo 2 to the 64th, which
        // is well defined and part of how the sequence moves on.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The remainder is 0 to 16, so the length is 1 to 17 digits.
        const int length = 1 + int((seed >> 33) % 17);
        // Pads with zeros on the left up to length, then keeps the last length digits. The number
        // 12345 gives 345 for length 3 and 0012345 for length 7, so leading zeros occur too.
        QString digits =
            QString::number((seed >> 7) % 100000000000000000ULL).rightJustified(length, QLatin1Char('0')).right(length);
        // The remainder runs from 0 to length inclusive, which lets the point stand before the
        // first digit and after the last: 345 can become .345, 3.45, 34.5 or 345.
        digits.insert(int((seed >> 3) % quint64(length + 1)), QLatin1Char('.'));
        texts << digits;
    }
    const Gate s(testCatalogue(), db::Dialect(db::Backend::SQLite));
    const Gate p(testCatalogue(), db::Dialect(db::Backend::PostgreSQL));
    // A single decimal column, so the list is the bare number and its value is the only parameter.
    const QStringList columns{QStringLiteral("totalamount")};
    for (const QString &number : texts) {
        // The sign is put on as text, so that a negative number goes through the gate's own
        // reading of the minus.
        for (const QString &text : {number, QLatin1Char('-') + number}) {
            SCOPED_TRACE(text.toStdString());
            const Fragment f = s.valueList(QStringLiteral("ss_sale"), columns, text);
            ASSERT_TRUE(f.ok) << f.reason.toStdString();
            ASSERT_EQ(f.params.size(), 1);
            // The expected value is worked out from the client's text by Qt, independently of the
            // gate. The inserted zero turns .5 into 0.5 and -.5 into -0.5; it does not change the
            // value, but PostgreSQL's text is expected to carry it.
            QString read = text;
            if (read.startsWith(QLatin1Char('.')) || read.startsWith(QLatin1String("-.")))
                read.insert(read.indexOf(QLatin1Char('.')), QLatin1Char('0'));
            bool whole = false;
            // Fails for anything with a point or an exponent, so 5. and 1e3 count as decimals, and
            // for whole numbers out of range. The sign matters at the edge: 9223372036854775808
            // does not fit, but -9223372036854775808 does and must bind as an integer.
            const qlonglong integer = read.toLongLong(&whole);
            if (whole) {
                EXPECT_EQ(f.params[0].typeId(), QMetaType::LongLong);
                EXPECT_EQ(f.params[0].toLongLong(), integer);
            } else {
                const double expected = read.toDouble();
                ASSERT_EQ(f.params[0].typeId(), QMetaType::Double);
                const double got = f.params[0].toDouble();
                // Compares the bytes, since == takes -0.0 and 0.0 for equal and the sign of -0.0
                // must survive. It also leaves no room for a value that is off by the last bit.
                EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got << " read as " << expected;
            }
            const Fragment pg = p.valueList(QStringLiteral("ss_sale"), columns, text);
            ASSERT_TRUE(pg.ok) << pg.reason.toStdString();
            // Whole numbers and numbers with an exponent are left out of the text comparison; for
            // those this test asks of PostgreSQL no more than acceptance. A whole number too long
            // for a qlonglong is included and must keep all its digits.
            if (!whole && !read.contains(QLatin1Char('e'), Qt::CaseInsensitive))
                EXPECT_EQ(pg.params[0].toString().toStdString(), read.toStdString());
        }
    }
}

TEST(GateAccept, EmptyConditionAndAndClause)
{
    const Gate g(testCatalogue(), db::Dialect(db::Backend::SQLite));
    // Blanks alone count as no condition. The fragment is accepted and andClause() gives an empty
    // text, so a caller can append it without asking first and no dangling " and " appears.
    const Fragment e = g.condition(QStringLiteral("   "), gate::testing::saleScope());
    EXPECT_TRUE(e.ok);
    EXPECT_TRUE(e.isEmpty());
    EXPECT_TRUE(e.andClause().isEmpty());
    // With an "or" at the top level, a bare " and " in front would bind to the first half alone
    // and let rows with billstate 1 past the caller's other conditions.
    const Fragment w = g.condition(QStringLiteral("a.useflag=0 or a.billstate=1"), gate::testing::saleScope());
    ASSERT_TRUE(w.ok);
    // The client's "or" stays inside the parentheses of the caller's own condition.
    EXPECT_EQ(w.andClause(), QStringLiteral(" and (a.useflag = ? or a.billstate = ?)"));
    // Both options are on by default, as the blank condition above and the rows of kAccepted that
    // start with " and" show; a caller that needs a real condition turns them off.
    ConditionOptions strict;
    strict.allowEmpty = false;
    strict.leadingAnd = false;
    EXPECT_FALSE(g.condition(QString(), gate::testing::saleScope(), strict).ok);
    // The same text is the first row of kAccepted, where the default options accept it, so the
    // refusal comes from leadingAnd alone.
    EXPECT_FALSE(g.condition(QStringLiteral(" and a.useflag=0"), gate::testing::saleScope(), strict).ok);
}

// Covers the parts of a statement other than conditions and single values: table, columns, key, a
// whole row and the order.
TEST(GateAccept, NamesListsAndKeys)
{
    const Catalogue cat = testCatalogue();
    const Gate s(cat, db::Dialect(db::Backend::SQLite));
    const Gate p(cat, db::Dialect(db::Backend::PostgreSQL));

    // Outer blanks go and the letter case is settled, and names reports the table under that same
    // spelling, so a caller can compare it directly.
    Fragment t = s.tableName(QStringLiteral(" SS_Sale "));
    ASSERT_TRUE(t.ok) << t.reason.toStdString();
    EXPECT_EQ(t.sql, QStringLiteral("ss_sale"));
    EXPECT_EQ(t.names, QStringList{QStringLiteral("ss_sale")});

    // The rendered list has one form whatever spacing and case the client used, and names holds
    // the columns in the order given.
    Fragment c = s.columnList(QStringLiteral("ss_sale"), QStringLiteral("billcode, BillDate,totalamount"));
    ASSERT_TRUE(c.ok) << c.reason.toStdString();
    EXPECT_EQ(c.sql, QStringLiteral("billcode, billdate, totalamount"));
    EXPECT_EQ(c.names, (QStringList{"billcode", "billdate", "totalamount"}));
    EXPECT_TRUE(s.columnList(QStringLiteral("ss_sale"), QString()).ok); // all fields null: empty list

    // Takes one column, checked against the table, for use where a statement needs the name of its
    // key.
    Fragment k = p.keyColumn(QStringLiteral("ss_sale"), QStringLiteral("saleid"));
    ASSERT_TRUE(k.ok);
    EXPECT_EQ(k.sql, QStringLiteral("saleid"));

    // Takes the column text and the value text together and pairs them by place, so the date and
    // the decimal get the casts of their columns. The result begins at the column list; the
    // "insert into" and the table's name are up to the caller.
    Fragment row = p.insertRow(QStringLiteral("ss_sale"), QStringLiteral("billcode,billdate,totalamount"),
                               QStringLiteral("'S-1','2024-01-05 08:00:00',12.5"));
    ASSERT_TRUE(row.ok) << row.reason.toStdString();
    EXPECT_EQ(row.sql, QStringLiteral("(billcode, billdate, totalamount) values (cast(? as text), cast(? as timestamp), cast(? as numeric))"));
    EXPECT_EQ(asText(row.params), (QStringList{"S-1", "2024-01-05 08:00:00", "12.5"}));

    // The unqualified name is found in the scope as f.name. desc is kept, while asc is dropped
    // because it is the default order.
    Fragment o = s.orderBy(QStringLiteral("a.billdate desc, name asc"), gate::testing::saleScope());
    ASSERT_TRUE(o.ok) << o.reason.toStdString();
    EXPECT_EQ(o.sql, QStringLiteral("a.billdate desc, f.name"));
}

// Uses a catalogue of its own, with one column named by a reserved word and one with a capital
// letter.
TEST(GateAccept, ReservedNamesAreQuoted)
{
    Catalogue cat;
    cat.addTable(QStringLiteral("aa_order"), {{QStringLiteral("orderid"), ValueType::Integer},
                                              {QStringLiteral("user"), ValueType::Text},
                                              {QStringLiteral("Remark"), ValueType::Text}});
    const Gate g(cat, db::Dialect(db::Backend::PostgreSQL));
    // PostgreSQL reads a bare user as the current user, and folds a bare Remark to remark, which
    // is another column. Both therefore need quotes. The client's remark still finds the column,
    // and the catalogue's spelling is what gets rendered.
    const Fragment c = g.columnList(QStringLiteral("aa_order"), QStringLiteral("user,remark"));
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.sql, QStringLiteral("\"user\", \"Remark\""));
    // The quotes go round the column by itself; the alias stays as it is, giving a."user".
    const Fragment w = g.condition(QStringLiteral("a.user = 'x'"), {{"a", "aa_order"}});
    ASSERT_TRUE(w.ok) << w.reason.toStdString();
    EXPECT_EQ(w.sql, QStringLiteral("a.\"user\" = cast(? as text)"));
}

TEST(GateAccept, DenyListCanBeLiftedForOneMethod)
{
    // The company-record method works on xt_userinfo of the system database.
    Catalogue cat;
    cat.addTable(QStringLiteral("xt_userinfo"), {{QStringLiteral("username"), ValueType::Text, 100},
                                                 {QStringLiteral("phone"), ValueType::Text, 30}});
    // The table is in the catalogue with its columns, yet it is refused: being known is not enough
    // for a table on the deny list.
    EXPECT_FALSE(Gate(cat, db::Dialect()).setList(QStringLiteral("xt_userinfo"), QStringLiteral("phone='1'")).ok);
    // Lifts the refusal in this catalogue object, for this one table. The next line builds a new
    // gate, so nothing is tested about a gate built before the call.
    cat.allowTable(QStringLiteral("xt_userinfo"));
    // A default Dialect renders bare placeholders without casts, as the expected text below shows.
    const Fragment f = Gate(cat, db::Dialect()).setList(QStringLiteral("xt_userinfo"), QStringLiteral("phone='1',username='Vendrel'"));
    ASSERT_TRUE(f.ok) << f.reason.toStdString();
    EXPECT_EQ(f.sql, QStringLiteral("phone = ?, username = ?"));
}

// The rows the server keeps a subquery's tables to go where they keep them and nowhere
// else: a table read first or inner-joined in the subquery's where clause, a left-joined
// one in its on clause (its other rows join as none); the outer statement's own tables
// are not asked for.
TEST(GateAccept, SubqueryRowsJoinTheWhereClauseOrALeftJoinsOnClause)
{
    const Gate g(testCatalogue(), db::Dialect(db::Backend::SQLite));
    // Written by the callback through its reference capture, so it must outlive each use of
    // options.
    QStringList asked;
    ConditionOptions options;
    // The gate calls this with a table of a subquery and the name it goes by there: the alias if
    // it has one, else the table's own name, as in ss_sale.salesmanid. The returned text enters
    // the SQL as it stands, with the 7 unbound, so it must be built from the server's own values.
    // An empty text adds nothing, as for aa_staff.
    options.subqueryRows = [&](const Catalogue::Table &t, const QString &qualifier) {
        asked << t.name + QLatin1Char(':') + qualifier;
        return t.name == QLatin1String("ss_sale") ? qualifier + QStringLiteral(".salesmanid = 7") : QString();
    };
    // In the left join, the added condition in the where clause would drop the staff without a
    // matching sale, for whom x.salesmanid is null, and x.saleid is null could no longer find
    // them. The client's own condition is put in parentheses before the addition, so an "or" in it
    // cannot widen what the addition narrows.
    const struct {
        const char *text, *sql;
    } cases[] = {
        {"exists (select 1 from ss_sale x where x.billstate = 1)",
         "exists (select 1 from ss_sale x where (x.billstate = ?) and (x.salesmanid = 7))"},
        {"a.saleid in (select saleid from ss_sale)",
         "a.saleid in (select ss_sale.saleid from ss_sale where (ss_sale.salesmanid = 7))"},
        {"exists (select 1 from aa_staff s left join ss_sale x on x.salesmanid = s.staffid where x.saleid is null)",
         "exists (select 1 from aa_staff s left join ss_sale x on (x.salesmanid = s.staffid) and (x.salesmanid = 7) "
         "where x.saleid is null)"},
        {"exists (select 1 from aa_staff s join ss_sale x on x.salesmanid = s.staffid)",
         "exists (select 1 from aa_staff s inner join ss_sale x on x.salesmanid = s.staffid where (x.salesmanid = 7))"},
        {"(select count(*) from ss_sale x where x.billstate = 1) > 2",
         "(select count(*) from ss_sale x where (x.billstate = ?) and (x.salesmanid = 7)) > ?"},
        {"a.billstate = 1", "a.billstate = ?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The callback appends to one list for all cases, so it must be emptied for the check
        // below to speak of this case.
        asked.clear();
        const Fragment f = g.condition(QString::fromUtf8(c.text), gate::testing::saleScope(), options);
        ASSERT_TRUE(f.ok) << f.reason.toStdString();
        EXPECT_EQ(f.sql.toStdString(), c.sql);
        // strstr() finds the table by plain text search, and the || turns the two pointers into a
        // bool. In the last case the outer relation a is ss_sale too, but no subquery names it, so
        // both sides are false.
        EXPECT_EQ(g.subqueryTables(QString::fromUtf8(c.text)).contains(QStringLiteral("ss_sale")),
                  std::strstr(c.text, "from ss_sale") || std::strstr(c.text, "join ss_sale"));
        // The outer relation goes by a, and its rows are the caller's own concern.
        EXPECT_FALSE(asked.contains(QStringLiteral("ss_sale:a")));
    }
    // A text that breaks off and a table that the catalogue does not know both give an empty list
    // rather than a partial one. Empty therefore does not prove that a fragment has no subquery;
    // condition() still has to judge it.
    EXPECT_TRUE(g.subqueryTables(QStringLiteral("exists (select 1 from ss_sale x where")).isEmpty());
    EXPECT_TRUE(g.subqueryTables(QStringLiteral("exists (select 1 from nosuch x)")).isEmpty());
}

// A relation may read a column as an expression of the statement's own: wherever the
// fragment names that column of that relation, qualified or not, inside a subquery or
// not, the expression stands in its place; the same column of a subquery's own table
// stays the column.
TEST(GateAccept, AColumnReadAsAnExpressionRendersItWhereverTheFragmentNamesIt)
{
    const Gate g(testCatalogue(), db::Dialect(db::Backend::SQLite));
    // Two relations over the same table, so the cases can show that the replacement belongs to one
    // relation and not to the table.
    Scope scope = {{"a", "ss_sale"}, {"b", "ss_sale"}};
    // Set for b alone. The expression is given without parentheses and the gate adds them, so that
    // b.salesmanid + 0 stays one operand beside a tighter operator. The key is in lower case, and
    // B.SalesmanId still finds it.
    scope[1].columnsAs.insert(QStringLiteral("salesmanid"), QStringLiteral("b.salesmanid + 0"));
    // The two exists cases differ in whose b is meant. In the first, b comes from the outside and
    // is replaced; in the second, the subquery declares a b of its own, which hides the outer one,
    // so the plain column stays.
    const struct {
        const char *text, *sql;
    } cases[] = {
        {"b.salesmanid = 7", "(b.salesmanid + 0) = ?"},
        {"B.SalesmanId in (7, 8)", "(b.salesmanid + 0) in (?, ?)"},
        {"a.salesmanid = 7", "a.salesmanid = ?"},
        {"exists (select 1 from aa_staff s where s.staffid = b.salesmanid)",
         "exists (select 1 from aa_staff s where s.staffid = (b.salesmanid + 0))"},
        {"exists (select 1 from ss_sale b where b.salesmanid = 7)",
         "exists (select 1 from ss_sale b where b.salesmanid = ?)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const Fragment f = g.condition(QString::fromUtf8(c.text), scope);
        ASSERT_TRUE(f.ok) << f.reason.toStdString();
        EXPECT_EQ(f.sql.toStdString(), c.sql);
    }
}
