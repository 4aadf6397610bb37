/*
 * Calls five registration routines in a fixed order, so that one call at program start makes the
 * base data windows known.
 */
#include "basedata/basedatawindows.h"

#include "basedata/basedatawindow.h"
#include "basedata/employeewindow.h"
#include "basedata/goodstoolbar.h"
#include "basedata/goodswindow.h"
#include "basedata/partnerwindow.h"

namespace basedata {

void RegisterBaseDataWindows()
{
    RegisterGoodsWindows();
    RegisterBaseDataListWindows();
    RegisterPartnerWindows();
    RegisterGoodsMaintenance();
    RegisterEmployeeWindows();
}

} // namespace basedata
