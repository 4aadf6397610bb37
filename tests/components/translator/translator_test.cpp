// The T-SQL translator (components/db/sqltranslator.cpp) and the SQLite
// functions it relies on (components/db/sqlitefunctions.cpp).
//
// One table of cases: T-SQL as the windows write it, the expected text on
// SQLite and on PostgreSQL, and the rows the statement gives on a small
// table (rows joined by ";", fields by "|", NULL read as ""). The table is
// checked as text, and then every case with rows is run on each engine.

#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "components/db/sqlitefunctions.h"
#include "components/db/sqltranslator.h"
#include "tests/support/testdb.h"

#include <QDate>
#include <QDateTime>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace db;

namespace {

// Rows that depend on the clock.
const char *const kNow = "<now>";     // one value: the local date and time, within a minute
// Both markers are recognised by address, not by text (k.rows == kToday), so a case has to name
// the constant. A case that spelled the same characters as its own literal would match or not
// depending on whether the compiler merges equal literals.
const char *const kToday = "<today>"; // one value: today as yyyy-MM-dd

// One line of the table serves two tests: the text test compares both translations and needs no
// database, and the engine test opens tsql and compares the rows. Adding a case means giving the
// exact translated text, and the rows where the statement can run on the small table. Statements
// that change data keep rows null, because the cases of one engine share one table.
struct Case {
    const char *name;
    const char *tsql;
    // Compared character by character, including spaces, letter case and comments that the
    // translator leaves alone. In the Top case, TOP 2 and its blank vanish and LIMIT 2 is appended
    // at the end, while TopBeforeLineComment has the LIMIT before the closing comment, which would
    // otherwise swallow it.
    const char *sqlite;
    // Needed where the engines differ, as with GETDATE(), which turns into
    // datetime('now','localtime') on SQLite and LOCALTIMESTAMP(0) on PostgreSQL. [Order] differs
    // as well: it becomes "Order" on one and "order" on the other, since PostgreSQL folds unquoted
    // names to lower case but keeps quoted ones as written.
    const char *postgres; // nullptr: as on SQLite
    // One string for both engines, so the values must read alike: CAST(1 AS bit) has to come out
    // as -1 whether it was a CASE on SQLite or a boolean on PostgreSQL. An empty string is not the
    // same as null here: DateDiffOfNull runs and expects one row with a NULL, which reads as empty
    // text.
    const char *rows;     // nullptr: text only, not run
};

// The small table the cases run on (测试表), on both engines:
//   ID 编号  名称      数量  日期        时间                 标志 备注
//   1  001   O'Brien   12.5  2024-01-31  2024-01-31 13:45:10  1    NULL
//   2  002   张三      3     2023-12-25  2023-12-25 08:00:00  0    'x y  '
//   3  003   NULL      NULL  NULL        NULL                 NULL NULL
const Case kCases[] = {
    // [names], dbo., N'...', and what must stay untouched.
    {"Brackets", "SELECT [名称] FROM [测试表] WHERE [ID] = 1",
     "SELECT 名称 FROM 测试表 WHERE ID = 1", nullptr, "O'Brien"},
    {"BracketsThatNeedQuotes", "SELECT [编号] AS [物品 编号], [ID] AS [Order] FROM 测试表 WHERE ID = 2",
     "SELECT 编号 AS \"物品 编号\", ID AS \"Order\" FROM 测试表 WHERE ID = 2",
     "SELECT 编号 AS \"物品 编号\", ID AS \"order\" FROM 测试表 WHERE ID = 2", "002|2"},
    {"QuotedNameUntouched", "SELECT \"名称\" FROM 测试表 WHERE ID = 2",
     "SELECT \"名称\" FROM 测试表 WHERE ID = 2", nullptr, "张三"},
    {"DboPrefix", "SELECT [ID] FROM dbo.[测试表] WHERE ID = 1", "SELECT ID FROM 测试表 WHERE ID = 1",
     nullptr, "1"},
    {"DboBracketed", "SELECT ID FROM [dbo].[测试表] WHERE ID = 1", "SELECT ID FROM 测试表 WHERE ID = 1",
     nullptr, "1"},
    {"DboFunction",
     "SELECT 名称 FROM 员工信息 where ISNULL(员工信息.离职, 0)<>1 and dbo.f_GetPy(员工信息.名称) like '%zs%'",
     "SELECT 名称 FROM 员工信息 where COALESCE(员工信息.离职, 0)<>1 and f_GetPy(员工信息.名称) like '%zs%'",
     nullptr, nullptr},
    {"NLiteral", "SELECT ID FROM 测试表 WHERE 名称 = N'张三'", "SELECT ID FROM 测试表 WHERE 名称 = '张三'",
     nullptr, "2"},
    {"NLiteralLowerCaseWithQuote", "SELECT n'O''Brien' AS 名", "SELECT 'O''Brien' AS 名", nullptr,
     "O'Brien"},
    {"LiteralUntouched", "SELECT '[x] TOP 1 GETDATE() ISNULL(a,b) dbo.t N''y'' -- z' AS 文本",
     "SELECT '[x] TOP 1 GETDATE() ISNULL(a,b) dbo.t N''y'' -- z' AS 文本", nullptr,
     "[x] TOP 1 GETDATE() ISNULL(a,b) dbo.t N'y' -- z"},
    {"CommentsUntouched", "SELECT 1 /* [x] GETDATE() TOP 1 */ AS 一 -- [y] ISNULL(a,b)\n",
     "SELECT 1 /* [x] GETDATE() TOP 1 */ AS 一 -- [y] ISNULL(a,b)\n", nullptr, "1"},

    // TOP n -> LIMIT n at the end of its own SELECT.
    {"Top", "SELECT TOP 2 ID FROM 测试表 ORDER BY ID DESC", "SELECT ID FROM 测试表 ORDER BY ID DESC LIMIT 2",
     nullptr, "3;2"},
    {"TopLowerCaseItemExists", "select top 1 [名称] from [测试表] where [编号]='001'",
     "select 名称 from 测试表 where 编号='001' LIMIT 1", nullptr, "O'Brien"},
    {"TopParenthesised", "SELECT TOP (2) ID FROM 测试表 ORDER BY ID", "SELECT ID FROM 测试表 ORDER BY ID LIMIT 2",
     nullptr, "1;2"},
    {"TopAfterDistinct", "SELECT DISTINCT TOP 2 标志 FROM 测试表 WHERE 标志 IS NOT NULL ORDER BY 标志",
     "SELECT DISTINCT 标志 FROM 测试表 WHERE 标志 IS NOT NULL ORDER BY 标志 LIMIT 2", nullptr, "0;1"},
    {"TopWithoutOrder", "SELECT TOP 13 编号 FROM 测试表 WHERE (ID = 3)",
     "SELECT 编号 FROM 测试表 WHERE (ID = 3) LIMIT 13", nullptr, "003"},
    {"TopInSubquery",
     "SELECT 名称 FROM 测试表 WHERE ID = (SELECT TOP 1 ID FROM 测试表 WHERE 标志 IS NOT NULL ORDER BY ID DESC)",
     "SELECT 名称 FROM 测试表 WHERE ID = (SELECT ID FROM 测试表 WHERE 标志 IS NOT NULL ORDER BY ID DESC LIMIT 1)",
     nullptr, "张三"},
    {"TopOnBothLevels",
     "SELECT TOP 1 ID FROM 测试表 WHERE ID > (SELECT TOP 1 ID FROM 测试表 ORDER BY ID) ORDER BY ID",
     "SELECT ID FROM 测试表 WHERE ID > (SELECT ID FROM 测试表 ORDER BY ID LIMIT 1) ORDER BY ID LIMIT 1",
     nullptr, "2"},
    {"TopOneOneInExists",
     "SELECT ID FROM 测试表 AS a WHERE EXISTS (SELECT TOP 1 1 FROM 测试表 AS b WHERE b.ID = a.ID + 1) ORDER BY ID",
     "SELECT ID FROM 测试表 AS a WHERE EXISTS (SELECT 1 FROM 测试表 AS b WHERE b.ID = a.ID + 1 LIMIT 1) ORDER BY ID",
     nullptr, "1;2"},
    {"TopBeforeLineComment", "SELECT TOP 1 ID FROM 测试表 ORDER BY ID -- the first\n",
     "SELECT ID FROM 测试表 ORDER BY ID LIMIT 1 -- the first\n", nullptr, "1"},
    {"TopInUnionMembers",
     "SELECT TOP 1 ID FROM 测试表 WHERE ID = 1 UNION ALL SELECT TOP 1 ID FROM 测试表 WHERE ID = 3 ORDER BY ID",
     "SELECT * FROM (SELECT ID FROM 测试表 WHERE ID = 1 LIMIT 1) AS vedarud_top1 UNION ALL "
     "SELECT * FROM (SELECT ID FROM 测试表 WHERE ID = 3 LIMIT 1) AS vedarud_top2 ORDER BY ID",
     nullptr, "1;3"},
    {"TopInDerivedTable", "SELECT 名称 FROM (SELECT TOP 2 ID, 名称 FROM 测试表 ORDER BY ID DESC) AS 末 ORDER BY ID",
     "SELECT 名称 FROM (SELECT ID, 名称 FROM 测试表 ORDER BY ID DESC LIMIT 2) AS 末 ORDER BY ID", nullptr,
     "张三;"},
    {"TopInInsertSelect", "INSERT INTO 日志 (内容) SELECT TOP 1 名称 FROM 测试表 ORDER BY ID",
     "INSERT INTO 日志 (内容) SELECT 名称 FROM 测试表 ORDER BY ID LIMIT 1", nullptr, nullptr},
    {"TopPerStatementOfABatch", "SELECT TOP 1 a FROM t; SELECT TOP 2 b FROM u ORDER BY b",
     "SELECT a FROM t LIMIT 1; SELECT b FROM u ORDER BY b LIMIT 2", nullptr, nullptr},
    {"TopPercentUntouched", "SELECT TOP 50 PERCENT ID FROM 测试表", "SELECT TOP 50 PERCENT ID FROM 测试表",
     nullptr, nullptr},

    // GETDATE() in any letter case: the server's local time.
    {"GetDate", "SELECT GETDATE() AS 时间", "SELECT datetime('now','localtime') AS 时间",
     "SELECT LOCALTIMESTAMP(0) AS 时间", kNow},
    {"GetDateLowerCase", "SELECT COUNT(*) FROM 测试表 WHERE 时间 < getdate()",
     "SELECT COUNT(*) FROM 测试表 WHERE 时间 < datetime('now','localtime')",
     "SELECT COUNT(*) FROM 测试表 WHERE 时间 < LOCALTIMESTAMP(0)", "2"},
    {"GetDateMixedCaseInConvert", "SELECT CONVERT(varchar(10), Getdate(), 120) AS 今天",
     "SELECT strftime('%Y-%m-%d', datetime('now','localtime')) AS 今天",
     "SELECT TO_CHAR(CAST(LOCALTIMESTAMP(0) AS timestamp), 'YYYY-MM-DD') AS 今天", kToday},
    {"GetDateAsColumnDefault", "CREATE TABLE 记录 (时间 DATETIME DEFAULT GETDATE())",
     "CREATE TABLE 记录 (时间 DATETIME DEFAULT (datetime('now','localtime')))",
     "CREATE TABLE 记录 (时间 DATETIME DEFAULT LOCALTIMESTAMP(0))", nullptr},

    // ISNULL -> COALESCE.
    {"IsNull", "SELECT ISNULL(名称, '无') FROM 测试表 ORDER BY ID",
     "SELECT COALESCE(名称, '无') FROM 测试表 ORDER BY ID", nullptr, "O'Brien;张三;无"},
    {"IsNullNested", "SELECT isnull(备注, ISNULL(名称,N'空')) AS 备注 FROM 测试表 ORDER BY ID",
     "SELECT COALESCE(备注, COALESCE(名称,'空')) AS 备注 FROM 测试表 ORDER BY ID", nullptr,
     "O'Brien;x y  ;空"},
    {"IsNullNumber", "SELECT ISNULL(数量, 0) FROM 测试表 ORDER BY ID",
     "SELECT COALESCE(数量, 0) FROM 测试表 ORDER BY ID", nullptr, "12.5;3;0"},

    {"IsNullInsideAnAggregate", "SELECT SUM(ISNULL(数量, 0)) AS 合计 FROM 测试表",
     "SELECT SUM(COALESCE(数量, 0)) AS 合计 FROM 测试表", nullptr, "15.5"},
    {"IsNullAroundConvert", "SELECT ISNULL(CONVERT(varchar(10), 日期, 120), '') FROM 测试表 ORDER BY ID",
     "SELECT COALESCE(strftime('%Y-%m-%d', 日期), '') FROM 测试表 ORDER BY ID",
     "SELECT COALESCE(TO_CHAR(CAST(日期 AS timestamp), 'YYYY-MM-DD'), '') FROM 测试表 ORDER BY ID",
     "2024-01-31;2023-12-25;"},

    // CONVERT(varchar(n), date, style).
    {"Convert120Date", "SELECT CONVERT(varchar(10), 日期, 120) FROM 测试表 ORDER BY ID",
     "SELECT strftime('%Y-%m-%d', 日期) FROM 测试表 ORDER BY ID",
     "SELECT TO_CHAR(CAST(日期 AS timestamp), 'YYYY-MM-DD') FROM 测试表 ORDER BY ID", "2024-01-31;2023-12-25;"},
    {"Convert120NoBlank", "SELECT CONVERT(varchar(10), 日期,120) AS 入账日期 FROM 测试表 WHERE ID = 1",
     "SELECT strftime('%Y-%m-%d', 日期) AS 入账日期 FROM 测试表 WHERE ID = 1",
     "SELECT TO_CHAR(CAST(日期 AS timestamp), 'YYYY-MM-DD') AS 入账日期 FROM 测试表 WHERE ID = 1",
     "2024-01-31"},
    {"Convert120Char10LowerCase", "SELECT convert(char(10),时间,120) as 操作时间 FROM 测试表 WHERE ID = 1",
     "SELECT strftime('%Y-%m-%d', 时间) as 操作时间 FROM 测试表 WHERE ID = 1",
     "SELECT TO_CHAR(CAST(时间 AS timestamp), 'YYYY-MM-DD') as 操作时间 FROM 测试表 WHERE ID = 1",
     "2024-01-31"},
    {"Convert120Whole", "SELECT CONVERT(varchar(100), 时间, 120) FROM 测试表 WHERE ID = 1",
     "SELECT strftime('%Y-%m-%d %H:%M:%S', 时间) FROM 测试表 WHERE ID = 1",
     "SELECT TO_CHAR(CAST(时间 AS timestamp), 'YYYY-MM-DD HH24:MI:SS') FROM 测试表 WHERE ID = 1",
     "2024-01-31 13:45:10"},
    {"Convert120CutInsideAField", "SELECT CONVERT(varchar(6), 时间, 120) FROM 测试表 WHERE ID = 1",
     "SELECT substr(strftime('%Y-%m', 时间), 1, 6) FROM 测试表 WHERE ID = 1",
     "SELECT SUBSTR(TO_CHAR(CAST(时间 AS timestamp), 'YYYY-MM'), 1, 6) FROM 测试表 WHERE ID = 1", "2024-0"},
    {"Convert23", "SELECT 名称, CONVERT(varchar(100), 日期, 23) AS 生日 FROM 测试表 WHERE ID = 2",
     "SELECT 名称, strftime('%Y-%m-%d', 日期) AS 生日 FROM 测试表 WHERE ID = 2",
     "SELECT 名称, TO_CHAR(CAST(日期 AS timestamp), 'YYYY-MM-DD') AS 生日 FROM 测试表 WHERE ID = 2",
     "张三|2023-12-25"},
    {"Convert108And112", "SELECT CONVERT(varchar(8), 时间, 108), CONVERT(varchar(8), 时间, 112) FROM 测试表 WHERE ID = 1",
     "SELECT strftime('%H:%M:%S', 时间), strftime('%Y%m%d', 时间) FROM 测试表 WHERE ID = 1",
     "SELECT TO_CHAR(CAST(时间 AS timestamp), 'HH24:MI:SS'), TO_CHAR(CAST(时间 AS timestamp), 'YYYYMMDD') "
     "FROM 测试表 WHERE ID = 1",
     "13:45:10|20240131"},
    {"Convert111And102", "SELECT CONVERT(varchar(10), 日期, 111), CONVERT(varchar(10), 日期, 102) FROM 测试表 WHERE ID = 1",
     "SELECT strftime('%Y/%m/%d', 日期), strftime('%Y.%m.%d', 日期) FROM 测试表 WHERE ID = 1",
     "SELECT TO_CHAR(CAST(日期 AS timestamp), 'YYYY/MM/DD'), TO_CHAR(CAST(日期 AS timestamp), 'YYYY.MM.DD') "
     "FROM 测试表 WHERE ID = 1",
     "2024/01/31|2024.01.31"},
    {"Convert121", "SELECT CONVERT(varchar(23), 时间, 121) FROM 测试表 WHERE ID = 1",
     "SELECT strftime('%Y-%m-%d %H:%M:%f', 时间) FROM 测试表 WHERE ID = 1",
     "SELECT TO_CHAR(CAST(时间 AS timestamp), 'YYYY-MM-DD HH24:MI:SS.MS') FROM 测试表 WHERE ID = 1",
     "2024-01-31 13:45:10.000"},
    {"ConvertDayFirstAndMonthFirst",
     "SELECT CONVERT(varchar(10), 日期, 103), CONVERT(varchar(10), 日期, 104), CONVERT(varchar(10), 日期, 105), "
     "CONVERT(varchar(10), 日期, 101), CONVERT(varchar(10), 日期, 110) FROM 测试表 WHERE ID = 1",
     "SELECT strftime('%d/%m/%Y', 日期), strftime('%d.%m.%Y', 日期), strftime('%d-%m-%Y', 日期), "
     "strftime('%m/%d/%Y', 日期), strftime('%m-%d-%Y', 日期) FROM 测试表 WHERE ID = 1",
     "SELECT TO_CHAR(CAST(日期 AS timestamp), 'DD/MM/YYYY'), TO_CHAR(CAST(日期 AS timestamp), 'DD.MM.YYYY'), "
     "TO_CHAR(CAST(日期 AS timestamp), 'DD-MM-YYYY'), TO_CHAR(CAST(日期 AS timestamp), 'MM/DD/YYYY'), "
     "TO_CHAR(CAST(日期 AS timestamp), 'MM-DD-YYYY') FROM 测试表 WHERE ID = 1",
     "31/01/2024|31.01.2024|31-01-2024|01/31/2024|01-31-2024"},
    {"ConvertWithoutStyle", "SELECT CONVERT(varchar(10), ID) AS 文本, CONVERT(int, 编号) AS 数 FROM 测试表 WHERE ID = 2",
     "SELECT CAST(ID AS varchar(10)) AS 文本, CAST(编号 AS int) AS 数 FROM 测试表 WHERE ID = 2", nullptr,
     "2|2"},
    {"ConvertToMoneyAndDatetime", "SELECT CONVERT(money, '12.5') AS 金额, CONVERT(datetime, '2024-01-05') AS 时刻",
     "SELECT CAST('12.5' AS NUMERIC(19,4)) AS 金额, datetime('2024-01-05') AS 时刻",
     "SELECT CAST('12.5' AS NUMERIC(19,4)) AS 金额, CAST('2024-01-05' AS timestamp) AS 时刻",
     "12.5|2024-01-05 00:00:00"},
    {"ConvertStyleWithoutCounterpartUntouched", "SELECT CONVERT(varchar(20), 时间, 100) FROM 测试表",
     "SELECT CONVERT(varchar(20), 时间, 100) FROM 测试表", nullptr, nullptr},

    // DATEDIFF(unit, a, b): unit boundaries crossed from a to b.
    {"DateDiffYyyy", "SELECT DATEDIFF(yyyy, 日期, '2025-01-01') FROM 测试表 ORDER BY ID",
     "SELECT datediff('year', 日期, '2025-01-01') FROM 测试表 ORDER BY ID",
     "SELECT CAST(DATE_PART('year', CAST('2025-01-01' AS timestamp)) - DATE_PART('year', CAST(日期 AS timestamp)) "
     "AS integer) FROM 测试表 ORDER BY ID",
     "1;2;"},
    {"DateDiffDayCapitalised", "SELECT datediff(Day,日期,'2024-02-01') FROM 测试表 ORDER BY ID",
     "SELECT datediff('day', 日期, '2024-02-01') FROM 测试表 ORDER BY ID",
     "SELECT (CAST('2024-02-01' AS date) - CAST(日期 AS date)) FROM 测试表 ORDER BY ID", "1;38;"},
    {"DateDiffMonthCapitalised", "SELECT datediff(Month,日期,'2024-02-01') FROM 测试表 ORDER BY ID",
     "SELECT datediff('month', 日期, '2024-02-01') FROM 测试表 ORDER BY ID",
     "SELECT CAST((DATE_PART('year', CAST('2024-02-01' AS timestamp)) - DATE_PART('year', CAST(日期 AS timestamp))) "
     "* 12 + DATE_PART('month', CAST('2024-02-01' AS timestamp)) - DATE_PART('month', CAST(日期 AS timestamp)) "
     "AS integer) FROM 测试表 ORDER BY ID",
     "1;2;"},
    {"DateDiffOtherSpellings",
     "SELECT DATEDIFF(mm, '2023-11-30', '2024-01-01') AS a, DATEDIFF(dd, '2024-02-28', '2024-03-01') AS b, "
     "DATEDIFF(year, '2024-12-31', '2025-01-01') AS c, DATEDIFF(month, '2024-01-31', '2024-02-01') AS d, "
     "DATEDIFF(day, '2024-01-31 23:59:59', '2024-02-01 00:00:00') AS e, DATEDIFF(DAY, '2024-03-01', '2024-02-28') AS f",
     "SELECT datediff('month', '2023-11-30', '2024-01-01') AS a, datediff('day', '2024-02-28', '2024-03-01') AS b, "
     "datediff('year', '2024-12-31', '2025-01-01') AS c, datediff('month', '2024-01-31', '2024-02-01') AS d, "
     "datediff('day', '2024-01-31 23:59:59', '2024-02-01 00:00:00') AS e, datediff('day', '2024-03-01', '2024-02-28') AS f",
     "SELECT CAST((DATE_PART('year', CAST('2024-01-01' AS timestamp)) - DATE_PART('year', CAST('2023-11-30' AS timestamp))) "
     "* 12 + DATE_PART('month', CAST('2024-01-01' AS timestamp)) - DATE_PART('month', CAST('2023-11-30' AS timestamp)) "
     "AS integer) AS a, (CAST('2024-03-01' AS date) - CAST('2024-02-28' AS date)) AS b, "
     "CAST(DATE_PART('year', CAST('2025-01-01' AS timestamp)) - DATE_PART('year', CAST('2024-12-31' AS timestamp)) "
     "AS integer) AS c, CAST((DATE_PART('year', CAST('2024-02-01' AS timestamp)) - DATE_PART('year', "
     "CAST('2024-01-31' AS timestamp))) * 12 + DATE_PART('month', CAST('2024-02-01' AS timestamp)) - "
     "DATE_PART('month', CAST('2024-01-31' AS timestamp)) AS integer) AS d, "
     "(CAST('2024-02-01 00:00:00' AS date) - CAST('2024-01-31 23:59:59' AS date)) AS e, "
     "(CAST('2024-02-28' AS date) - CAST('2024-03-01' AS date)) AS f",
     "2|2|1|1|1|-2"},
    {"DateDiffClockAndCalendarUnits",
     "SELECT DATEDIFF(hh, '2024-01-31 23:59:59', '2024-02-01 00:00:00') AS a, "
     "DATEDIFF(mi, '2024-01-31 23:59:59', '2024-02-01 00:00:00') AS b, "
     "DATEDIFF(ss, '2024-01-31 23:59:59', '2024-02-01 00:00:01') AS c, "
     "DATEDIFF(quarter, '2023-12-31', '2024-04-01') AS d, DATEDIFF(wk, '2024-01-06', '2024-01-07') AS e",
     "SELECT datediff('hour', '2024-01-31 23:59:59', '2024-02-01 00:00:00') AS a, "
     "datediff('minute', '2024-01-31 23:59:59', '2024-02-01 00:00:00') AS b, "
     "datediff('second', '2024-01-31 23:59:59', '2024-02-01 00:00:01') AS c, "
     "datediff('quarter', '2023-12-31', '2024-04-01') AS d, datediff('week', '2024-01-06', '2024-01-07') AS e",
     "SELECT CAST(EXTRACT(EPOCH FROM DATE_TRUNC('hour', CAST('2024-02-01 00:00:00' AS timestamp)) - "
     "DATE_TRUNC('hour', CAST('2024-01-31 23:59:59' AS timestamp))) / 3600 AS integer) AS a, "
     "CAST(EXTRACT(EPOCH FROM DATE_TRUNC('minute', CAST('2024-02-01 00:00:00' AS timestamp)) - "
     "DATE_TRUNC('minute', CAST('2024-01-31 23:59:59' AS timestamp))) / 60 AS integer) AS b, "
     "CAST(EXTRACT(EPOCH FROM DATE_TRUNC('second', CAST('2024-02-01 00:00:01' AS timestamp)) - "
     "DATE_TRUNC('second', CAST('2024-01-31 23:59:59' AS timestamp))) / 1 AS integer) AS c, "
     "CAST((DATE_PART('year', CAST('2024-04-01' AS timestamp)) - DATE_PART('year', CAST('2023-12-31' AS timestamp))) "
     "* 4 + DATE_PART('quarter', CAST('2024-04-01' AS timestamp)) - DATE_PART('quarter', CAST('2023-12-31' AS timestamp)) "
     "AS integer) AS d, "
     "(((CAST('2024-01-07' AS date) - CAST(DATE_PART('dow', CAST('2024-01-07' AS timestamp)) AS integer)) - "
     "(CAST('2024-01-06' AS date) - CAST(DATE_PART('dow', CAST('2024-01-06' AS timestamp)) AS integer))) / 7) AS e",
     "1|1|2|2|1"},
    {"DateDiffBirthdaysToday", "SELECT COUNT(*) AS 记录总数 FROM 测试表 where datediff(Day,日期,getdate())=0",
     "SELECT COUNT(*) AS 记录总数 FROM 测试表 where datediff('day', 日期, datetime('now','localtime'))=0",
     "SELECT COUNT(*) AS 记录总数 FROM 测试表 where (CAST(LOCALTIMESTAMP(0) AS date) - CAST(日期 AS date))=0",
     "0"},
    {"DateDiffOfNull", "SELECT DATEDIFF(yyyy, 日期, GETDATE()) AS 年龄 FROM 测试表 WHERE ID = 3",
     "SELECT datediff('year', 日期, datetime('now','localtime')) AS 年龄 FROM 测试表 WHERE ID = 3",
     "SELECT CAST(DATE_PART('year', CAST(LOCALTIMESTAMP(0) AS timestamp)) - DATE_PART('year', CAST(日期 AS timestamp)) "
     "AS integer) AS 年龄 FROM 测试表 WHERE ID = 3",
     ""},

    // DATEADD, DATEPART, YEAR/MONTH/DAY.
    {"DateAddMonthClamps", "SELECT DATEADD(month, 1, 日期) FROM 测试表 WHERE ID = 1",
     "SELECT dateadd('month', 1, 日期) FROM 测试表 WHERE ID = 1",
     "SELECT (CAST(日期 AS timestamp) + (1) * INTERVAL '1 month') FROM 测试表 WHERE ID = 1",
     "2024-02-29 00:00:00"},
    {"DateAddOtherUnits",
     "SELECT DATEADD(dd, -1, '2024-03-01'), DATEADD(hh, 11, 时间), DATEADD(yyyy, 1, '2024-02-29') FROM 测试表 WHERE ID = 1",
     "SELECT dateadd('day', -1, '2024-03-01'), dateadd('hour', 11, 时间), dateadd('year', 1, '2024-02-29') "
     "FROM 测试表 WHERE ID = 1",
     "SELECT (CAST('2024-03-01' AS timestamp) + (-1) * INTERVAL '1 day'), (CAST(时间 AS timestamp) + (11) * "
     "INTERVAL '1 hour'), (CAST('2024-02-29' AS timestamp) + (1) * INTERVAL '1 year') FROM 测试表 WHERE ID = 1",
     "2024-02-29 00:00:00|2024-02-01 00:45:10|2025-02-28 00:00:00"},
    {"DateParts",
     "SELECT YEAR(日期), MONTH(日期), DAY(日期), DATEPART(hh, 时间), DATEPART(quarter, 日期), DATEPART(weekday, 日期) "
     "FROM 测试表 WHERE ID = 1",
     "SELECT CAST(strftime('%Y', 日期) AS INTEGER), CAST(strftime('%m', 日期) AS INTEGER), "
     "CAST(strftime('%d', 日期) AS INTEGER), CAST(strftime('%H', 时间) AS INTEGER), "
     "(CAST(strftime('%m', 日期) AS INTEGER) + 2) / 3, (CAST(strftime('%w', 日期) AS INTEGER) + 1) "
     "FROM 测试表 WHERE ID = 1",
     "SELECT CAST(FLOOR(DATE_PART('year', CAST(日期 AS timestamp))) AS integer), "
     "CAST(FLOOR(DATE_PART('month', CAST(日期 AS timestamp))) AS integer), "
     "CAST(FLOOR(DATE_PART('day', CAST(日期 AS timestamp))) AS integer), "
     "CAST(FLOOR(DATE_PART('hour', CAST(时间 AS timestamp))) AS integer), "
     "CAST(FLOOR(DATE_PART('quarter', CAST(日期 AS timestamp))) AS integer), "
     "(CAST(FLOOR(DATE_PART('dow', CAST(日期 AS timestamp))) AS integer) + 1) FROM 测试表 WHERE ID = 1",
     "2024|1|31|13|1|4"},

    // Text functions.
    {"TextFunctions",
     "SELECT LEN(备注), LEFT(名称, 1), RIGHT(编号, 2), CHARINDEX('y', 备注), SUBSTRING(编号, 2, 2), RIGHT(编号, 5) "
     "FROM 测试表 WHERE ID = 2",
     "SELECT length(rtrim(备注)), substr(名称, 1, 1), substr(编号, max(length(编号) - (2) + 1, 1)), "
     "instr(备注, 'y'), substr(编号, 2, 2), substr(编号, max(length(编号) - (5) + 1, 1)) FROM 测试表 WHERE ID = 2",
     "SELECT LENGTH(RTRIM(CAST(备注 AS text))), LEFT(名称, 1), RIGHT(编号, 2), STRPOS(备注, 'y'), "
     "SUBSTRING(编号, 2, 2), RIGHT(编号, 5) FROM 测试表 WHERE ID = 2",
     "3|张|02|3|02|002"},

    // CAST.
    {"CastZeroAsBit", "SELECT CAST(0 AS bit) ,编号, 名称 FROM 测试表 WHERE ID = 1",
     "SELECT (CASE (0)<>0 WHEN 1 THEN -1 WHEN 0 THEN 0 END) ,编号, 名称 FROM 测试表 WHERE ID = 1",
     "SELECT CAST(0 AS boolean) ,编号, 名称 FROM 测试表 WHERE ID = 1", "0|001|O'Brien"},
    {"CastBitTwiceWithAlias", "SELECT CAST(0 AS bit) ,编号, 名称,CAST(1 AS bit) as 部门 FROM 测试表 WHERE ID = 2",
     "SELECT (CASE (0)<>0 WHEN 1 THEN -1 WHEN 0 THEN 0 END) ,编号, 名称,(CASE (1)<>0 WHEN 1 THEN -1 WHEN 0 THEN 0 END) "
     "as 部门 FROM 测试表 WHERE ID = 2",
     "SELECT CAST(0 AS boolean) ,编号, 名称,CAST(1 AS boolean) as 部门 FROM 测试表 WHERE ID = 2",
     "0|002|张三|-1"},
    {"CastColumnAsBit", "SELECT CAST(标志 AS bit) FROM 测试表 ORDER BY ID",
     "SELECT (CASE (标志)<>0 WHEN 1 THEN -1 WHEN 0 THEN 0 END) FROM 测试表 ORDER BY ID",
     "SELECT CAST(标志 AS boolean) FROM 测试表 ORDER BY ID", "-1;0;"},
    {"CastOtherTypes",
     "SELECT CAST(编号 AS int), CAST(ID AS varchar(10)), CAST('2024-01-05 10:11:12' AS datetime), CAST(时间 AS date), "
     "CAST(数量 AS money), CAST(名称 AS nvarchar(50)) FROM 测试表 WHERE ID = 1",
     "SELECT CAST(编号 AS int), CAST(ID AS varchar(10)), datetime('2024-01-05 10:11:12'), date(时间), "
     "CAST(数量 AS NUMERIC(19,4)), CAST(名称 AS varchar(50)) FROM 测试表 WHERE ID = 1",
     "SELECT CAST(编号 AS int), CAST(ID AS varchar(10)), CAST('2024-01-05 10:11:12' AS timestamp), "
     "CAST(时间 AS date), CAST(数量 AS NUMERIC(19,4)), CAST(名称 AS varchar(50)) FROM 测试表 WHERE ID = 1",
     "1|1|2024-01-05 10:11:12|2024-01-31|12.5|O'Brien"},

    // Left alone: "+" between texts and nested joins without parentheses
    // (the calling code writes the portable form).
    {"PlusUntouched", "UPDATE 员工信息 SET 商品权限 =ISNULL(商品权限,'')+ ',1300'",
     "UPDATE 员工信息 SET 商品权限 =COALESCE(商品权限,'')+ ',1300'", nullptr, nullptr},
    {"NestedJoinUntouched",
     "SELECT a.x FROM a FULL OUTER JOIN b INNER JOIN c ON b.x = c.x ON a.x = b.x",
     "SELECT a.x FROM a FULL OUTER JOIN b INNER JOIN c ON b.x = c.x ON a.x = b.x", nullptr, nullptr},
};

// The literals in this file are UTF-8 with Chinese names, so they are decoded as such and not as
// Latin-1.
QString Text(const char *s) { return QString::fromUtf8(s); }

// All rows of the result: fields joined by "|", rows by ";".
QString Rows(Recordset &rs)
{
    QStringList rows;
    // Starts from the first row whatever the position was. Two dates followed by a NULL give a
    // string ending in a separator, so a last row of NULL still shows. A result without rows and
    // one row with a single NULL both give an empty string.
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.FieldCount(); ++i)
            fields << rs.Fields(i).ToText();
        rows << fields.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char(';'));
}

