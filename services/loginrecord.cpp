/*
 * Defines the process-wide sign-in record and derives the approval identity from it.
 */
#include "services/loginrecord.h"

LoginRecord 登录信息;
int SystemMode = WarehouseSystem;

approvers::Identity SignedInIdentity()
{
    return approvers::MakeIdentity(登录信息.员工.编号, 登录信息.部门.编号, 登录信息.职位);
}
