// Message boxes and the input box through their hooks, and the real boxes
// (offscreen) answered from a timer.

#include "components/ui/dialogrecorder.h"
#include "components/ui/messagebox.h"
#include "components/ui/programfolder.h"
#include "components/ui/qttranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs `action` on the next active modal widget once it is shown.
void onNextModal(std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}

} // namespace

TEST(DialogRecorder, RecordsExactTextAndAnswersFromScript)
{
    ui::DialogRecorder boxes;
    boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
    boxes.ExpectMessage(ui::Answer::Yes);
    boxes.ExpectMessage(QStringLiteral("程序出错了，出错信息：\r\nX"), ui::Answer::OK);

    EXPECT_EQ(ui::MsgBox(QStringLiteral("即将退出仓库管理系统,是否允许该操作继续执行?"), QString(),
                         ui::Icon::Question, ui::Buttons::YesNo),
              ui::Answer::Yes);
    EXPECT_EQ(ui::MsgBox(QStringLiteral("程序出错了，出错信息：\r\nX"), QStringLiteral("标题"),
                         ui::Icon::Information),
              ui::Answer::OK);

    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(boxes.Messages()[0].request.icon, ui::Icon::Question);
    EXPECT_EQ(boxes.Messages()[0].request.buttons, ui::Buttons::YesNo);
    EXPECT_TRUE(boxes.Messages()[0].request.title.isEmpty());
    EXPECT_EQ(boxes.Messages()[1].request.title, QStringLiteral("标题"));
    EXPECT_EQ(boxes.LastMessageText(), QStringLiteral("程序出错了，出错信息：\r\nX"));
    EXPECT_EQ(boxes.MessageTexts(),
              (QStringList{QStringLiteral("即将退出仓库管理系统,是否允许该操作继续执行?"),
                           QStringLiteral("程序出错了，出错信息：\r\nX")}));
    EXPECT_TRUE(boxes.Clean());
}

TEST(DialogRecorder, UnexpectedBoxIsAProblemAndGetsTheSafeAnswer)
{
    ui::DialogRecorder boxes;
    QStringList problems;
    boxes.SetProblemHandler([&](const QString &p) { problems << p; });
    EXPECT_EQ(ui::MsgBox(QStringLiteral("删除吗?"), QString(), ui::Icon::Question,
                         ui::Buttons::YesNo),
              ui::Answer::No);
    EXPECT_EQ(ui::MsgBox(QStringLiteral("a"), QString(), ui::Icon::None, ui::Buttons::YesNoCancel),
              ui::Answer::Cancel);
    EXPECT_EQ(ui::MsgBox(QStringLiteral("b"), QString(), ui::Icon::None, ui::Buttons::OKCancel),
              ui::Answer::Cancel);
    EXPECT_EQ(ui::MsgBox(QStringLiteral("c")), ui::Answer::OK);
    EXPECT_EQ(boxes.UnexpectedCount(), 4);
    EXPECT_EQ(problems.size(), 4);
    EXPECT_TRUE(problems.first().contains(QStringLiteral("删除吗?")));
    EXPECT_FALSE(boxes.Messages().front().expected);
    EXPECT_FALSE(boxes.Clean());
}

TEST(DialogRecorder, MismatchedTextAndUnfitAnswerAreProblems)
{
    ui::DialogRecorder boxes;
    boxes.ExpectMessage(QStringLiteral("保存成功！"), ui::Answer::OK);
    boxes.ExpectMessage(ui::Answer::Yes); // but the box has only OK
    EXPECT_EQ(ui::MsgBox(QStringLiteral("保存失败！")), ui::Answer::OK);
    EXPECT_EQ(ui::MsgBox(QStringLiteral("x")), ui::Answer::OK);
    EXPECT_EQ(boxes.Problems().size(), 2);
    EXPECT_EQ(boxes.UnexpectedCount(), 0);
}

