// The schema of the database, written once in a neutral form from which both
// dialects are produced (see dialectsql.h for the markers).
//
// Types follow the type rules of the schema design:
//   {ID}        identity primary key (never reused)
//   {DATE}      ISO text 'yyyy-MM-dd' on SQLite, DATE on PostgreSQL
//   {DATETIME}  ISO text 'yyyy-MM-dd HH:mm:ss' on SQLite, TIMESTAMP(0) on PostgreSQL
//   {MONEY}     NUMERIC(19,4) on both (money and quantities)
//   {YEARS}     NUMERIC(9,2) on both
//   {BLOB}      BLOB on SQLite, BYTEA on PostgreSQL
//   {NOW}       the server's local time as a column default
//   {TODAY}     the server's local date inside a view
// Every code column is TEXT (codes are compared with quoted texts); flags
// and code sets are INTEGER. Identifiers are the system's Chinese names,
// unquoted. There are no foreign keys (the system stores sentinel parents
// and deletes parents before children).
//
// To change the schema: change the text here (it always describes the
// newest version) AND add a migration step in schema.cpp that brings a
// database of the previous version to the new one; raise kSchemaVersion.

#include "database/schemasource.h"

#include "database/documenttypes.h"

namespace database::detail {

namespace {

// ---------------------------------------------------------------------------
// 2.1 Core, accounts, logs
// ---------------------------------------------------------------------------
const char kCoreTables[] = R"SQL(
-- People and user accounts. The row 'admin' is reserved (created by the
-- creation tool) and hidden from the lists.
CREATE TABLE 员工信息 (
    ID {ID},
    编号 TEXT NOT NULL UNIQUE,
    名称 TEXT NOT NULL,
    工号 TEXT,
    级别 INTEGER DEFAULT 1,
    上级 TEXT,
    店面编号 TEXT,
    部门 TEXT,
    职位 TEXT,
    离职 INTEGER NOT NULL DEFAULT 0,
    性别 INTEGER,
    生日 {DATE},
    身份证 TEXT,
    电话 TEXT,
    住址 TEXT,
    籍贯 TEXT,
    经验 TEXT,
    简介 TEXT,
    英文名 TEXT,
    卡号 TEXT,
    基本工资 {MONEY},
    福利 {MONEY},
    补助 {MONEY},
    相片 {BLOB},
    允许登录 INTEGER NOT NULL DEFAULT 0,
    密码 TEXT,
    权限 TEXT,
    商品权限 TEXT,
    可搜隐藏商品 INTEGER DEFAULT 0
);
CREATE INDEX IX_员工信息_名称 ON 员工信息 (名称);
CREATE INDEX IX_员工信息_工号 ON 员工信息 (工号);
CREATE INDEX IX_员工信息_上级 ON 员工信息 (上级);
CREATE INDEX IX_员工信息_店面编号 ON 员工信息 (店面编号);

-- Companies (stores).
CREATE TABLE 公司信息 (
    ID {ID},
    编号 TEXT NOT NULL UNIQUE,
    名称 TEXT
);

-- Departments; 上级 is the parent company or department.
CREATE TABLE 部门信息 (
    ID {ID},
    编号 TEXT NOT NULL UNIQUE,
    名称 TEXT,
    上级 TEXT
);
CREATE INDEX IX_部门信息_上级 ON 部门信息 (上级);

-- Audit log (insert only).
CREATE TABLE 系统日志 (
    ID {ID},
    公司 TEXT,
    部门 TEXT,
    操作员 TEXT,
    操作事件 TEXT,
    时间 {DATETIME} NOT NULL DEFAULT {NOW}
);
CREATE INDEX IX_系统日志_时间 ON 系统日志 (时间);

-- Companies and departments whose assets a user sees.
CREATE TABLE 资产查看权限 (
    ID {ID},
    部门编号 TEXT NOT NULL,
    员工编号 TEXT NOT NULL
);
CREATE INDEX IX_资产查看权限_员工编号 ON 资产查看权限 (员工编号);
CREATE INDEX IX_资产查看权限_部门员工 ON 资产查看权限 (部门编号, 员工编号);

-- Warehouses a user sees.
CREATE TABLE 仓库查看权限 (
    ID {ID},
    仓库编号 TEXT NOT NULL,
    员工编号 TEXT NOT NULL
);
CREATE INDEX IX_仓库查看权限_员工仓库 ON 仓库查看权限 (员工编号, 仓库编号);
CREATE INDEX IX_仓库查看权限_仓库编号 ON 仓库查看权限 (仓库编号);
)SQL";

// ---------------------------------------------------------------------------
// 2.2 Goods and stock
// ---------------------------------------------------------------------------
const char kGoodsTables[] = R"SQL(
-- Goods categories (级别 0), goods (1) and packages (2). 隐藏 has no default
-- on purpose: categories keep NULL there.
CREATE TABLE 商品信息 (
    ID {ID},
    编号 TEXT NOT NULL UNIQUE,
    名称 TEXT,
    简称 TEXT,
    级别 INTEGER NOT NULL CONSTRAINT CK_商品信息_级别 CHECK (级别 IN (0, 1, 2)),
    上级 TEXT,
    规格 TEXT,
    单位 TEXT,
    单价 {MONEY},
    产地 TEXT,
    隐藏 INTEGER,
    备注 TEXT,
    上限 {MONEY},
    下限 {MONEY}
);
CREATE INDEX IX_商品信息_上级 ON 商品信息 (上级);
CREATE INDEX IX_商品信息_级别 ON 商品信息 (级别);
CREATE INDEX IX_商品信息_名称规格 ON 商品信息 (名称, 规格);
CREATE INDEX IX_商品信息_简称 ON 商品信息 (简称);

-- Package members.
CREATE TABLE 包裹信息 (
    ID {ID},
    包裹编号 TEXT NOT NULL,
    物品编号 TEXT NOT NULL,
    数量 {MONEY},
    摘要 TEXT
);
CREATE INDEX IX_包裹信息_包裹编号 ON 包裹信息 (包裹编号);

-- Stock per company, warehouse, goods and batch ('' = no batch). Written
-- only by the stock procedures; rows reaching 0 are kept.
CREATE TABLE 库存信息 (
    公司编号 TEXT NOT NULL DEFAULT '',
    仓库编号 TEXT NOT NULL,
    商品编号 TEXT NOT NULL,
    发票号 TEXT NOT NULL DEFAULT '',
    数量 {MONEY} NOT NULL DEFAULT 0,
    单价 {MONEY},
    PRIMARY KEY (公司编号, 仓库编号, 商品编号, 发票号)
);
CREATE INDEX IX_库存信息_仓库商品批号 ON 库存信息 (仓库编号, 商品编号, 发票号);
CREATE INDEX IX_库存信息_商品编号 ON 库存信息 (商品编号);
)SQL";

