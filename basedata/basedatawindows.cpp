#include "basedata/basedatawindows.h"

#include "basedata/employeewindow.h"
#include "basedata/goodstoolbar.h"
#include "basedata/goodswindow.h"

namespace basedata {

void RegisterBaseDataWindows()
{
    RegisterGoodsWindows();
    RegisterGoodsMaintenance();
    RegisterEmployeeWindows();
}

} // namespace basedata
