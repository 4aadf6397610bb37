/*
 * Builds on the asset register fixture to drive operation windows through the UI registry. The
 * constructor registers the windows, Open creates one by its registry name, Click presses its
 * buttons, and Gone flushes pending events before checking the guarded pointer. The destructor
 * unloads the windows by name.
 */
#include "opsfixture.h"

#include "components/ui/windowregistry.h"
#include "services/dataaccess.h"
#include "tests/support/testdb.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QEvent>

namespace opstest {

Ops::Ops(db::Dialect dialect)
    : AssetWorld(dialect)
{
    assets::RegisterAssetOperationWindows();
    boxes.SetAutoAnswerOk(true);
}

bool Ops::refuseCommitsAfterInsertInto(const QString &table)
{
    // The function must exist before the trigger that names it, so a failed first statement skips
    // the second. INITIALLY DEFERRED lets the INSERT itself succeed and raises the exception at
    // COMMIT.
    return MainConnection.ExecNative(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_at_commit() RETURNS trigger "
                                                    "LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused at "
                                                    "commit'; END $$"))
        && MainConnection.ExecNative(QStringLiteral("CREATE CONSTRAINT TRIGGER refuse_at_commit AFTER INSERT ON ") + table
                                     + QStringLiteral(" DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION "
                                                      "refuse_at_commit()"));
}

Ops::~Ops()
{
    for (const char *name : {"AssetTransferWindow", "AssetLendWindow", "AssetReturnWindow", "AssetRepairWindow",
                             "AssetDisposalWindow", "AssetDeleteWindow", "AssetLoanRecordsWindow"})
        ui::UnloadWindow(QString::fromUtf8(name));
    // Deferred deletions run here, while the recorder and the base fixture still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool Ops::copyTemplate(const QString &name)
{
    QDir(database().folder()).mkpath(QStringLiteral("Reports"));
    // QFile::copy never overwrites, so a template already in place also gives false.
    return QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Reports/") + name,
                       database().folder() + QStringLiteral("/Reports/") + name);
}

QStringList Ops::rows(const QString &sql) { return testsupport::QueryRows(MainConnection, sql); }

QPointer<AssetOperationWindow> Open(AssetOperationKind kind, const QString &target, const QString &name)
{
    const ui::OpenResult r = ui::OpenWindow(QString::fromUtf8(assets::OperationDescription(kind).registryName),
                                            ui::OpenMode::Modeless, nullptr, assets::AssetTarget{target, name});
    // Null when no window came back or it is of another class.
    return qobject_cast<AssetOperationWindow *>(r.window.data());
}

const assets::PickerRow &Picker(AssetOperationKind kind, const char *button)
{
    for (const assets::PickerRow &p : assets::OperationDescription(kind).pickers)
        if (qstrcmp(p.button, button) == 0)
            return p;
    // Static, so the returned reference outlives the call.
    static const assets::PickerRow none{};
    return none;
}

bool Click(QWidget *window, const char *button)
{
    auto *b = window ? window->findChild<QAbstractButton *>(QString::fromUtf8(button)) : nullptr;
    if (!b)
        return false;
    // A disabled button ignores click(), yet the result is still true.
    b->click();
    return true;
}

bool Gone(const QPointer<AssetOperationWindow> &w)
{
    QCoreApplication::processEvents();
    // processEvents alone does not deliver DeferredDelete outside a running event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.isNull();
}

} // namespace opstest
