#pragma once
// Fixture of the document list tests: the approval fixture's organisation,
// documents of every group in both warehouses, of two handlers, over two
// months, and the signed-in user's warehouse rights (主仓 80001 only).
//
//   RKD123     入库 (1)  状态 1  张三  80001  2024-01-05
//   CGD002     采购 (7)  状态 3  王五  80001  2024-01-10
//   RKD003     入库 (1)  状态 0  张三  80001  2024-01-11
//   THD004     退货 (8)  状态 2  张三  80002  2024-01-12
//   CKD001     出库 (2)  状态 1  王五  80002  2024-01-12
//   SLD001     申领 (13) 状态 1  张三  80001  2024-01-15
//   SCD005     生产 (11) 状态 1  张三  80001  2024-02-01
//   RKD006     入库 (1)  状态 1  张三  80001  2024-01-31
//   中文001     入库 (1)  状态 1  张三  80001  2024-01-20

#include "tests/documents/approval/approvaltesthelpers.h"

namespace docquerytest {

using namespace approvaltest;

struct Header {
    const char *number;
    int type;
    int status;
    const char *handler;
    const char *warehouse;
    const char *date;
};

inline const std::vector<Header> &Headers()
{
    static const std::vector<Header> headers{
        {"RKD123", 1, 1, "1000002", "80001", "2024-01-05"}, {"CGD002", 7, 3, "1000003", "80001", "2024-01-10"},
        {"RKD003", 1, 0, "1000002", "80001", "2024-01-11"}, {"THD004", 8, 2, "1000002", "80002", "2024-01-12"},
        {"CKD001", 2, 1, "1000003", "80002", "2024-01-12"}, {"SLD001", 13, 1, "1000002", "80001", "2024-01-15"},
        {"SCD005", 11, 1, "1000002", "80001", "2024-02-01"}, {"RKD006", 1, 1, "1000002", "80001", "2024-01-31"},
        {"中文001", 1, 1, "1000002", "80001", "2024-01-20"},
    };
    return headers;
}

inline void AddDocuments(db::Connection &c)
{
    for (const Header &h : Headers())
        Exec(c, Q("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 现付金额, 记账, 单据类型, 状态, 方式) "
                  "VALUES (?, ?, ?, '2024-01-01 10:00:00', ?, 3, 7, ?, ?, '入库')"),
             {Q(h.number), Q(h.handler), Q(h.warehouse), Q(h.date), h.type, h.status});
    Exec(c, Q("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000002')"));
}

} // namespace docquerytest