// ---------------------------------------------------------------------------
// 2.3 Documents and flows
// ---------------------------------------------------------------------------
const char kDocumentTables[] = R"SQL(
-- Document headers (types 1-3, 5-14). 流程类型 is the FlowId as text;
-- 当前步骤 (ours) is the 流程控制.编号 of the waiting step.
CREATE TABLE 库单信息 (
    编号 TEXT NOT NULL PRIMARY KEY,
    经手人 TEXT NOT NULL,
    审核人 TEXT,
    申请人 TEXT,
    仓库编号 TEXT NOT NULL,
    收货仓编号 TEXT,
    供应商编号 TEXT,
    备注 TEXT,
    操作时间 {DATETIME} NOT NULL,
    用户时间 {DATE} NOT NULL,
    现付金额 {MONEY} DEFAULT 0,
    记账 {MONEY} DEFAULT 0,
    发票号 TEXT,
    生产日期 {DATE},
    单据类型 INTEGER NOT NULL CONSTRAINT CK_库单信息_单据类型 CHECK ({DOCUMENT_TYPE_CHECK}),
    状态 INTEGER NOT NULL DEFAULT 0,
    流程 TEXT,
    流程类型 TEXT,
    方式 TEXT,
    原单号 TEXT,
    当前步骤 TEXT
);
CREATE INDEX IX_库单信息_类型状态 ON 库单信息 (单据类型, 状态);
CREATE INDEX IX_库单信息_用户时间 ON 库单信息 (用户时间);
CREATE INDEX IX_库单信息_经手人 ON 库单信息 (经手人);
CREATE INDEX IX_库单信息_仓库编号 ON 库单信息 (仓库编号);
CREATE INDEX IX_库单信息_供应商编号 ON 库单信息 (供应商编号);
CREATE INDEX IX_库单信息_流程类型状态 ON 库单信息 (流程类型, 状态);
CREATE INDEX IX_库单信息_状态 ON 库单信息 (状态);

-- Document lines (signed quantities: + in, - out).
CREATE TABLE 库房明细 (
    ID {ID},
    单据编号 TEXT NOT NULL,
    店面编号 TEXT,
    仓库编号 TEXT NOT NULL,
    商品编号 TEXT NOT NULL,
    数量 {MONEY},
    单价 {MONEY},
    摘要 TEXT,
    状态 INTEGER NOT NULL DEFAULT 0,
    单据类型 INTEGER NOT NULL,
    操作日期 {DATETIME},
    发票号 TEXT,
    -- An arrival line's batch as its posting found and left it: 数量 and
    -- 单价 before, 单价 after. A take-back that finds the batch as the
    -- posting left it puts the price back exactly; NULL on outbound lines,
    -- lines that are no arrival, and lines posted before the columns existed.
    过账前数量 {MONEY},
    过账前单价 {MONEY},
    过账后单价 {MONEY}
);
CREATE INDEX IX_库房明细_单据仓库 ON 库房明细 (单据编号, 仓库编号);
CREATE INDEX IX_库房明细_商品编号 ON 库房明细 (商品编号);
CREATE INDEX IX_库房明细_仓库编号 ON 库房明细 (仓库编号);

