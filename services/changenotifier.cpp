/*
 * Keeps one process-wide list of subscriptions and calls the matching handlers when a change is
 * announced. The subscribing functions store a notice kind, a receiver and a handler; the
 * announcing ones go through DeliverChange, which runs the handlers before it returns. Nothing
 * locks the list, so subscribing and announcing belong on one thread.
 */
#include "services/changenotifier.h"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace {

enum class ChangeNotice { Documents, BaseData, ProgramEnding };

struct ChangeSubscription {
    ChangeNotice notice;
    QPointer<QObject> receiver;
    bool forWholeRun = false; // subscribed without a receiver
    std::function<void(const QString &)> handler;

    // A destroyed receiver and a null one look alike in the QPointer; the flag keeps a whole-run
    // subscription from being dropped as dead.
    bool alive() const { return forWholeRun || receiver; }
};

std::vector<ChangeSubscription> &ChangeSubscriptions()
{
    static std::vector<ChangeSubscription> subscriptions;
    return subscriptions;
}

void SubscribeToChange(ChangeNotice notice, QObject *receiver, std::function<void(const QString &)> handler)
{
    if (!handler)
        return;
    ChangeSubscriptions().push_back({notice, receiver, receiver == nullptr, std::move(handler)});
}

void DeliverChange(ChangeNotice notice, const QString &table, const QObject *origin)
{
    std::vector<ChangeSubscription> &all = ChangeSubscriptions();
    // Ended subscriptions leave the list here. A handler that announces again may erase too, which
    // the copy below withstands.
    all.erase(std::remove_if(all.begin(), all.end(), [](const ChangeSubscription &s) { return !s.alive(); }), all.end());
    // A handler may subscribe, or close a window whose subscription then
    // ends: the notice goes to the subscriptions of this moment, each
    // checked again just before its call.
    const std::vector<ChangeSubscription> now = all;
    for (const ChangeSubscription &s : now) {
        if (s.notice != notice || !s.alive())
            continue;
        // Only the receiver itself is compared, so a dialog owned by the origin still hears the
        // notice.
        if (origin && !s.forWholeRun && s.receiver.data() == origin)
            continue;
        s.handler(table);
    }
}

} // namespace

void NotifyDocumentsChanged(const QObject *origin) { DeliverChange(ChangeNotice::Documents, QString(), origin); }

void NotifyBaseDataChanged(const QString &table, const QObject *origin)
{
    DeliverChange(ChangeNotice::BaseData, table, origin);
}

void NotifyProgramEnding() { DeliverChange(ChangeNotice::ProgramEnding, QString(), nullptr); }

void NotifyDatabaseReplaced()
{
    // No origin is passed, so the window that triggers this is told as well. A base data handler
    // runs once per name below, 13 times.
    NotifyDocumentsChanged();
    for (const char *table : {"商品信息", "供应商信息", "公司信息", "部门信息", "员工信息", "职务信息", "仓库信息",
                              "仓库查看权限", "资产查看权限", "操作方式", "资产类别", "资产来源", "使用情况"})
        NotifyBaseDataChanged(QString::fromUtf8(table));
}

void OnDocumentsChanged(QObject *receiver, std::function<void()> handler)
{
    // Checked before wrapping: the lambda makes a non-empty function even around an empty handler,
    // and SubscribeToChange would let it through.
    if (handler)
        SubscribeToChange(ChangeNotice::Documents, receiver, [handler = std::move(handler)](const QString &) { handler(); });
}

void OnBaseDataChanged(QObject *receiver, std::function<void(const QString &table)> handler)
{
    SubscribeToChange(ChangeNotice::BaseData, receiver, std::move(handler));
}

void OnProgramEnding(QObject *receiver, std::function<void()> handler)
{
    if (handler)
        SubscribeToChange(ChangeNotice::ProgramEnding, receiver, [handler = std::move(handler)](const QString &) { handler(); });
}
