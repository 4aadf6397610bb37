#include "documents/documentwindows.h"

#include "components/ui/windowregistry.h"
#include "documents/approvalwindow.h"
#include "documents/documentkinds.h"
#include "documents/entrywindow.h"
#include "documents/flowsettingswindows.h"
#include "documents/stocktakeprint.h"
#include "documents/stocktakewindow.h"

void RegisterDocumentWindows()
{
    // The entry window of every kind: its own class, or the entry window
    // itself on the kind's description.
    for (const DocumentKind &kind : DocumentKinds()) {
        const QString cls = QString::fromUtf8(kind.entryWindow);
        if (ui::IsWindowAvailable(cls))
            continue;
        if (kind.ownEntryWindow)
            ui::RegisterWindow(cls, kind.ownEntryWindow);
        else if (kind.entryKind)
            // The description, not the row: the registration outlives the
            // table the row was read from.
            ui::RegisterWindow(cls, [entryKind = kind.entryKind](QWidget *parent, const ui::WindowArgs &args) {
                return new EntryWindow(entryKind(), args.get<EntryArgs>(), parent);
            });
    }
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