-- Document type names (read only; seeded below from the kinds of
-- documenttypes.h).
CREATE TABLE 单据类型 (
    编号 INTEGER NOT NULL PRIMARY KEY,
    名称 TEXT NOT NULL
);

-- Requisitions (type 4).
CREATE TABLE 申领单据 (
    编号 TEXT NOT NULL PRIMARY KEY,
    经手人 TEXT NOT NULL,
    申请人 TEXT,
    操作时间 {DATETIME} NOT NULL,
    用户时间 {DATE},
    单据类型 INTEGER NOT NULL DEFAULT 4,
    备注 TEXT,
    状态 INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE 申领明细 (
    ID {ID},
    单据编号 TEXT NOT NULL,
    商品编号 TEXT NOT NULL,
    数量 {MONEY},
    单价 {MONEY},
    摘要 TEXT,
    状态 INTEGER DEFAULT 0,
    单据类型 INTEGER DEFAULT 4,
    操作日期 {DATETIME},
    发票号 TEXT
);
CREATE INDEX IX_申领明细_单据编号 ON 申领明细 (单据编号);

-- Parked stocktakes.
CREATE TABLE 临时盘点单据 (
    ID {ID},
    编号 TEXT NOT NULL UNIQUE,
    公司编号 TEXT,
    仓库编号 TEXT
);

CREATE TABLE 临时盘点明细 (
    ID {ID},
    编号 TEXT NOT NULL,
    物品编号 TEXT,
    物品名称 TEXT,
    规格 TEXT,
    单位 TEXT,
    数量 {MONEY},
    平均单价 {MONEY},
    成本 {MONEY},
    发票号 TEXT,
    盘点数量 {MONEY},
    摘要 TEXT
);
CREATE INDEX IX_临时盘点明细_编号 ON 临时盘点明细 (编号);

-- Approval flow steps. 新流程类型 is the FlowId of a named flow (text);
-- 流程类型 here is a DocumentType (a number).
CREATE TABLE 流程控制 (
    ID {ID},
    编号 TEXT NOT NULL UNIQUE,
    名称 TEXT,
    审批员名称 TEXT,
    审批员编号 TEXT,
    前审批员编号 TEXT,
    新流程类型 TEXT,
    流程类型 INTEGER
);
CREATE INDEX IX_流程控制_新流程类型 ON 流程控制 (新流程类型);
CREATE INDEX IX_流程控制_流程类型 ON 流程控制 (流程类型);

-- Flows bound to a department and a kind; the newest binding is the
-- highest ID.
CREATE TABLE 流程绑定 (
    ID {ID},
    流程类型 TEXT NOT NULL,
    部门编号 TEXT NOT NULL,
    单据类型 INTEGER NOT NULL,
    隐性绑定 INTEGER
);
CREATE INDEX IX_流程绑定_部门类型 ON 流程绑定 (部门编号, 单据类型);
CREATE INDEX IX_流程绑定_流程类型 ON 流程绑定 (流程类型);
)SQL";

// ---------------------------------------------------------------------------
// 2.4 Fixed assets. Note the spelling 入帐日期 (帐) of the columns; only the
// view 折旧查询 and the aliases spell it 入账日期.
// ---------------------------------------------------------------------------
const char kAssetTables[] = R"SQL(
-- The asset register. 状态: 0/1 in use, 2 deleted, 3 disposed; a new row
-- gets 1. 折旧方式: -1 none chosen, 0 none, 1 straight line, 2 sum of the
-- years' digits, 3 double declining balance. 净残值 is an amount.
CREATE TABLE 固定资产 (
    资产编号 TEXT NOT NULL PRIMARY KEY,
    公司编号 TEXT,
    登记日期 {DATETIME},
    登记人员编号 TEXT,
    物品编号 TEXT,
    资产规格 TEXT,
    生产厂家 TEXT,
    供应商 TEXT,
    出厂日期 {DATE},
    资产数量 {MONEY},
    资产单价 {MONEY},
    资产总价 {MONEY},
    使用部门编号 TEXT,
    存放地点编号 TEXT,
    使用人编号 TEXT,
    使用情况编号 TEXT,
    资产来源 TEXT,
    入帐日期 {DATE},
    预计使用年限 {YEARS},
    净残值 {MONEY},
    备注 TEXT,
    过保日期 {DATE},
    操作时间 {DATETIME},
    折旧方式 INTEGER NOT NULL DEFAULT -1 CONSTRAINT CK_固定资产_折旧方式 CHECK (折旧方式 BETWEEN -1 AND 3),
    状态 INTEGER NOT NULL DEFAULT 1,
    最后修改时间 {DATETIME}
);
CREATE INDEX IX_固定资产_状态 ON 固定资产 (状态);
CREATE INDEX IX_固定资产_使用部门编号 ON 固定资产 (使用部门编号);
CREATE INDEX IX_固定资产_公司编号 ON 固定资产 (公司编号);
CREATE INDEX IX_固定资产_物品编号 ON 固定资产 (物品编号);
CREATE INDEX IX_固定资产_使用人编号 ON 固定资产 (使用人编号);
CREATE INDEX IX_固定资产_存放地点编号 ON 固定资产 (存放地点编号);
CREATE INDEX IX_固定资产_使用情况编号 ON 固定资产 (使用情况编号);
CREATE INDEX IX_固定资产_资产来源 ON 固定资产 (资产来源);

