#pragma once
// Two small commands of the maintenance menus: the data initialisation module
// and the product's home page.

#include <QString>

// 数据初始化: permission 87, then the plug-in module "DataInit.dll" beside the
// program, called with MainConnection and 登录信息 (core/plugins.h reports a
// missing or broken module).
void RunDataInitModule();

// The home page address: "config.dat", element "Config/HomePage" (empty when
// the file or the element is missing).
QString HomePageAddress();

// 官方网站: opens HomePageAddress() with the desktop's web browser. Nothing
// happens (and nothing is reported) when the address is empty, there is no
// desktop or the browser cannot be started.
void OpenHomePage();