TEST(DialogRecorder, LeftOverScriptIsNotClean)
{
    ui::DialogRecorder boxes;
    boxes.ExpectMessage(ui::Answer::OK);
    EXPECT_FALSE(boxes.Clean());
    EXPECT_EQ(boxes.PendingMessageAnswers(), 1);
    boxes.Clear();
    EXPECT_TRUE(boxes.Clean());
}

TEST(DialogRecorder, AutoAnswerOk)
{
    ui::DialogRecorder boxes;
    boxes.SetAutoAnswerOk(true);
    EXPECT_EQ(ui::MsgBox(QStringLiteral("完成")), ui::Answer::OK);
    EXPECT_EQ(ui::MsgBox(QStringLiteral("继续?"), QString(), ui::Icon::Question, ui::Buttons::YesNo),
              ui::Answer::No);
    EXPECT_EQ(boxes.UnexpectedCount(), 1);
    EXPECT_EQ(boxes.Messages().size(), 2u);
}

TEST(DialogRecorder, InputBoxes)
{
    ui::DialogRecorder boxes;
    boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
    boxes.ExpectInput(QStringLiteral("3"));
    boxes.ExpectInputCancel();
    ui::InputAnswer a = ui::InputBox(QStringLiteral("请输入数量"), QStringLiteral("提示"),
                                     QStringLiteral("1"));
    EXPECT_TRUE(a.accepted);
    EXPECT_EQ(a.text, QStringLiteral("3"));
    a = ui::InputBox(QStringLiteral("请输入数量"), QStringLiteral("提示"), QStringLiteral("1"));
    EXPECT_FALSE(a.accepted);
    EXPECT_TRUE(a.text.isEmpty());
    ASSERT_EQ(boxes.Inputs().size(), 2u);
    EXPECT_EQ(boxes.Inputs()[0].request.prompt, QStringLiteral("请输入数量"));
    EXPECT_EQ(boxes.Inputs()[0].request.title, QStringLiteral("提示"));
    EXPECT_EQ(boxes.Inputs()[0].request.defaultText, QStringLiteral("1"));
    EXPECT_TRUE(boxes.Clean());
}

TEST(DialogRecorder, UnexpectedInputBoxCancels)
{
    ui::DialogRecorder boxes;
    const ui::InputAnswer a = ui::InputBox(QStringLiteral("p"));
    EXPECT_FALSE(a.accepted);
    EXPECT_EQ(boxes.UnexpectedCount(), 1);
}

TEST(DialogRecorder, NestedRecordersRestoreTheOuterHook)
{
    ui::DialogRecorder outer;
    outer.ExpectMessage(ui::Answer::OK);
    {
        ui::DialogRecorder inner;
        inner.ExpectMessage(ui::Answer::OK);
        ui::MsgBox(QStringLiteral("inner"));
        EXPECT_EQ(inner.Messages().size(), 1u);
    }
    ui::MsgBox(QStringLiteral("outer"));
    ASSERT_EQ(outer.Messages().size(), 1u);
    EXPECT_EQ(outer.LastMessageText(), QStringLiteral("outer"));
    EXPECT_TRUE(outer.Clean());
}

TEST(MessageBox, DisplayTextTurnsCrLfIntoLineBreaks)
{
    EXPECT_EQ(ui::DisplayText(QStringLiteral("a\r\nb\r\n\r\nc\rd\ne")),
              QStringLiteral("a\nb\n\nc\nd\ne"));
}

TEST(MessageBox, AnswerRules)
{
    EXPECT_TRUE(ui::AnswerFits(ui::Buttons::YesNo, ui::Answer::No));
    EXPECT_FALSE(ui::AnswerFits(ui::Buttons::YesNo, ui::Answer::Cancel));
    EXPECT_FALSE(ui::AnswerFits(ui::Buttons::OK, ui::Answer::Yes));
    EXPECT_EQ(ui::DismissAnswer(ui::Buttons::YesNo), ui::Answer::No);
    EXPECT_EQ(ui::DismissAnswer(ui::Buttons::OKCancel), ui::Answer::Cancel);
    EXPECT_EQ(int(ui::Icon::Information), 64);
    EXPECT_EQ(int(ui::Answer::Yes), 6);
}

