#include "basedata/basedatawindows.h"

#include "basedata/goodswindow.h"

namespace basedata {

void RegisterBaseDataWindows() { RegisterGoodsWindows(); }

} // namespace basedata
