/*
 * Writes changes of the small base lists to the database and then brings the window's grid, the
 * system log and the listeners for base data into step. Add and rename run one statement on
 * MainConnection and touch the grid only after it succeeds. Delete takes the ticked grid rows
 * through a question, a preset check and a usage check before the batches run. The usage check and
 * the delete share one SQL condition built from the kind's readers, so both judge a row alike. The
 * warehouse functions store who may see a warehouse and start the grant module.
 */
#include "basedata/baselistedits.h"

#include "basedata/basedatawindow.h"
#include "basedata/namedialog.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "services/batchdelete.h"
#include "services/changenotifier.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/gbk.h"
#include "services/loginrecord.h"
#include "services/numbering.h"
#include "services/permissions.h"
#include "services/pluginentry.h"
#include "services/plugins.h"
#include "services/systemlog.h"
#include "services/texthelpers.h"

#include <QVariant>

namespace basedata {

namespace {

// Two keys a and b become "(a,b)" with each key passed through SqlQuote. An empty list would give
// "()", which SQL rejects, so the delete and the usage check return early when no key is there.
QString InList(const QStringList &keys)
{
    QStringList quoted;
    quoted.reserve(keys.size());
    for (const QString &key : keys)
        quoted << db::SqlQuote(key);
    return QLatin1Char('(') + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
}

using ui::Inform;

// The statement failed: its provider text, information icon, grants rolled
// back.
void FailGrant(QWidget *parent)
{
    // The text is read before the rollback, which is itself a call on the connection and could
    // replace the error. The box comes last, so the transaction does not stay open while the user
    // reads it.
    const QString text = MainConnection.ErrorDescription();
    MainConnection.RollbackTrans();
    Inform(parent, text);
}

} // namespace

// ---------------------------------------------------------------- add / rename

ListSave AddBaseListItem(BaseDataWindow &window, const BaseDataKind &kind, const QString &typedName, bool inbound,
                         QString *number)
{
    // A name of blanks only ends here without a message and before a number is requested; Nothing
    // tells the caller that no insert was tried, while Kept stands for a failed one.
    const QString name = TrimSpaces(typedName);
    if (name.isEmpty())
        return ListSave::Nothing;
    const QString code = NextDocumentNumber(kind.counter, kind.prefix, 4, kind.table, true, QStringLiteral("编号"));
    if (code.isEmpty()) {
        ShowNumberFailure(kind.counter);
        return ListSave::Kept;
    }
    // Only the in/out methods have the 类型 column: 1 is stored for inbound and 0 otherwise. The
    // other kinds must get the shorter column list.
    if (kind.inOut)
        SharedCommandText = QStringLiteral("INSERT INTO ") + kind.table + QStringLiteral("([编号],[名称],[类型]) VALUES (")
            + db::SqlQuote(code) + QLatin1Char(',') + db::SqlQuote(name) + QLatin1Char(',')
            + (inbound ? QStringLiteral("1") : QStringLiteral("0")) + QLatin1Char(')');
    else
        SharedCommandText = QStringLiteral("INSERT INTO ") + kind.table + QStringLiteral("([编号],[名称]) VALUES (")
            + db::SqlQuote(code) + QLatin1Char(',') + db::SqlQuote(name) + QLatin1Char(')');
    const db::NamedAction named(MainConnection, {WriteKind::BaseDataEdit, kind.text + QLatin1Char(' ') + name});
    const db::Outcome added = MainConnection.Execute(SharedCommandText);
    if (!added) {
        TakeRestoreNotice(added);
        ui::MsgBox(TextAfterFailure(kind.addFailure, added), QString(), ui::Icon::None, ui::Buttons::OK, &window);
        return ListSave::Kept;
    }
    // From here on the row exists in the database, so the grid gets the same trimmed name and the
    // new code without a reload.
    window.appendListRow(code, name, inbound);
    WriteSystemLog(kind.addLog + name);
    NotifyBaseDataChanged(kind.table, &window);
    // The add tells nothing of its own; a restore met meanwhile is told.
    ShowDone(QString(), added, &window);
    // Written only on success; after Nothing or Kept the caller's string is unchanged.
    if (number)
        *number = code;
    return ListSave::Saved;
}

// Updates the row by its key, but afterwards changes the grid at the window's current row. The
// caller must therefore pass the key of that current row, or another line would show the new name.
ListSave RenameBaseListItem(BaseDataWindow &window, const BaseDataKind &kind, const QString &key,
                            const QString &typedName, bool inbound)
{
    if (RefuseBlankName(typedName, &window))
        return ListSave::Kept;
    const QString name = TrimSpaces(typedName);
    QString sql = QStringLiteral("UPDATE [") + kind.table + QStringLiteral("] SET [名称] = ") + db::SqlQuote(name);
    if (kind.inOut)
        sql += QStringLiteral(",[类型]=") + (inbound ? QStringLiteral("1") : QStringLiteral("0"));
    sql += QStringLiteral(" WHERE [编号] = ") + db::SqlQuote(key);
    // Keeps presets unchanged even if the caller let one through: the update then matches no row
    // and ends in the failure branch below.
    if (kind.inOut)
        sql += QStringLiteral(" AND 预置 = 0");
    QVariant affected;
    // A row gone meanwhile (another workstation deleted it) is no rename.
    const db::NamedAction named(MainConnection,
                                {WriteKind::BaseDataEdit, kind.text + QLatin1Char(' ') + name});
    const db::Outcome renamed = MainConnection.Execute(sql, &affected);
    if (!renamed || affected.toLongLong() < 1) {
        TakeRestoreNotice(renamed);
        Inform(&window, TextAfterFailure(kind.editFailure, renamed));
        return ListSave::Kept;
    }
    const int row = window.currentRow();
    // The old name must be fetched before setRowName overwrites it, because the log line names
    // both. With no current row (0) the old name stays empty and the grid is left alone, but the
    // log and the notification still follow.
    const QString oldName = row > 0 ? window.rowName(row) : QString();
    if (row > 0) {
        window.setRowName(row, name);
        if (kind.inOut)
            window.setRowInbound(row, inbound);
    }
    WriteSystemLog(RenameLogText(kind, oldName, name));
    NotifyBaseDataChanged(kind.table, &window);
    // The rename tells nothing of its own; a restore met meanwhile is told.
    ShowDone(QString(), renamed, &window);
    return ListSave::Saved;
}

// ---------------------------------------------------------------- delete

namespace {

// "EXISTS (...)": a row of the reader names the kind's row.
QString ReaderNamesRow(const BaseDataKind &kind, const BaseReader &reader)
{
    QString exists = QStringLiteral("EXISTS (SELECT 1 FROM ") + reader.table + QStringLiteral(" WHERE ") + reader.table
        + QLatin1Char('.') + reader.column + QStringLiteral(" = ") + kind.table + QStringLiteral(".编号");
    if (!reader.condition.isEmpty())
        exists += QStringLiteral(" AND ") + reader.condition;
    return exists + QLatin1Char(')');
}

} // namespace

// For a reader table T with column C and a kind table K, one part reads "NOT EXISTS (SELECT 1 FROM
// T WHERE T.C = K.编号)", and the parts are joined with AND. K is named directly, so a statement
// using the condition must not give that table an alias. A kind without readers that is not inOut
// yields an empty string, meaning no restriction.
QString BaseRowDeletableCondition(const BaseDataKind &kind)
{
    QStringList parts;
    for (const BaseReader &reader : kind.readers)
        parts << QStringLiteral("NOT ") + ReaderNamesRow(kind, reader);
    if (kind.inOut)
        parts << QStringLiteral("预置 = 0");
    return parts.join(QStringLiteral(" AND "));
}

// Returns the names of those keys that fail the deletable condition. An empty list can mean that
// every row is free or that the query failed; only ok tells the two apart.
QStringList BaseRowsInUse(const BaseDataKind &kind, const QStringList &keys, bool *ok)
{
    if (ok)
        *ok = true;
    const QString condition = BaseRowDeletableCondition(kind);
    if (condition.isEmpty() || keys.isEmpty())
        return {};
    QString uses;
    // One 0/1 column per reader, in the order of kind.readers, lets a single query tell which
    // readers name each row.
    for (const BaseReader &reader : kind.readers)
        uses += QStringLiteral(", CASE WHEN ") + ReaderNamesRow(kind, reader) + QStringLiteral(" THEN 1 ELSE 0 END");
    db::Recordset rs;
    NewRecordset(rs);
    if (!rs.Open(QStringLiteral("SELECT 编号, 名称") + uses + QStringLiteral(" FROM ") + kind.table
                 + QStringLiteral(" WHERE 编号 IN ") + InList(keys) + QStringLiteral(" AND NOT (") + condition
                 + QStringLiteral(") ORDER BY ID"))) {
        ShowQueryFailure(MainConnection);
        if (ok)
            *ok = false;
        return {};
    }
    // Each row with what uses it: "主仓（库存、暂存盘点）".
    QStringList names;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        QStringList used;
        for (size_t i = 0; i < kind.readers.size(); ++i) {
            // Fields 0 and 1 hold the code and the name, so reader i is at i + 2; the third reader
            // (i = 2) is read from field 4. Readers may share a use text, which is listed once per
            // row.
            if (rs.Fields(int(i) + 2).ToNumber() != 0 && !used.contains(kind.readers[i].use))
                used << kind.readers[i].use;
        }
        // A preset that no reader names also fails the condition; it appears with its name alone,
        // without brackets.
        names << rs.Fields(1).ToText()
                + (used.isEmpty() ? QString() : QStringLiteral("（") + used.join(QStringLiteral("、")) + QStringLiteral("）"));
    }
    rs.Close();
    return names;
}

