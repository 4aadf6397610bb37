// The one notification point: who is told of a change, and who not.

#include "services/changenotifier.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// Each notice reaches the living subscribers of its kind with the table,
// in the order they subscribed; a receiver that is gone, or that the change
// was made in, is not told, while a window it owns (a dialog it opened)
// is.
TEST(ChangeNotifier, TellsTheLivingReceiversButNotTheOrigin)
{
    QStringList told;
    QObject list;
    QObject tree;
    auto closed = std::make_unique<QObject>();
    QObject dialogOfTree(&tree);
    OnBaseDataChanged(&list, [&](const QString &table) { told << QStringLiteral("list ") + table; });
    OnBaseDataChanged(&tree, [&](const QString &table) { told << QStringLiteral("tree ") + table; });
    OnBaseDataChanged(closed.get(), [&](const QString &table) { told << QStringLiteral("closed ") + table; });
    OnDocumentsChanged(&list, [&] { told << QStringLiteral("list documents"); });
    closed.reset();

    NotifyBaseDataChanged(QStringLiteral("资产来源"));
    EXPECT_EQ(told, (QStringList{QStringLiteral("list 资产来源"), QStringLiteral("tree 资产来源")}));
    told.clear();
    NotifyBaseDataChanged(QStringLiteral("部门信息"), &tree);
    EXPECT_EQ(told, QStringList{QStringLiteral("list 部门信息")});
    told.clear();
    NotifyBaseDataChanged(QStringLiteral("部门信息"), &dialogOfTree);
    EXPECT_EQ(told, (QStringList{QStringLiteral("list 部门信息"), QStringLiteral("tree 部门信息")}));
    told.clear();
    NotifyDocumentsChanged(&tree);
    EXPECT_EQ(told, QStringList{QStringLiteral("list documents")});
    told.clear();
    NotifyDocumentsChanged(&list);
    EXPECT_TRUE(told.isEmpty());
}

// A handler that closes another receiver, or subscribes a new one, while a
// notice goes round: the closed one is not told, the new one from the next
// notice on. A subscription without a receiver lasts the whole run.
TEST(ChangeNotifier, HandlersMayCloseAndSubscribeWhileANoticeGoesRound)
{
    auto told = std::make_shared<QStringList>();
    auto second = std::make_unique<QObject>();
    QObject first;
    QObject later;
    OnProgramEnding(&first, [&, told] {
        *told << QStringLiteral("first");
        second.reset();
        OnProgramEnding(&later, [told] { *told << QStringLiteral("later"); });
    });
    OnProgramEnding(second.get(), [told] { *told << QStringLiteral("second"); });
    OnProgramEnding(nullptr, [told] { *told << QStringLiteral("run"); });

    NotifyProgramEnding();
    EXPECT_EQ(*told, (QStringList{QStringLiteral("first"), QStringLiteral("run")}));
    told->clear();
    NotifyProgramEnding();
    EXPECT_EQ(*told, (QStringList{QStringLiteral("first"), QStringLiteral("run"), QStringLiteral("later")}));
}