// Builds the three rows that the expected results count on. It returns void because the ASSERT
// macros leave the function with a plain return.
void CreateCaseTable(Connection &c)
{
    // The two date columns differ by engine. SQLite has no date type, so its dates are kept as ISO
    // text, which its strftime can read; PostgreSQL gets real types, with TIMESTAMP(0) keeping
    // whole seconds.
    const bool pg = c.dialect() == Dialect::PostgreSQL;
    const QString ddl =
        QStringLiteral("CREATE TABLE 测试表 (ID INTEGER PRIMARY KEY, 编号 TEXT, 名称 TEXT, 数量 NUMERIC(19,4), "
                       "日期 %1, 时间 %2, 标志 INTEGER, 备注 TEXT)")
            .arg(pg ? QStringLiteral("DATE") : QStringLiteral("TEXT"),
                 pg ? QStringLiteral("TIMESTAMP(0)") : QStringLiteral("TEXT"));
    ASSERT_TRUE(c.ExecNative(ddl)) << c.ErrorDescription().toStdString();
    // Many expected strings follow from these values, so a change here must be carried into the
    // table. The two blanks after 'x y' let the LEN case show 3 rather than 5, and row 3 is NULL
    // apart from ID and 编号, which shows NULL passing through ISNULL, CONVERT, DATEDIFF and CAST.
    ASSERT_TRUE(c.ExecNative(QStringLiteral(
        "INSERT INTO 测试表 VALUES (1, '001', 'O''Brien', 12.5, '2024-01-31', '2024-01-31 13:45:10', 1, NULL),"
        " (2, '002', '张三', 3, '2023-12-25', '2023-12-25 08:00:00', 0, 'x y  '),"
        " (3, '003', NULL, NULL, NULL, NULL, NULL, NULL)")))
        << c.ErrorDescription().toStdString();
}

} // namespace

