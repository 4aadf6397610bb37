#pragma once
// The signed-in user's record and the choice of system, filled at sign-in
// and read by every window.

#include "components/approvers/approvers.h"

#include <QString>

struct CodeAndName {
    QString 编号;
    QString 名称;
};

struct LoginRecord {
    CodeAndName 员工;
    QString 职位;
    QString 权限; // copy of 员工信息.权限 at sign-in ("29$30$36")
    CodeAndName 部门;
    CodeAndName 公司;
};

extern LoginRecord 登录信息;

// 1 = warehouse system, 2 = fixed-asset system.
enum : int { WarehouseSystem = 1, AssetSystem = 2 };
extern int SystemMode;

// The identity of the signed-in user (登录信息: 员工.编号, 部门.编号, 职位),
// as the approval conditions match it.
approvers::Identity SignedInIdentity();
