#include "documents/documentwindows.h"

#include "components/ui/windowregistry.h"
#include "documents/stockinwindow.h"
#include "documents/stockoutwindow.h"

void RegisterDocumentWindows()
{
    if (!ui::IsWindowAvailable(QStringLiteral("StockInWindow")))
        ui::RegisterWindow(QStringLiteral("StockInWindow"), [](QWidget *parent) { return new StockInWindow(parent); });
    if (!ui::IsWindowAvailable(QStringLiteral("StockOutWindow")))
        ui::RegisterWindow(QStringLiteral("StockOutWindow"), [](QWidget *parent) { return new StockOutWindow(parent); });
}