// Pure text comparison, with no connection. Cases that are not run on an engine are checked here
// as well, such as TOP 50 PERCENT, whose text has to come back unchanged.
TEST(Translator, TableOfCasesPerBackend)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        // Both sides are turned into std::string so that the contents are compared; two bare const
        // char pointers would be compared by address.
        EXPECT_EQ(TranslateSql(Text(c.tsql), Dialect::SQLite).toStdString(), std::string(c.sqlite));
        EXPECT_EQ(TranslateSql(Text(c.tsql), Dialect::PostgreSQL).toStdString(),
                  std::string(c.postgres ? c.postgres : c.sqlite));
    }
}

// Runs the T-SQL itself against real engines, which shows that the translated text is valid there
// and gives the expected rows. The small table is made once for an engine and shared by its cases;
// that works because the cases with rows are SELECT statements and change nothing.
TEST(Translator, CasesGiveTheirRowsOnTheEngines)
{
    FOR_EACH_BACKEND(dialect)
    {
        // A new fixture in each pass gives each engine its own database. The flag is false where a
        // test creates its own tables and true where the full schema is wanted, as further down.
        testsupport::TestDatabase fixture(dialect, false);
        ASSERT_TRUE(fixture.ok()) << fixture.error().toStdString();
        Connection &c = fixture.connection();
        CreateCaseTable(c);
        for (const Case &k : kCases) {
            // Cases that change data, name tables that are not there, or have no translation stop
            // here.
            if (!k.rows)
                continue;
            SCOPED_TRACE(k.name);
            Recordset rs;
            QDateTime before = QDateTime::currentDateTime();
            // The milliseconds are cut off because the engines answer in whole seconds: a query at
            // 10:00:05.700 may return 10:00:05, which would lie before an uncut start. The time
            // has to be taken before Open, since the statement runs there.
            before = before.addMSecs(-before.time().msec());
            // Open takes the T-SQL as written and it is translated on the way; Translate is called
            // again in the message just to show what the engine was given when the statement
            // fails.
            ASSERT_TRUE(rs.Open(Text(k.tsql), &c))
                << c.ErrorDescription().toStdString() << "\n  translated: "
                << c.Translate(Text(k.tsql)).toStdString();
            const QDateTime after = QDateTime::currentDateTime().addSecs(1); // the server may round up
            const QString rows = Rows(rs);
            if (k.rows == kNow) {
                // The moment of the query.
                const QDateTime value = QDateTime::fromString(rows, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                // A value in another layout, with fractions or a time zone for example, does not
                // parse and stops the test here.
                ASSERT_TRUE(value.isValid()) << rows.toStdString();
                EXPECT_TRUE(before <= value && value <= after) << rows.toStdString();
            } else if (k.rows == kToday) {
                // Taken after the query, while before was taken ahead of it. The two dates differ
                // when midnight falls between, say 23:59:59 on the 1st and 00:00:01 on the 2nd,
                // and then either one is accepted.
                const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
                const QString yesterday =
                    before.date().toString(QStringLiteral("yyyy-MM-dd")); // a run across midnight
                EXPECT_TRUE(rows == today || rows == yesterday) << rows.toStdString();
            } else {
                // Numbers are compared as text as well: 数量 has four decimals in its column type,
                // yet 12.5 must read as 12.5 and not as 12.5000 on both engines.
                EXPECT_EQ(rows.toStdString(), std::string(k.rows));
            }
        }
    }
}

// Covers a path that the SELECT cases leave out: GETDATE() in an INSERT sent through Execute,
// stored in a column and read back. The stored value must be local time; on SQLite a plain
// datetime('now') would give UTC.
TEST(Translator, GetDateWrittenByAnInsertIsLocalTime)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase fixture(dialect, false);
        ASSERT_TRUE(fixture.ok()) << fixture.error().toStdString();
        Connection &c = fixture.connection();
        CreateCaseTable(c);
        QDateTime before = QDateTime::currentDateTime();
        before = before.addMSecs(-before.time().msec());
        // ID 9 is free, since the helper fills 1 to 3. The text needs translating, as neither
        // engine has a Getdate() of its own.
        ASSERT_TRUE(c.Execute(QStringLiteral("INSERT INTO [测试表]([ID],[名称],[时间]) VALUES(9,N'新',Getdate())")))
            << c.ErrorDescription().toStdString();
        // Read right after the insert, so the time taken by the later SELECT does not widen the
        // window.
        const QDateTime after = QDateTime::currentDateTime().addSecs(1); // the server may round up
        Recordset rs;
        // Style 120 cut to 19 characters is the full yyyy-MM-dd HH:mm:ss, so the text has the same
        // layout whether the column is TEXT on SQLite or TIMESTAMP(0) on PostgreSQL. WHERE ID = 9
        // picks the new row and leaves out the fixed times of the others.
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT CONVERT(varchar(19), 时间, 120) AS 时间 FROM 测试表 WHERE ID = 9"), &c))
            << c.ErrorDescription().toStdString();
        const QDateTime value =
            QDateTime::fromString(rs.Fields(QStringLiteral("时间")).ToText(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        ASSERT_TRUE(value.isValid());
        EXPECT_TRUE(before <= value && value <= after) << value.toString(Qt::ISODate).toStdString();
    }
}

// Checks that the T-SQL ways of asking for the last generated ID work after inserts made through
// Execute. The answer belongs to the session, so the inserts and the query must use the same
// connection.
TEST(Translator, IdentityOfTheLastInsert)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase fixture(dialect, false);
        ASSERT_TRUE(fixture.ok()) << fixture.error().toStdString();
        Connection &c = fixture.connection();
        // An automatic ID is spelled differently by each engine, so the text is chosen by dialect.
        // Both start counting at 1 in a new table.
        ASSERT_TRUE(c.ExecNative(dialect == Dialect::SQLite
                                     ? QStringLiteral("CREATE TABLE 日志 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 内容 TEXT)")
                                     : QStringLiteral("CREATE TABLE 日志 (ID INTEGER GENERATED BY DEFAULT AS "
                                                      "IDENTITY PRIMARY KEY, 内容 TEXT)")))
            << c.ErrorDescription().toStdString();
        // The first insert gives ID 1 and the second ID 2, so a query that returned the first ID
        // would be caught.
        ASSERT_TRUE(c.Execute(QStringLiteral("INSERT INTO [日志]([内容]) VALUES (N'一')")));
        ASSERT_TRUE(c.Execute(QStringLiteral("INSERT INTO [日志]([内容]) VALUES (N'二')")));
        Recordset rs;
        // No trigger is involved, so @@IDENTITY and SCOPE_IDENTITY() must agree on 2; both are
        // asked in one statement, which shows that each is translated.
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT @@IDENTITY AS 甲, SCOPE_IDENTITY() AS 乙"), &c))
            << c.ErrorDescription().toStdString();
        EXPECT_EQ(rs.Fields(0).ToText(), QStringLiteral("2"));
        EXPECT_EQ(rs.Fields(1).ToText(), QStringLiteral("2"));
    }
}

