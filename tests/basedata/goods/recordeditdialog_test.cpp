// The frame of the record dialogs: the four buttons, the save dispatch, when
// the dialog closes or empties, and the name -> short name fill.

#include "basedata/recordeditdialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A dialog whose saves answer from the test and count their calls.
class ProbeDialog : public basedata::RecordEditDialog {
public:
    ProbeDialog()
    {
        name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("Edit_名称"));
        shortName = new QLineEdit(this);
        shortName->setObjectName(QStringLiteral("Edit_简称"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(name);
        layout->addWidget(shortName);
        layout->addWidget(buttonBar());
        FillShortNameFrom(name, shortName);
    }

    void Load(const QString &storedName, const QString &storedShortName)
    {
        LoadingRecord loading(*this);
        shortName->setText(storedShortName); // stored first, as the records are read
        name->setText(storedName);
    }

    QPushButton *Button(const char *caption) const
    {
        return findChild<QPushButton *>(QStringLiteral("Button_") + QString::fromUtf8(caption));
    }

    QString key;
    bool answer = true;
    int adds = 0;
    int updates = 0;
    int clears = 0;
    std::function<void()> duringSave;
    QLineEdit *name = nullptr;
    QLineEdit *shortName = nullptr;

protected:
    QString RecordKey() const override { return key; }
    bool AddRecord() override
    {
        ++adds;
        if (duringSave)
            duringSave();
        return answer;
    }
    bool UpdateRecord() override
    {
        ++updates;
        return answer;
    }
    void ClearForNextRecord() override
    {
        ++clears;
        name->clear();
        shortName->clear();
    }
};

TEST(RecordEditDialog, ButtonsCarryTheirNamesAndCaptions)
{
    ProbeDialog dialog;
    for (const char *caption : {"确认", "应用", "保存并添加", "取消"}) {
        QPushButton *b = dialog.Button(caption);
        ASSERT_NE(b, nullptr) << caption;
        EXPECT_EQ(b->text(), QString::fromUtf8(caption));
    }
    EXPECT_EQ(dialog.confirmButton(), dialog.Button("确认"));
    EXPECT_EQ(dialog.cancelButton(), dialog.Button("取消"));
}

TEST(RecordEditDialog, BlankKeyAddsAnyOtherKeyUpdates)
{
    struct Case {
        const char *key;
        int adds;
        int updates;
    };
    for (const Case &c : {Case{"", 1, 0}, Case{"  ", 1, 0}, Case{"13000001", 0, 1}, Case{" 13000001 ", 0, 1}}) {
        SCOPED_TRACE(c.key);
        ProbeDialog dialog;
        dialog.key = QString::fromUtf8(c.key);
        EXPECT_TRUE(dialog.SaveRecord());
        EXPECT_EQ(dialog.adds, c.adds);
        EXPECT_EQ(dialog.updates, c.updates);
    }
}

// 确认 and 保存并添加 act on the form only after a stored record; 应用 never
// closes; 取消 never saves.
TEST(RecordEditDialog, ButtonsCloseOrEmptyOnlyAfterASuccessfulSave)
{
    struct Case {
        const char *button;
        bool saved;
        bool closes;
        int clears;
        int saves;
    };
    const Case cases[] = {
        {"确认", true, true, 0, 1},        {"确认", false, false, 0, 1},
        {"应用", true, false, 0, 1},        {"应用", false, false, 0, 1},
        {"保存并添加", true, false, 1, 1}, {"保存并添加", false, false, 0, 1},
        {"取消", true, true, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.saved ? " saved" : " refused"));
        ProbeDialog dialog;
        dialog.answer = c.saved;
        dialog.show();
        dialog.name->setText(QStringLiteral("红茶"));
        QTest::mouseClick(dialog.Button(c.button), Qt::LeftButton);
        EXPECT_EQ(dialog.isVisible(), !c.closes);
        EXPECT_EQ(dialog.clears, c.clears);
        EXPECT_EQ(dialog.adds, c.saves);
        // What was typed stays unless the form was emptied for the next record.
        EXPECT_EQ(dialog.name->text(), c.clears ? QString() : QStringLiteral("红茶"));
    }
}

TEST(RecordEditDialog, AClickDuringARunningSaveIsIgnored)
{
    ProbeDialog dialog;
    bool nested = true;
    dialog.duringSave = [&] { nested = dialog.SaveRecord(); };
    EXPECT_TRUE(dialog.SaveRecord());
    EXPECT_FALSE(nested);
    EXPECT_EQ(dialog.adds, 1);
    // Once the save is over the next one runs again.
    dialog.duringSave = nullptr;
    EXPECT_TRUE(dialog.SaveRecord());
    EXPECT_EQ(dialog.adds, 2);
}

TEST(RecordEditDialog, ShortNameFollowsTheNameButNotWhileARecordLoads)
{
    ProbeDialog dialog;
    dialog.name->setText(QStringLiteral("绿茶Tea"));
    EXPECT_EQ(dialog.shortName->text(), QStringLiteral("lcTea"));

    // A hand-typed short name stays until the name changes again.
    dialog.shortName->setText(QStringLiteral("own"));
    EXPECT_EQ(dialog.shortName->text(), QStringLiteral("own"));

    // Loading keeps the stored short name, even one that differs from the
    // name's initials.
    dialog.Load(QStringLiteral("红茶"), QStringLiteral("HCT"));
    EXPECT_FALSE(dialog.isLoadingRecord());
    EXPECT_EQ(dialog.name->text(), QStringLiteral("红茶"));
    EXPECT_EQ(dialog.shortName->text(), QStringLiteral("HCT"));

    dialog.name->setText(QStringLiteral("红茶2"));
    EXPECT_EQ(dialog.shortName->text(), QStringLiteral("hc2"));
}

} // namespace
