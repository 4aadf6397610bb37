/*
 * Chains the registration functions of the four report areas, so callers need only one call.
 */
#include "reports/reportwindows.h"

#include "reports/goodsmovement.h"
#include "reports/partnerdealings.h"
#include "reports/stockstatus.h"
#include "reports/summaries.h"

void RegisterReportWindows()
{
    RegisterSummaryWindows();
    RegisterGoodsMovementWindows();
    RegisterPartnerDealingsWindow();
    RegisterStockStatusWindow();
}