// Statements of the windows (as they write them, values filled in)
// run on the full schema of both engines.
TEST(Translator, StatementsOfThePartsRunOnTheSchema)
{
    // One text for both engines, with no expected rows: what counts is that the translated
    // statement runs against the schema's table and column names. The last one joins texts with ||
    // instead of +, because the translator leaves + alone and neither engine joins texts with it.
    // The INSERT and UPDATE entries do change the database, so later entries of the same pass see
    // their rows.
    const char *const statements[] = {
        "SELECT 员工信息.编号, 员工信息.名称, 公司.名称 AS 公司名称, 员工信息.店面编号 AS 公司编号, "
        "ISNULL(部门信息.编号, 公司信息.编号) AS 部门编号, ISNULL(部门信息.名称,公司信息.名称) AS 部门名称, "
        "员工信息.职位, 员工信息.权限 FROM 公司信息 AS 公司 RIGHT OUTER JOIN  员工信息 ON 公司.编号 = 员工信息.店面编号 "
        "LEFT OUTER JOIN 部门信息 ON 员工信息.上级 = 部门信息.编号 LEFT OUTER JOIN 公司信息 ON 员工信息.上级 = "
        "公司信息.编号 where 员工信息.编号='1000001'",
        "INSERT INTO [系统日志]([公司],[部门],[操作员],[操作事件],[时间]) VALUES('公司','部门','admin','登录',Getdate())",
        "SELECT COUNT(*) AS 记录总数 FROM 员工信息 where datediff(Day,生日,getdate())=0",
        "SELECT COUNT(*) AS 记录总数 FROM 员工信息 where datediff(Month,生日,getdate())=0",
        "SELECT 名称, CONVERT(varchar(100), 生日, 23) AS 生日 FROM 员工信息 where datediff(Day,生日,getdate())=0",
        "SELECT 库存信息.商品编号, 商品信息.名称, 商品分类.名称 AS 分类名称, SUM(库存信息.数量) AS 现存数量, 商品信息.上限, "
        "商品信息.下限 FROM 库存信息 INNER JOIN 商品信息 ON 库存信息.商品编号 = 商品信息.编号 AND ISNULL(商品信息.上限, 0) "
        "<> 0 AND ISNULL(商品信息.下限, 0) <> 0 INNER JOIN 商品信息 AS 商品分类 ON 商品信息.上级 = 商品分类.编号 GROUP BY "
        "库存信息.商品编号, 商品信息.名称, 商品分类.名称, 商品信息.上限, 商品信息.下限 HAVING (商品信息.上限 < "
        "SUM(库存信息.数量)) OR (商品信息.下限 > SUM(库存信息.数量))",
        "SELECT GETDATE() AS 时间",
        "select top 1 [编号] from [商品信息] where [编号]='13000001'",
        "SELECT top 13 [编号] FROM [临时盘点单据] ORDER BY ID DESC",
        "SELECT TOP 13 编号, 操作时间 FROM 库单信息 WHERE (单据类型 = 6)",
        "SELECT CAST(0 AS bit),员工信息.编号, 员工信息.工号, ISNULL(部门信息.名称, 公司信息.名称) AS 部门, 员工信息.名称, "
        "员工信息.性别, DATEDIFF(yyyy, 员工信息.生日, GETDATE()) AS 年龄, 员工信息.职位, ISNULL(部门信息.编号, "
        "公司信息.编号) AS 部门编号 FROM 员工信息 LEFT OUTER JOIN 公司信息 ON 员工信息.上级 = 公司信息.编号 LEFT OUTER "
        "JOIN 部门信息 ON 员工信息.上级 = 部门信息.编号 WHERE (离职=0) and (员工信息.名称 <> N'admin')",
        "SELECT CAST(0 AS bit) ,编号, 名称,CAST(0 AS bit) as 部门 FROM 职务信息",
        "SELECT CAST(0 AS bit) , 新流程类型 as 编号,名称 FROM 流程控制 GROUP BY 新流程类型,名称",
        "SELECT CAST(0 AS bit) ,编号,类型 as 入库,名称 FROM 操作方式",
        "SELECT [商品权限],[可搜隐藏商品] FROM [员工信息] WHERE 编号='1000001'",
        "SELECT [编号],[名称] FROM [操作方式] where 类型=1 order by ID",
        "select COUNT(*) AS 记录总数 from [待办工作] where [流程] like '%{1000001$}%'",
        "SELECT 固定资产.资产编号, 商品信息.编号 AS 物品编号, 商品信息.名称 AS 物品名称, 固定资产.资产规格 as 规格, "
        "固定资产.净残值, 固定资产.折旧方式, 固定资产.预计使用年限,CONVERT(varchar(10), 固定资产.过保日期, 120) AS 过保日期,"
        "CONVERT(varchar(10), 固定资产.出厂日期, 120) AS 生产日期, CONVERT(varchar(10), 固定资产.入帐日期,120) AS 入账日期, "
        "固定资产.备注 FROM 固定资产 LEFT OUTER JOIN 部门信息 ON 固定资产.使用部门编号 = 部门信息.编号 LEFT OUTER JOIN "
        "商品信息 ON 固定资产.物品编号 = 商品信息.编号 where 固定资产.资产编号='GDZC2024000001'",
        "SELECT top 50 库房明细.单据编号, 商品信息.名称, 库房明细.数量, 库房明细.单价,库单信息.用户时间 as 日期, 库房明细.摘要 "
        "FROM 库房明细 INNER JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号 INNER JOIN 库单信息 ON 库房明细.单据编号 = "
        "库单信息.编号 WHERE 库单信息.状态 = 1 ORDER BY 库单信息.操作时间",
        "SELECT top 1 商品信息.名称, 库房明细.商品编号, ABS(库房明细.数量) AS 数量, 库房明细.单价, 库单信息.方式, "
        "convert(char(10),库单信息.用户时间,120) as 操作时间, 库房明细.仓库编号, 仓库信息.名称 AS 仓库名称 FROM 库房明细 "
        "INNER JOIN 库单信息 ON 库房明细.单据编号 = 库单信息.编号 INNER JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号 "
        "INNER JOIN 仓库信息 ON 库房明细.仓库编号 = 仓库信息.编号 where 库单信息.状态=1 and (库单信息.用户时间 between "
        "'2024-01-01' and '2024-01-31 23:59:59') and 库房明细.商品编号='13000001' and EXISTS (select 仓库编号 from "
        "仓库查看权限 where 仓库编号=库房明细.仓库编号 and 员工编号='1000001') ORDER BY 库单信息.操作时间",
        "SELECT 库单信息.单据类型, 库单信息.编号 AS 单据编号, 员工信息.名称 AS 经手人, 库单信息.发票号, "
        "CONVERT(char(10), 库单信息.用户时间, 120) AS 下单日期, 库单信息.方式, 库单信息.备注 FROM 库单信息 INNER JOIN "
        "员工信息 ON 库单信息.经手人 = 员工信息.编号 WHERE (库单信息.单据类型 IN (7, 10)) AND (库单信息.状态 = 1)",
        "SELECT  编号, 资产编号, 借出日期, 借出部门, 借出人, 批准人, 拟还日期, 借用部门, 借用数量, 借用人, 归还日期, 归还人, "
        "ISNULL(归还备注, 借出备注) AS 备注 FROM 资产借还信息 WHERE 资产编号='GDZC2024000001'",
        "SELECT 编号, 名称, 规格, 单位, 单价, 产地, 备注,级别 FROM  商品信息 where ISNULL(隐藏, 0)<>1 and 级别<>0",
        "SELECT 项目编号, 项目名称, MAX(项目内容) AS 项目内容, COUNT(项目编号) AS 重复编号 FROM (SELECT 编号 AS 项目编号, "
        "名称 AS 项目名称, '' AS 项目内容 FROM 全局定义 UNION ALL SELECT 自定数据.自定编号 AS 项目编号, "
        "ISNULL(全局定义.名称, 自定数据.自定名称) AS 项目名称, 自定数据.自定数据 AS 项目内容 FROM 自定数据 LEFT OUTER JOIN "
        "全局定义 AS 全局定义 ON 自定数据.自定编号 = 全局定义.编号 WHERE (自定数据.资产编号 = 'GDZC2024000001')) AS 合并 "
        "GROUP BY 项目编号, 项目名称",
        "INSERT INTO [维修信息]([资产编号],[修理日期],[修理原因],[修理费用],[修理描述],[申请人],[备注],[登记时间],[部门编号]) "
        "VALUES ('GDZC2024000001','2024-01-05','坏了',12.5,'换件','1000001',NULL,Getdate(),'30001')",
        "INSERT INTO 删除日志  (资产编号,资产名称, 操作人员, 删除日期, 删除原因) VALUES ('GDZC2024000001','电脑','admin',"
        "getdate(),'报废')",
        "INSERT INTO [转移日志] ([资产编号],[原使用人],[接收人员],[原存放地点],[现存放地点],[原使用部门],[现使用部门],"
        "[使用情况],[操作人员],[操作时间],[备注]) VALUES ('GDZC2024000001','甲','乙','1','2','30001','30002','在用',"
        "'admin',GETDATE(),NULL)",
        "UPDATE 员工信息 SET 商品权限 =COALESCE(商品权限,'') || ',1300001' WHERE 编号='1000001'",
    };
    FOR_EACH_BACKEND(dialect)
    {
        // Built with true for the full schema, and once per engine, so rows inserted in one pass
        // are not seen by the next.
        testsupport::TestDatabase fixture(dialect, true);
        ASSERT_TRUE(fixture.ok()) << fixture.error().toStdString();
        Connection &c = fixture.connection();
        for (const char *statement : statements) {
            const QString sql = Text(statement);
            SCOPED_TRACE(statement);
            // Letter case is ignored because some entries begin with a small select. INSERT and
            // UPDATE have no rows to open and take the Execute path.
            const bool query = sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
            bool ok;
            if (query) {
                Recordset rs;
                ok = rs.Open(sql, &c);
            } else {
                ok = c.Execute(sql);
            }
            // EXPECT, so one failing statement does not hide the others; the engine's message and
            // the translated text are printed with it.
            EXPECT_TRUE(ok) << c.ErrorDescription().toStdString() << "\n  translated: "
                            << c.Translate(sql).toStdString();
        }
    }
}