bool DeleteTickedBaseRows(BaseDataWindow &window, const BaseDataKind &kind)
{
    grid::FlexGrid &grid = *window.listGrid();
    if (ui::MsgBox(QStringLiteral("确定要删除已经选中的数据吗？"), QString(), ui::Icon::Question, ui::Buttons::YesNo,
                   &window)
        != ui::Answer::Yes)
        return false;

    // The ticked rows, last first (the order the rows leave the grid).
    QList<int> rows;
    QStringList keys;
    QHash<QString, QString> names;
    for (int row = grid.Rows() - 1; row >= 1; --row) {
        // A ticked cell holds -1: -1 + 1 = 0 passes, while an empty cell or 0 gives 1 and is
        // skipped. The loop ends at row 1, so row 0 is never collected.
        if (qAbs(grid.ValueMatrix(row, kBaseListTickColumn) + 1) > 1e-7)
            continue;
        rows << row;
        keys << grid.TextMatrix(row, kBaseListCodeColumn);
        names.insert(keys.back(), window.rowName(row));
    }
    if (keys.isEmpty())
        return true;

    // Presets first (the grid's ticks are not trusted), then rows in use.
    if (kind.inOut) {
        db::Recordset rs;
        NewRecordset(rs);
        if (!rs.Open(QStringLiteral("SELECT 编号 FROM 操作方式 WHERE 预置 <> 0 AND 编号 IN ") + InList(keys))) {
            ShowQueryFailure(MainConnection);
            return false;
        }
        const bool preset = !rs.Eof();
        rs.Close();
        if (preset) {
            Inform(&window, PresetRefusalDeleteText());
            return false;
        }
    }
    bool ok = true;
    // This check runs before the delete so that the message can name the rows and their uses; one
    // row in use refuses the whole selection.
    const QStringList inUse = BaseRowsInUse(kind, keys, &ok);
    if (!ok)
        return false;
    if (!inUse.isEmpty()) {
        Inform(&window, QStringLiteral("所选数据已被使用，不允许删除！\r\n") + inUse.join(QStringLiteral("\r\n")));
        return false;
    }

    // Each batch takes its grant rows and its log lines with it, inside the
    // one transaction.
    const auto withBatch = [&kind, &names](const QStringList &batch, QString *error) {
        // Grants refer to the warehouse by its code, so they are removed along with it. A false
        // return reports that the batch failed, with the provider's text in error.
        if (kind.warehouse) {
            SharedCommandText = QStringLiteral("DELETE FROM 仓库查看权限 where 仓库编号 IN ") + InList(batch);
            if (!MainConnection.Execute(SharedCommandText)) {
                *error = MainConnection.ErrorDescription();
                return false;
            }
        }
        // A batch carries only codes; the names for the log come from the map filled while the
        // grid still held the rows.
        for (const QString &key : batch)
            WriteSystemLog(QStringLiteral("删除基础资料信息中的") + kind.table + names.value(key));
        return true;
    };
    QString error;
    // The deletable condition goes along with the delete, because another workstation may start
    // using a row after the check above.
    const db::Outcome deleted = DeleteKeysInBatches(kind.table, QStringLiteral("编号"), keys, QString(),
                                                    BaseRowDeletableCondition(kind), &error, withBatch);
    if (!deleted) {
        // After a lost session the box says what became of the delete.
        TakeRestoreNotice(deleted);
        Inform(&window, TextAfterFailure(QStringLiteral("删除数据出错！"), deleted));
        window.reloadList();
        return false;
    }
    // The rows are stored in descending order, so a removal does not shift those still to go: with
    // 5 and 2 ticked, taking out 5 leaves row 2 in place.
    for (int row : rows)
        grid.RemoveItem(row);
    NotifyBaseDataChanged(kind.table, &window);
    // The delete tells nothing of its own; a restore met meanwhile is told.
    ShowDone(QString(), deleted, &window);
    return true;
}

