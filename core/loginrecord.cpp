/*
 * Defines two program-wide variables; the system mode starts as WarehouseSystem.
 */
#include "core/loginrecord.h"

LoginRecord 登录信息;
int SystemMode = WarehouseSystem;