// Fixes the rules by which SQL text is cut up. Blanks and comments are tokens too, and a token's
// text is the source as written, with brackets, quotes and the N prefix still on it.
TEST(Tokenizer, KindsAndTexts)
{
    // Read without the C++ escapes, the second name is "q""x". Doubled closing marks stay inside
    // their token: ]] in [a]]b], "" in "q""x" and '' in N'it''s' do not end it. After that come
    // numbers with an exponent, a leading dot and a hex prefix, then a nested comment and
    // operators set side by side.
    const auto tokens = TokenizeSql(QStringLiteral(
        "SELECT [a]]b],\"q\"\"x\", N'it''s', 'x', 1.5e3, .5, 0x1F, 名称 -- c\n/* b /* n */ b */<>>=@@IDENTITY;"));
    // Some spots are easy to get wrong. The line comment ends before the line break, which becomes
    // a blank of its own. The block comment counts its nesting, so the first closing mark ends
    // just the inner one and the token runs to the second. The four signs <>>= are cut from the
    // left into <> and >=, and @@IDENTITY is one word with its signs.
    std::vector<std::pair<SqlToken::Kind, QString>> expected = {
        {SqlToken::Word, QStringLiteral("SELECT")},
        {SqlToken::Whitespace, QStringLiteral(" ")},
        {SqlToken::Bracketed, QStringLiteral("[a]]b]")},
        {SqlToken::Punct, QStringLiteral(",")},
        {SqlToken::Quoted, QStringLiteral("\"q\"\"x\"")},
        {SqlToken::Punct, QStringLiteral(",")},
        {SqlToken::Whitespace, QStringLiteral(" ")},
        {SqlToken::String, QStringLiteral("N'it''s'")},
        {SqlToken::Punct, QStringLiteral(",")},
        {SqlToken::Whitespace, QStringLiteral(" ")},
        {SqlToken::String, QStringLiteral("'x'")},
        {SqlToken::Punct, QStringLiteral(",")},
        {SqlToken::Whitespace, QStringLiteral(" ")},
        {SqlToken::Number, QStringLiteral("1.5e3")},
        {SqlToken::Punct, QStringLiteral(",")},
        {SqlToken::Whitespace, QStringLiteral(" ")},
        {SqlToken::Number, QStringLiteral(".5")},
        {SqlToken::Punct, QStringLiteral(",")},
        {SqlToken::Whitespace, QStringLiteral(" ")},
        {SqlToken::Number, QStringLiteral("0x1F")},
        {SqlToken::Punct, QStringLiteral(",")},
        {SqlToken::Whitespace, QStringLiteral(" ")},
        {SqlToken::Word, QStringLiteral("名称")},
        {SqlToken::Whitespace, QStringLiteral(" ")},
        {SqlToken::Comment, QStringLiteral("-- c")},
        {SqlToken::Whitespace, QStringLiteral("\n")},
        {SqlToken::Comment, QStringLiteral("/* b /* n */ b */")},
        {SqlToken::Punct, QStringLiteral("<>")},
        {SqlToken::Punct, QStringLiteral(">=")},
        {SqlToken::Word, QStringLiteral("@@IDENTITY")},
        {SqlToken::Punct, QStringLiteral(";")},
    };
    ASSERT_EQ(tokens.size(), expected.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tokens[i].kind, expected[i].first);
        EXPECT_EQ(tokens[i].text, expected[i].second);
    }
}