-- Accessories of an asset.
CREATE TABLE 附属设备 (
    编号 TEXT NOT NULL PRIMARY KEY,
    主资产编号 TEXT NOT NULL,
    物品编号 TEXT,
    入帐日期 {DATE},
    数量 {MONEY},
    单价 {MONEY},
    备注 TEXT,
    过保日期 {DATE}
);
CREATE INDEX IX_附属设备_主资产编号 ON 附属设备 (主资产编号);

-- Pictures and documents of an asset.
CREATE TABLE 图片信息 (
    图片编号 TEXT NOT NULL PRIMARY KEY,
    资产编号 TEXT NOT NULL,
    图片数据 {BLOB},
    图片说明 TEXT
);
CREATE INDEX IX_图片信息_资产编号 ON 图片信息 (资产编号);

CREATE TABLE 文档信息 (
    编号 TEXT NOT NULL PRIMARY KEY,
    名称 TEXT,
    资产编号 TEXT NOT NULL,
    文档 {BLOB}
);
CREATE INDEX IX_文档信息_资产编号 ON 文档信息 (资产编号);

-- The asset row before each modification (23 copied columns); the
-- program never writes 最后修改时间, so its default is required.
CREATE TABLE 资产修改备份 (
    备案号 TEXT NOT NULL PRIMARY KEY,
    登记日期 {DATETIME},
    登记人员编号 TEXT,
    资产编号 TEXT NOT NULL,
    物品编号 TEXT,
    资产规格 TEXT,
    生产厂家 TEXT,
    供应商 TEXT,
    出厂日期 {DATE},
    资产数量 {MONEY},
    资产单价 {MONEY},
    资产总价 {MONEY},
    使用部门编号 TEXT,
    存放地点编号 TEXT,
    使用人编号 TEXT,
    使用情况编号 TEXT,
    资产来源 TEXT,
    入帐日期 {DATE},
    过保日期 {DATE},
    操作时间 {DATETIME},
    预计使用年限 {YEARS},
    折旧方式 INTEGER,
    净残值 {MONEY},
    备注 TEXT,
    最后修改时间 {DATETIME} NOT NULL DEFAULT {NOW}
);
CREATE INDEX IX_资产修改备份_资产编号 ON 资产修改备份 (资产编号);
CREATE INDEX IX_资产修改备份_最后修改时间 ON 资产修改备份 (最后修改时间);

-- Accessories before each modification.
CREATE TABLE 附属修改备份 (
    ID {ID},
    编号 TEXT,
    主资产编号 TEXT,
    物品编号 TEXT,
    入帐日期 {DATE},
    数量 {MONEY},
    单价 {MONEY},
    备注 TEXT,
    过保日期 {DATE},
    备案号 TEXT NOT NULL
);
CREATE INDEX IX_附属修改备份_备案号 ON 附属修改备份 (备案号);

-- Custom fields.
CREATE TABLE 全局定义 (
    ID {ID},
    编号 TEXT NOT NULL UNIQUE,
    名称 TEXT
);

CREATE TABLE 自定数据 (
    资产编号 TEXT NOT NULL,
    自定编号 TEXT NOT NULL,
    自定名称 TEXT,
    自定数据 TEXT,
    PRIMARY KEY (资产编号, 自定编号)
);
CREATE INDEX IX_自定数据_自定编号 ON 自定数据 (自定编号);

-- Repairs.
CREATE TABLE 维修信息 (
    ID {ID},
    资产编号 TEXT NOT NULL,
    修理日期 {DATE},
    修理原因 TEXT,
    修理费用 {MONEY},
    修理描述 TEXT,
    申请人 TEXT,
    备注 TEXT,
    登记时间 {DATETIME} DEFAULT {NOW},
    部门编号 TEXT
);
CREATE INDEX IX_维修信息_资产编号 ON 维修信息 (资产编号);
CREATE INDEX IX_维修信息_修理日期 ON 维修信息 (修理日期);

