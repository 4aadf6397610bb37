#pragma once
// Two small commands of the maintenance menus: the data initialisation module
// and the product's home page.

#include <QString>

// 数据初始化: permission 87, then the plug-in module "DataInit.dll" beside the
// program, called with MainConnection and 登录信息 (services/plugins.h reports a
// missing or broken module).
void RunDataInitModule();

// The home page address: "config.dat", element "Config/HomePage" (empty when
// the file or the element is missing).
QString HomePageAddress();

// 官方网站: opens HomePageAddress() with the desktop's web browser. Nothing
// happens (and nothing is reported) when the address is empty, there is no
// desktop or the browser cannot be started.
void OpenHomePage();

// 压缩数据库: permission 88, the log line "执行了压缩数据库" (written before,
// so it stands for the attempt), then the backend's shrink on
// MainConnection under a wait cursor. Success: "恭喜！数据库压缩完毕";
// failure: the database's text alone.
void ShrinkDatabase();