// The tokenizer must be lossless: joining the token texts gives the input again, even for SQL that
// is broken. Code built on the tokens can then pass on what it does not understand without
// changing it.
TEST(Tokenizer, TextsComeBackWhole)
{
    // Unclosed literals, names and comments run to the end; nothing is lost.
    const char *const texts[] = {"SELECT 'open", "SELECT [open", "SELECT \"open", "SELECT 1 /* open",
                                 "a!=b!<c||d::e", "𠀋名 = N'𠀋'", ""};
    // Beside the four unclosed texts, this covers operators without blanks, a character outside
    // the 16-bit range, which QString holds as two units that must both survive, and the empty
    // text, where the joined result is empty as well.
    for (const char *t : texts) {
        SCOPED_TRACE(t);
        QString joined;
        for (const SqlToken &token : TokenizeSql(Text(t)))
            joined += token.text;
        EXPECT_EQ(joined, Text(t));
    }
    // Joining would not notice != cut into ! and =, so the cut itself is checked here: a, != and
    // b.
    const auto tokens = TokenizeSql(QStringLiteral("a!=b"));
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[1].text, QStringLiteral("!="));
}

// Fixes where a batch is cut and what is dropped: pieces that hold nothing but blanks and comments
// vanish, and the rest are trimmed. The closing semicolon is not part of a piece.
TEST(SplitStatements, AtSemicolonsOutsideLiteralsNamesAndComments)
{
    // Traced from the left: the ; in 'a;b' lies in a literal and does not cut, the next one ends
    // the INSERT, and the one after it closes a blank piece. In the UPDATE those in [x;y], "c;d"
    // and the line comment are passed over, and the cut comes after the line break. The block
    // comment stays in front of its DELETE, and the last comment forms a piece that is dropped.
    const QStringList parts = SplitSqlStatements(QStringLiteral(
        "INSERT INTO t VALUES ('a;b');  ; UPDATE [x;y] SET \"c;d\" = 1 -- no; split\n;"
        "/* ; */ DELETE FROM t;\n-- only a comment\n;  "));
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0], QStringLiteral("INSERT INTO t VALUES ('a;b')"));
    // The trailing comment is kept, but the line break that ended it is trimmed. Text appended
    // directly to this piece would therefore land inside the comment.
    EXPECT_EQ(parts[1], QStringLiteral("UPDATE [x;y] SET \"c;d\" = 1 -- no; split"));
    EXPECT_EQ(parts[2], QStringLiteral("/* ; */ DELETE FROM t"));
    // Nothing to run gives an empty list, not a list with empty strings.
    EXPECT_TRUE(SplitSqlStatements(QStringLiteral(" ;; -- x\n")).isEmpty());
}