-- Transfers (display names, not codes).
CREATE TABLE 转移日志 (
    ID {ID},
    资产编号 TEXT NOT NULL,
    原使用人 TEXT,
    接收人员 TEXT,
    原存放地点 TEXT,
    现存放地点 TEXT,
    原使用部门 TEXT,
    现使用部门 TEXT,
    使用情况 TEXT,
    操作人员 TEXT,
    操作时间 {DATETIME} DEFAULT {NOW},
    备注 TEXT
);
CREATE INDEX IX_转移日志_资产编号 ON 转移日志 (资产编号);
CREATE INDEX IX_转移日志_操作时间 ON 转移日志 (操作时间);

-- Loans.
CREATE TABLE 资产借还信息 (
    编号 TEXT NOT NULL PRIMARY KEY,
    资产编号 TEXT NOT NULL,
    借出日期 {DATE},
    借出部门 TEXT,
    借出人 TEXT,
    拟还日期 {DATE},
    借用部门 TEXT,
    借用人 TEXT,
    借用数量 {MONEY},
    借出备注 TEXT,
    批准人 TEXT,
    是否归还 INTEGER NOT NULL DEFAULT 0,
    已还数量 {MONEY} NOT NULL DEFAULT 0,
    归还日期 {DATE},
    归还人 TEXT,
    归还备注 TEXT
);
CREATE INDEX IX_资产借还信息_资产编号 ON 资产借还信息 (资产编号);
CREATE INDEX IX_资产借还信息_是否归还 ON 资产借还信息 (是否归还);
CREATE INDEX IX_资产借还信息_借出日期 ON 资产借还信息 (借出日期);

-- Returns (written only by the procedure 归还资产; columns after 编号 ours).
CREATE TABLE 归还日志 (
    编号 TEXT NOT NULL PRIMARY KEY,
    借用编号 TEXT NOT NULL,
    资产编号 TEXT,
    归还数量 {MONEY},
    归还日期 {DATE},
    验收人 TEXT,
    操作人员 TEXT,
    借出人 TEXT,
    登记时间 {DATETIME} DEFAULT {NOW}
);
CREATE INDEX IX_归还日志_借用编号 ON 归还日志 (借用编号);

-- Disposals.
CREATE TABLE 清理日志 (
    ID {ID},
    资产编号 TEXT NOT NULL,
    资产名称 TEXT,
    操作人员 TEXT,
    操作日期 {DATE},
    清理日期 {DATETIME} DEFAULT {NOW},
    清理方式 TEXT,
    清理原因 TEXT,
    清理人员 TEXT
);
CREATE INDEX IX_清理日志_清理日期 ON 清理日志 (清理日期);
CREATE INDEX IX_清理日志_资产编号 ON 清理日志 (资产编号);

-- Deletions.
CREATE TABLE 删除日志 (
    ID {ID},
    资产编号 TEXT NOT NULL,
    资产名称 TEXT,
    操作人员 TEXT,
    删除日期 {DATETIME} DEFAULT {NOW},
    删除原因 TEXT
);
CREATE INDEX IX_删除日志_删除日期 ON 删除日志 (删除日期);
)SQL";