// ---------------------------------------------------------------- warehouses

bool RunWarehouseGrantModule(const QString &number, const QString &name)
{
    // The texts live until the module returns.
    const QByteArray code = services::ToGbk(number);
    // The record below holds bare pointers into these two arrays. Both must stay named locals,
    // since pointers into temporaries would dangle before the module reads them.
    const QByteArray title = services::ToGbk(name);
    VedarudGrantRecord record{code.constData(), title.constData()};
    return RunPluginModule(PluginModulePath(QStringLiteral("Cksq.dll")), reinterpret_cast<std::intptr_t>(&record));
}

// Yes gives every employee a grant; any other answer gives one to the logged-in user alone and
// then opens the grant module for the rest. The delete and the insert share one transaction, so a
// failed insert also brings back the grants just deleted.
void GrantNewWarehouse(QWidget *parent, const QString &number, const QString &name)
{
    const bool everyone = ui::MsgBox(QStringLiteral("添加仓库成功,是否分配授权到所有员工？"), QString(),
                                     ui::Icon::Question, ui::Buttons::YesNo, parent)
        == ui::Answer::Yes;
    if (!MainConnection.BeginTrans()) {
        Inform(parent, MainConnection.ErrorDescription());
        return;
    }
    const QString warehouse = db::SqlQuote(number);
    if (everyone) {
        // Clearing the warehouse's grants first keeps the insert below from doubling a pair that
        // already exists.
        SharedCommandText = QStringLiteral("DELETE FROM 仓库查看权限 where  仓库编号=") + warehouse;
        if (!MainConnection.Execute(SharedCommandText))
            return FailGrant(parent);
        SharedCommandText = QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) SELECT ") + warehouse
            + QStringLiteral(", 编号 FROM 员工信息");
        if (!MainConnection.Execute(SharedCommandText))
            return FailGrant(parent);
    } else {
        const QString user = db::SqlQuote(登录信息.员工.编号);
        // Limited to this user and this warehouse, so grants of other employees stay as they are.
        SharedCommandText = QStringLiteral("DELETE FROM 仓库查看权限 where 员工编号=") + user
            + QStringLiteral(" and 仓库编号=") + warehouse;
        if (!MainConnection.Execute(SharedCommandText))
            return FailGrant(parent);
        SharedCommandText = QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号,员工编号) VALUES(") + warehouse
            + QLatin1Char(',') + user + QLatin1Char(')');
        if (!MainConnection.Execute(SharedCommandText))
            return FailGrant(parent);
    }
    if (!MainConnection.CommitTrans()) {
        Inform(parent, MainConnection.ErrorDescription());
        return;
    }
    // The entry windows' warehouse lists show the new warehouse now.
    NotifyBaseDataChanged(QStringLiteral("仓库查看权限"), parent);
    // Runs after the commit, so no transaction is open while the module works, and the user's own
    // grant is already stored.
    if (!everyone)
        RunWarehouseGrantModule(number, name);
}

// Opens the grant module for an existing warehouse. Without permission it returns before the
// module starts, and the module's result is not passed on.
void GrantWarehouseAccess(const QString &number, const QString &name)
{
    if (!RequirePermission(QStringLiteral("91")))
        return;
    RunWarehouseGrantModule(number, name);
}

} // namespace basedata