// A batch cut into tokens once, split and translated, gives what splitting
// and then translating each statement gives.
TEST(SplitStatements, TranslatedInOnePass)
{
    // The same traps as above, now with text to translate in each statement: an N literal and
    // GETDATE(), ISNULL before a line comment, and a TOP 1 whose LIMIT has to stay within its own
    // piece.
    const QString batch = QStringLiteral(
        "INSERT INTO [t] VALUES (N'a;b', GETDATE());  ; UPDATE [x;y] SET \"c;d\" = ISNULL(a, 1) -- no; split\n;"
        "/* ; */ SELECT TOP 1 [名称] FROM dbo.商品信息;\n-- only a comment\n;  ");
    for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
        // The expected value comes from SplitSqlStatements and TranslateSql, so this checks that
        // the two ways agree and not what the text is; the table of cases does that.
        QStringList expected;
        for (const QString &s : SplitSqlStatements(batch))
            expected << TranslateSql(s, d);
        EXPECT_EQ(TranslateStatements(batch, d), expected);
        // Guards against both ways agreeing on an empty or short list.
        EXPECT_EQ(expected.size(), 3);
    }
    EXPECT_TRUE(TranslateStatements(QStringLiteral(" ;; -- x\n"), Dialect::SQLite).isEmpty());
}