// ---------------------------------------------------------------------------
// 2.5 Base lists, 2.6 partners, 2.7 system and numbering
// ---------------------------------------------------------------------------
const char kBaseTables[] = R"SQL(
-- In/out methods. 类型: 1 inbound, 0 outbound. 预置 (ours): 1 for a preset
-- row, which the base-data window refuses to modify or delete.
CREATE TABLE 操作方式 (
    ID {ID},
    编号 TEXT NOT NULL UNIQUE,
    名称 TEXT,
    类型 INTEGER NOT NULL DEFAULT 1 CONSTRAINT CK_操作方式_类型 CHECK (类型 IN (0, 1)),
    预置 INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE 资产类别 (
    ID {ID},
    编号 TEXT NOT NULL UNIQUE,
    名称 TEXT
);

CREATE TABLE 资产来源 (
    ID {ID},
    编号 TEXT NOT NULL UNIQUE,
    名称 TEXT
);

CREATE TABLE 使用情况 (
    ID {ID},
    编号 TEXT NOT NULL UNIQUE,
    名称 TEXT
);

-- Warehouses (also the storage places of the assets).
CREATE TABLE 仓库信息 (
    ID {ID},
    编号 TEXT NOT NULL UNIQUE,
    名称 TEXT
);

CREATE TABLE 单位信息 (
    ID {ID},
    编号 TEXT NOT NULL UNIQUE,
    名称 TEXT
);

CREATE TABLE 职务信息 (
    ID {ID},
    编号 TEXT NOT NULL UNIQUE,
    名称 TEXT
);

CREATE TABLE 籍贯信息 (
    ID {ID},
    编号 TEXT NOT NULL UNIQUE,
    名称 TEXT
);

CREATE TABLE 学历信息 (
    ID {ID},
    编号 TEXT NOT NULL UNIQUE,
    名称 TEXT
);

-- Partner categories (级别 0) and partners (级别 1). 银行帐号 is spelled 帐.
CREATE TABLE 供应商信息 (
    ID {ID},
    编号 TEXT NOT NULL UNIQUE,
    名称 TEXT,
    简称 TEXT,
    电话 TEXT,
    手机 TEXT,
    传真 TEXT,
    联系人 TEXT,
    银行帐号 TEXT,
    税号 TEXT,
    地址 TEXT,
    备注 TEXT,
    开户银行 TEXT,
    代码证 TEXT,
    上级 TEXT,
    级别 INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IX_供应商信息_级别上级 ON 供应商信息 (级别, 上级);

-- One row per backed-up day ('yyyyMMdd').
CREATE TABLE 备份信息 (
    ID {ID},
    备份记录 TEXT NOT NULL UNIQUE
);

-- Counters behind the procedure 生成尾号 (ours).
CREATE TABLE 编号计数 (
    编号类型 TEXT NOT NULL,
    编号序列 TEXT NOT NULL,
    当前值 INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (编号类型, 编号序列)
);

-- Commit tokens (ours): every writing transaction on a database server
-- stores a random token just before its COMMIT, so that a COMMIT whose
-- answer was lost can be looked up on a new session. Old tokens are
-- deleted at sign-in.
CREATE TABLE 提交令牌 (
    令牌 TEXT NOT NULL PRIMARY KEY,
    时间 {DATETIME} NOT NULL
);
CREATE INDEX IX_提交令牌_时间 ON 提交令牌 (时间);

-- The schema version (ours): one row per version the database went
-- through; the highest is the current one.
CREATE TABLE 数据库版本 (
    版本 INTEGER NOT NULL PRIMARY KEY,
    说明 TEXT,
    更新时间 {DATETIME} NOT NULL DEFAULT {NOW}
);
)SQL";

// ---------------------------------------------------------------------------
// 3. Views. One text for both engines; the only dialect difference is the
// {TODAY} marker. Averages are written "x * 1.0 / y" (SQLite divides
// integers as integers).
// ---------------------------------------------------------------------------
const char kViews[] = R"SQL(
-- 3.1 Stock status: one row per goods, warehouse and batch, summed over the
-- companies. Rows whose total is 0 are left out, which also keeps
-- every reader's average from dividing by zero.
CREATE VIEW 库存状况 AS
SELECT s.商品编号 AS 物品编号,
       g.名称 AS 物品名称,
       g.简称 AS 简称,
       g.规格 AS 规格,
       g.单位 AS 单位,
       g.上级 AS 上级,
       c.名称 AS 分类名称,
       s.仓库编号 AS 仓库编号,
       w.名称 AS 仓库名称,
       s.发票号 AS 发票号,
       SUM(s.数量) AS 数量,
       CASE WHEN SUM(s.数量) = 0 THEN MAX(s.单价)
            ELSE SUM(s.数量 * COALESCE(s.单价, 0)) * 1.0 / SUM(s.数量) END AS 平均单价,
       SUM(s.数量 * COALESCE(s.单价, 0)) AS 金额
FROM 库存信息 s
JOIN 商品信息 g ON g.编号 = s.商品编号
LEFT JOIN 商品信息 c ON c.编号 = g.上级
LEFT JOIN 仓库信息 w ON w.编号 = s.仓库编号
GROUP BY s.商品编号, g.名称, g.简称, g.规格, g.单位, g.上级, c.名称, s.仓库编号, w.名称, s.发票号
HAVING SUM(s.数量) <> 0;

-- 3.2 Pending work: documents waiting for approval. 部门编号 is the
-- initiator's department resolved like the login record's department (his
-- parent department, else his parent company, else ''). 流程类型 here is
-- the DocumentType as text; the FlowId is 流程编号.
CREATE VIEW 待办工作 AS
SELECT k.编号 AS 单据编号,
       e.名称 AS 发起人,
       k.方式 AS 方式,
       k.用户时间 AS 发起日期,
       CAST(k.单据类型 AS TEXT) AS 流程类型,
       k.流程 AS 流程,
       COALESCE(d.编号, c.编号, '') AS 部门编号,
       k.经手人 AS 发起人编号,
       k.流程类型 AS 流程编号,
       k.当前步骤 AS 当前步骤
FROM 库单信息 k
LEFT JOIN 员工信息 e ON e.编号 = k.经手人
LEFT JOIN 部门信息 d ON d.编号 = e.上级
LEFT JOIN 公司信息 c ON c.编号 = e.上级
WHERE k.状态 = 0;

-- 3.3 Depreciation of the assets in use (状态 <= 1).
--   C = 原值, R = 预计净残值 (净残值 read as an amount),
--   N = whole years, n = months depreciated: depreciation starts in the
--   month after 入帐日期; n = (this year*12 + month) - (entry year*12 +
--   month), clamped to 0..12N. y = n div 12, m = n mod 12.
--   1 straight line:        (C-R) * n / (12N)
--   2 sum of the years:     (C-R) * (yN - y(y-1)/2 + m(N-y)/12) / (N(N+1)/2)
--   3 double declining:     rate 2/N on the book value for the first
--                           K = max(N-2, 0) years, then the book value
--                           minus R evenly over the last N-K years
--   -1, 0: no depreciation.
-- The innermost query reads the asset, the middle one works out n and the
-- amounts, the outer one rounds and derives the net value.
CREATE VIEW 折旧查询 AS
SELECT q.资产编号, q.资产名称, q.规格型号, q.类别编号, q.资产类别,
       q.部门编号, q.使用部门, q.公司编号,
       q.登记日期, q.入账日期, q.折旧方式, q.折旧方法,
       q.资产数量, q.资产单价, q.原值, q.预计使用年限, q.净残值率, q.预计净残值,
       q.已提月数,
       ROUND(q.本月折旧额, 2) AS 本月折旧额,
       ROUND(q.累计折旧, 2) AS 累计折旧,
       q.原值 - ROUND(q.累计折旧, 2) AS 净值
FROM (
  SELECT b.*,
         CASE WHEN b.年数 = 0 THEN 0
              WHEN b.折旧方式 = 1 THEN
                (b.原值 - b.预计净残值) * 1.0 * b.已提月数 / (12 * b.年数)
              WHEN b.折旧方式 = 2 THEN
                (b.原值 - b.预计净残值) * 1.0
                * ((b.已提月数 / 12) * b.年数 - (b.已提月数 / 12) * ((b.已提月数 / 12) - 1) / 2
                   + (b.已提月数 % 12) * (b.年数 - (b.已提月数 / 12)) / 12.0)
                / (b.年数 * (b.年数 + 1) / 2.0)
              WHEN b.折旧方式 = 3 AND b.年数 <= 2 THEN
                (b.原值 - b.预计净残值) * 1.0 * b.已提月数 / (12 * b.年数)
              WHEN b.折旧方式 = 3 AND b.已提月数 <= 12 * (b.年数 - 2) THEN
                b.原值 - b.原值 * power(1.0 - 2.0 / b.年数, b.已提月数 / 12)
                         * (1.0 - (2.0 / b.年数) * (b.已提月数 % 12) / 12.0)
              WHEN b.折旧方式 = 3 THEN
                b.原值 - b.原值 * power(1.0 - 2.0 / b.年数, b.年数 - 2)
                + (b.原值 * power(1.0 - 2.0 / b.年数, b.年数 - 2) - b.预计净残值)
                  * (b.已提月数 - 12 * (b.年数 - 2)) / 24.0
              ELSE 0 END AS 累计折旧,
         CASE WHEN b.年数 = 0 OR b.本月序号 < 1 OR b.本月序号 > 12 * b.年数 THEN 0
              WHEN b.折旧方式 = 1 THEN
                (b.原值 - b.预计净残值) * 1.0 / (12 * b.年数)
              WHEN b.折旧方式 = 2 THEN
                (b.原值 - b.预计净残值) * 1.0 * (b.年数 - (b.本月序号 - 1) / 12)
                / (b.年数 * (b.年数 + 1) / 2.0) / 12.0
              WHEN b.折旧方式 = 3 AND b.年数 <= 2 THEN
                (b.原值 - b.预计净残值) * 1.0 / (12 * b.年数)
              WHEN b.折旧方式 = 3 AND b.本月序号 <= 12 * (b.年数 - 2) THEN
                b.原值 * power(1.0 - 2.0 / b.年数, (b.本月序号 - 1) / 12) * (2.0 / b.年数) / 12.0
              WHEN b.折旧方式 = 3 THEN
                (b.原值 * power(1.0 - 2.0 / b.年数, b.年数 - 2) - b.预计净残值) / 24.0
              ELSE 0 END AS 本月折旧额
  FROM (
    SELECT a.*,
           CASE WHEN a.本月序号 < 0 THEN 0
                WHEN a.本月序号 > 12 * a.年数 THEN 12 * a.年数
                ELSE a.本月序号 END AS 已提月数
    FROM (
      SELECT f.资产编号 AS 资产编号,
             g.名称 AS 资产名称,
             f.资产规格 AS 规格型号,
             g.上级 AS 类别编号,
             c.名称 AS 资产类别,
             f.使用部门编号 AS 部门编号,
             COALESCE(d.名称, o.名称) AS 使用部门,
             f.公司编号 AS 公司编号,
             f.登记日期 AS 登记日期,
             f.入帐日期 AS 入账日期,
             f.折旧方式 AS 折旧方式,
             CASE f.折旧方式 WHEN 0 THEN '不计提折旧' WHEN 1 THEN '平均年限法'
                             WHEN 2 THEN '年数总和法' WHEN 3 THEN '双倍余额递减法'
                             ELSE '' END AS 折旧方法,
             f.资产数量 AS 资产数量,
             f.资产单价 AS 资产单价,
             COALESCE(f.资产总价, f.资产数量 * f.资产单价, 0) AS 原值,
             f.预计使用年限 AS 预计使用年限,
             CASE WHEN COALESCE(f.资产总价, f.资产数量 * f.资产单价, 0) = 0 THEN 0
                  ELSE ROUND(COALESCE(f.净残值, 0) * 1.0
                             / COALESCE(f.资产总价, f.资产数量 * f.资产单价, 0), 4) END AS 净残值率,
             COALESCE(f.净残值, 0) AS 预计净残值,
             CASE WHEN f.折旧方式 IN (1, 2, 3) AND f.入帐日期 IS NOT NULL
                       AND f.预计使用年限 IS NOT NULL AND ROUND(f.预计使用年限) >= 1
                  THEN CAST(ROUND(f.预计使用年限) AS INTEGER) ELSE 0 END AS 年数,
             CASE WHEN f.入帐日期 IS NULL THEN 0
                  ELSE (CAST(substr(CAST({TODAY} AS TEXT), 1, 4) AS INTEGER) * 12
                        + CAST(substr(CAST({TODAY} AS TEXT), 6, 2) AS INTEGER))
                     - (CAST(substr(CAST(f.入帐日期 AS TEXT), 1, 4) AS INTEGER) * 12
                        + CAST(substr(CAST(f.入帐日期 AS TEXT), 6, 2) AS INTEGER)) END AS 本月序号
      FROM 固定资产 f
      LEFT JOIN 商品信息 g ON g.编号 = f.物品编号
      LEFT JOIN 商品信息 c ON c.编号 = g.上级
      LEFT JOIN 部门信息 d ON d.编号 = f.使用部门编号
      LEFT JOIN 公司信息 o ON o.编号 = f.使用部门编号
      WHERE f.状态 <= 1
    ) a
  ) b
) q;
)SQL";