// Without a hook the real box appears: plain text, "\r\n" shown as line
// breaks, the given title, the right buttons.
TEST(MessageBox, RealBoxShowsTextAndReturnsTheClickedButton)
{
    QString shownText;
    QString shownTitle;
    Qt::TextFormat format = Qt::AutoText;
    int buttonCount = 0;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    onNextModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box) {
            ADD_FAILURE() << "not a message box";
            w->close();
            return;
        }
        shownText = box->text();
        shownTitle = box->windowTitle();
        format = box->textFormat();
        icon = box->icon();
        buttonCount = int(box->buttons().size());
        box->button(QMessageBox::No)->click();
    });
    const ui::Answer answer = ui::MsgBox(QStringLiteral("第一行\r\n<b>第二行</b>"),
                                         QStringLiteral("提示"), ui::Icon::Question,
                                         ui::Buttons::YesNo);
    EXPECT_EQ(answer, ui::Answer::No);
    EXPECT_EQ(shownText, QStringLiteral("第一行\n<b>第二行</b>"));
    EXPECT_EQ(shownTitle, QStringLiteral("提示"));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(buttonCount, 2);
}

TEST(MessageBox, RealBoxDismissedAnswersCancel)
{
    onNextModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    EXPECT_EQ(ui::MsgBox(QStringLiteral("x"), QString(), ui::Icon::Warning,
                         ui::Buttons::YesNoCancel),
              ui::Answer::Cancel);
}

TEST(MessageBox, RealInputBox)
{
    QString prompt;
    onNextModal([&](QWidget *w) {
        prompt = w->findChild<QLabel *>(QStringLiteral("InputBox_Prompt"))->text();
        auto *edit = w->findChild<QLineEdit *>(QStringLiteral("InputBox_Text"));
        EXPECT_EQ(edit->text(), QStringLiteral("1"));
        edit->setText(QStringLiteral("五"));
        static_cast<QDialog *>(w)->accept();
    });
    ui::InputAnswer a = ui::InputBox(QStringLiteral("请输入数量"), QStringLiteral("提示"),
                                     QStringLiteral("1"));
    EXPECT_TRUE(a.accepted);
    EXPECT_EQ(a.text, QStringLiteral("五"));
    EXPECT_EQ(prompt, QStringLiteral("请输入数量"));

    onNextModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    a = ui::InputBox(QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("d"));
    EXPECT_FALSE(a.accepted);
    EXPECT_TRUE(a.text.isEmpty());
}

TEST(ProgramFolder, ReExported)
{
    EXPECT_EQ(ui::ProgramFolder(), base::ProgramFolder());
    EXPECT_EQ(ui::ProgramFile(QStringLiteral("Reports\\a.grf")),
              base::ProgramFile(QStringLiteral("Reports/a.grf")));
}

// With Qt's Chinese catalogue (the setup installs it) the standard buttons
// of the real boxes speak Chinese; the box's own text is left as it is.
TEST(MessageBox, StandardButtonsSpeakChinese)
{
    ASSERT_TRUE(ui::InstallQtChineseTexts()) << "qtbase_zh_CN.qm is missing (package qt6-translations-l10n)";
    EXPECT_TRUE(ui::InstallQtChineseTexts()); // a second call changes nothing
    QStringList texts;
    const auto buttonTexts = [&texts](QWidget *w) {
        for (QPushButton *b : w->findChildren<QPushButton *>())
            texts << b->text();
        texts.sort();
    };
    onNextModal([&](QWidget *w) {
        buttonTexts(w);
        static_cast<QMessageBox *>(w)->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(ui::MsgBox(QStringLiteral("请确认本次入库明细是否正确,继续请点击是。"), QString(), ui::Icon::Question,
                         ui::Buttons::YesNo),
              ui::Answer::Yes);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")}));

    texts.clear();
    onNextModal([&](QWidget *w) {
        buttonTexts(w);
        static_cast<QDialog *>(w)->reject();
    });
    ui::InputBox(QStringLiteral("请输入数量"));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
}