namespace {

// Runs one query on a raw in-memory SQLite database with the functions
// installed; gives the first value as text, or "error: ..." .
QString SqliteValue(sqlite3 *handle, const char *sql)
{
    // When preparing fails SQLite leaves this null, so the early return has nothing to finalize.
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(handle));
    QString result;
    // One step is enough, since just the first row is looked at. An error raised by a function
    // while it runs shows up here and not in prepare, which compiles the statement.
    const int rc = sqlite3_step(stmt);
    // SQL NULL becomes the word NULL, so that it can be told from an empty text. Anything but a
    // row goes to the error branch, including a query that ends without one.
    if (rc == SQLITE_ROW)
        result = sqlite3_column_type(stmt, 0) == SQLITE_NULL
            ? QStringLiteral("NULL")
            : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    else
        result = QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(handle));
    // Comes after the value or the message has been copied into result: finalizing frees the
    // column text, and errmsg speaks of the latest call.
    sqlite3_finalize(stmt);
    return result;
}

// An installer is handed an open handle and adds its functions to it. This one adds a function
// without arguments that returns 42; the lambda captures nothing, which lets it turn into the C
// function pointer SQLite asks for.
void TestInstaller(sqlite3 *handle)
{
    sqlite3_create_function_v2(
        handle, "vedarud_test_answer", 0, SQLITE_UTF8, nullptr,
        [](sqlite3_context *context, int, sqlite3_value **) { sqlite3_result_int(context, 42); }, nullptr,
        nullptr, nullptr);
}

} // namespace

// Calls the SQLite functions directly, without the translator, so it can try what the translated
// cases do not send: unit names such as 'yyyy' or 'mm', other date layouts, and bad input.
TEST(SqliteFunctions, DateDiffAndDateAdd)
{
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &handle), SQLITE_OK);
    // Has to come before the first query, because added functions belong to one handle and a new
    // one has none of these.
    InstallSqliteFunctions(handle);
    // datediff counts boundaries crossed, not time passed: the single second from 2023-12-31
    // 23:59:59 to 2024-01-01 is one year. A week begins on Sunday, so Saturday 2024-01-06 to
    // 2024-01-07 is 1, while 2024-01-07 to 2024-01-13 is 0. dateadd keeps the day within the
    // month, so 2024-01-31 plus a month is 2024-02-29, and it drops the fraction of the amount, so
    // 1.9 days add one.
    const struct {
        const char *sql;
        // The full text to expect, with the message behind "error: " for a refused call.
        // 2024-02-30 is refused and not rolled over into March, an unknown unit is named in the
        // message, and NULL in a date or in the amount gives NULL with no error.
        const char *value;
    } cases[] = {
        {"SELECT datediff('yyyy', '2023-12-31 23:59:59', '2024-01-01')", "1"},
        {"SELECT datediff('Year', '2024-01-01', '2023-12-31')", "-1"},
        {"SELECT datediff('month', '2024-01-31', '2024-03-01 00:00:00')", "2"},
        {"SELECT datediff('mm', '2023-11-30', '2024-01-01')", "2"},
        {"SELECT datediff('dd', '2024/02/28', '2024.03.01')", "2"},
        {"SELECT datediff('day', '20240228', '2024-03-01T08:00:00.123')", "2"},
        {"SELECT datediff('day', '2024-1-5', '2024-01-06')", "1"},
        {"SELECT datediff('week', '2024-01-06', '2024-01-07')", "1"},
        {"SELECT datediff('week', '2024-01-07', '2024-01-13')", "0"},
        {"SELECT datediff('hour', '2024-01-31 23:59:59', '2024-02-01')", "1"},
        {"SELECT datediff('minute', '2024-01-31 23:59:59', '2024-02-01 00:00')", "1"},
        {"SELECT datediff('second', '2024-01-31 23:59:59', '2024-02-01 00:00:01')", "2"},
        {"SELECT datediff('quarter', '2023-12-31', '2024-04-01')", "2"},
        {"SELECT datediff('day', NULL, '2024-01-01')", "NULL"},
        {"SELECT datediff('day', '2024-01-01', NULL)", "NULL"},
        {"SELECT datediff('day', 'soon', '2024-01-01')", "error: datediff: not a date: 'soon'"},
        {"SELECT datediff('day', '2024-02-30', '2024-01-01')", "error: datediff: not a date: '2024-02-30'"},
        {"SELECT datediff('fortnight', '2024-01-01', '2024-01-01')",
         "error: datediff: unknown date part 'fortnight'"},
        {"SELECT dateadd('month', 1, '2024-01-31')", "2024-02-29 00:00:00"},
        {"SELECT dateadd('quarter', -1, '2024-05-31 10:00:00')", "2024-02-29 10:00:00"},
        {"SELECT dateadd('yyyy', 1, '2024-02-29')", "2025-02-28 00:00:00"},
        {"SELECT dateadd('day', 1.9, '2024-12-31')", "2025-01-01 00:00:00"},
        {"SELECT dateadd('week', -1, '2024-01-07')", "2023-12-31 00:00:00"},
        {"SELECT dateadd('hour', -1, '2024-01-01 00:30:00')", "2023-12-31 23:30:00"},
        {"SELECT dateadd('minute', 90, '2024-01-01 23:00:00')", "2024-01-02 00:30:00"},
        {"SELECT dateadd('second', 5, '2024-01-01 23:59:58')", "2024-01-02 00:00:03"},
        {"SELECT dateadd('day', NULL, '2024-01-01')", "NULL"},
        {"SELECT dateadd('day', 1, NULL)", "NULL"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(SqliteValue(handle, c.sql).toStdString(), std::string(c.value));
    }
    // SqliteValue has finalized its statements by now; sqlite3_close refuses to close a handle
    // that still has open ones.
    sqlite3_close(handle);
}

TEST(SqliteFunctions, InstallersRunOnEveryNewHandle)
{
    // Added before InstallSqliteFunctions, which is where the installers are run on the handle.
    // Registration takes no handle, so it is not tied to the database opened below.
    AddSqliteFunctionInstaller(&TestInstaller);
    AddSqliteFunctionInstaller(&TestInstaller); // added once only
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &handle), SQLITE_OK);
    InstallSqliteFunctions(handle);
    EXPECT_EQ(SqliteValue(handle, "SELECT vedarud_test_answer()"), QStringLiteral("42"));
    // The built-in functions must be there as well, so an installer adds to them and does not
    // replace them.
    EXPECT_EQ(SqliteValue(handle, "SELECT datediff('day', '2024-01-01', '2024-01-02')"), QStringLiteral("1"));
    sqlite3_close(handle);
}