// ---------------------------------------------------------------------------
// 4. Functions. f_GetPy(text): the pinyin initials of a name, as the
// client's ToPinyinInitials makes them (database/pinyin.h). PostgreSQL gets
// it as an SQL function; on SQLite the program registers it on every
// connection, so the marker stands for no change there.
// ---------------------------------------------------------------------------
const char kFunctions[] = R"SQL(
{PINYIN_FUNCTION};
)SQL";

// ---------------------------------------------------------------------------
// Seed rows.
// ---------------------------------------------------------------------------
const char kSeeds[] = R"SQL(
-- Document type names: one row per kind of documenttypes.h. Nothing else
-- writes this table.
INSERT INTO 单据类型 (编号, 名称) VALUES {DOCUMENT_TYPE_SEEDS};
)SQL";

} // namespace

// Joins the parts in dependency order: a statement may only use what an earlier one created, so
// the views follow all the tables they read and the seed INSERT follows 单据类型. Each replace() binds
// tighter than +, so it searches only its own part, and a misspelt marker would stay in the text
// without an error. The inserted texts must be fragments: the CHECK's parentheses and the INSERT's
// closing semicolon are already in the literals. Markers such as {ID}, {NOW}, {TODAY} and
// {PINYIN_FUNCTION} are still in the result, so it is not yet SQL that either engine can run.
QString SchemaSource()
{
    // The kinds of document are written once, in documenttypes.cpp: their
    // CHECK and their seed rows come from there.
    return QString::fromUtf8(kCoreTables) + QString::fromUtf8(kGoodsTables)
           + QString::fromUtf8(kDocumentTables)
                 .replace(QStringLiteral("{DOCUMENT_TYPE_CHECK}"), DocumentTypeCheck())
           + QString::fromUtf8(kAssetTables) + QString::fromUtf8(kBaseTables) + QString::fromUtf8(kViews)
           + QString::fromUtf8(kFunctions)
           + QString::fromUtf8(kSeeds).replace(QStringLiteral("{DOCUMENT_TYPE_SEEDS}"), DocumentTypeSeedValues());
}

} // namespace database::detail
