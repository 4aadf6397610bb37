#include "documents/documentwindows.h"

#include "components/ui/windowregistry.h"
#include "documents/approvalwindow.h"
#include "documents/entrywindow.h"
#include "documents/flowsettingswindows.h"
#include "documents/stockinwindow.h"
#include "documents/stockoutwindow.h"
#include "documents/stocktakeprint.h"
#include "documents/stocktakewindow.h"

void RegisterDocumentWindows()
{
    if (!ui::IsWindowAvailable(QStringLiteral("StockInWindow")))
        ui::RegisterWindow(QStringLiteral("StockInWindow"), [](QWidget *parent, const ui::WindowArgs &args) {
            return new StockInWindow(args.get<EntryArgs>(), parent);
        });
    if (!ui::IsWindowAvailable(QStringLiteral("StockOutWindow")))
        ui::RegisterWindow(QStringLiteral("StockOutWindow"), [](QWidget *parent, const ui::WindowArgs &args) {
            return new StockOutWindow(args.get<EntryArgs>(), parent);
        });
    // The kinds without a class of their own open the entry window itself.
    for (const EntryKind *kind :
         {&AssemblyKind(), &RequisitionKind(), &TransferKind(), &PurchaseKind(), &SalesReturnKind(), &SalesKind(),
          &PurchaseReturnKind(), &ProductionStockInKind(), &ProductionIssueKind(), &GoodsCollectionKind(),
          &LossReportKind()}) {
        if (!ui::IsWindowAvailable(kind->windowClass))
            ui::RegisterWindow(kind->windowClass, [kind](QWidget *parent, const ui::WindowArgs &args) {
                return new EntryWindow(*kind, args.get<EntryArgs>(), parent);
            });
    }
    if (!ui::IsWindowAvailable(QStringLiteral("StocktakeWindow")))
        ui::RegisterWindow(QStringLiteral("StocktakeWindow"), [](QWidget *parent) { return new StocktakeWindow(parent); });
    if (!ui::IsWindowAvailable(QStringLiteral("StocktakeDifferenceWindow")))
        ui::RegisterWindow(QStringLiteral("StocktakeDifferenceWindow"),
                           [](QWidget *parent, const ui::WindowArgs &args) {
                               return new StocktakeDifferenceWindow(args.get<StocktakeHandover>(), parent);
                           });
    // Stocktake documents are viewed as their print-out.
    SetStocktakeViewer([](const QString &number) { PrintStocktakeHistory(number); });
    RegisterFlowSettingsWindows();
    RegisterApprovalWindows();
}
