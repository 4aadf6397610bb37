#include "basedata/basedatawindows.h"

#include "basedata/employeewindow.h"
#include "basedata/goodswindow.h"

namespace basedata {

void RegisterBaseDataWindows()
{
    RegisterGoodsWindows();
    RegisterEmployeeWindows();
}

} // namespace basedata
