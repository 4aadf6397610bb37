// The typed-text rule: a NUL character never stays in a field of a window
// (line edits, editable combo boxes, text boxes; fields made later get the
// rule when the window shows), and the input box never answers with one.
// Number and date boxes keep their own validation.

#include "components/ui/celleditors.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/messagebox.h"
#include "components/ui/numberfield.h"
#include "components/ui/typedtext.h"

#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QTableView>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QTest>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "tests/support/hostiletexts.h"
#include "tests/support/typing.h"

#include <gtest/gtest.h>

namespace {

QString WithNul(const char *before, const char *after)
{
    return QString::fromUtf8(before) + QChar(0) + QString::fromUtf8(after);
}


} // namespace

TEST(TypedText, EveryFieldOfAWindowDropsNul)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    auto *combo = new QComboBox(&window);
    combo->setEditable(true);
    auto *plain = new QPlainTextEdit(&window);
    auto *rich = new QTextEdit(&window);
    auto *spin = new QSpinBox(&window);
    auto *date = new QDateEdit(&window);
    auto *own = new QLineEdit(&window); // a field with its own validator keeps checking with it
    own->setValidator(new QDoubleValidator(0, 100, 2, own));
    for (QWidget *w : std::initializer_list<QWidget *>{edit, combo, plain, rich, spin, date, own})
        layout->addWidget(w);
    QLineEdit *spinEdit = spin->findChild<QLineEdit *>();
    QLineEdit *dateEdit = date->findChild<QLineEdit *>();
    const QValidator *spinValidator = spinEdit->validator();
    const QValidator *dateValidator = dateEdit->validator();
    ui::DropNulCharactersIn(&window);

    edit->setText(WithNul("O'Brien", " 送"));
    EXPECT_EQ(edit->text(), QString::fromUtf8("O'Brien 送"));
    combo->setEditText(WithNul("主", "仓"));
    EXPECT_EQ(combo->currentText(), QString::fromUtf8("主仓"));
    plain->setPlainText(WithNul("第一行\n", "第二行"));
    EXPECT_EQ(plain->toPlainText(), QString::fromUtf8("第一行\n第二行"));
    rich->setPlainText(WithNul("备", "注"));
    EXPECT_EQ(rich->toPlainText(), QString::fromUtf8("备注"));
    own->setText(WithNul("12", ".5"));
    EXPECT_EQ(own->text(), QStringLiteral("12.5"));
    int pos = 0;
    QString typed = WithNul("1", "x");
    EXPECT_EQ(own->validator()->validate(typed, pos), QValidator::Invalid);
    EXPECT_EQ(typed, QStringLiteral("1x"));
    EXPECT_EQ(spinEdit->validator(), spinValidator);
    EXPECT_EQ(dateEdit->validator(), dateValidator);

    // A field made after the rule was applied gets it when the window shows.
    auto *later = new QLineEdit(&window);
    layout->addWidget(later);
    window.show();
    later->setText(WithNul("后", "来"));
    EXPECT_EQ(later->text(), QString::fromUtf8("后来"));
}

TEST(TypedText, TheInputBoxNeverAnswersWithNul)
{
    ui::DialogRecorder boxes;
    boxes.ExpectInput(WithNul("新", "分类"));
    const ui::InputAnswer answer = ui::InputBox(QStringLiteral("请输入新分类名称"), QStringLiteral("修改分类"));
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(answer.text, QString::fromUtf8("新分类"));
}

// Every text of the hostile table into every kind of field, typed, pasted
// and set by the program: a text with an unpaired surrogate is refused as it
// enters - the field keeps what it held and one message names the field -
// and every other text is shown as it came (without its NUL). The input box
// answers the same way.
TEST(TypedText, ATextWithAnUnpairedSurrogateIsRefusedAsItEntersAnyField)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("添加商品"));
    auto *form = new QFormLayout(&window);
    auto *byBuddy = new QLineEdit(&window);
    auto *buddyLabel = new QLabel(QStringLiteral("商品名称："), &window);
    buddyLabel->setBuddy(byBuddy);
    form->addRow(buddyLabel, byBuddy);
    auto *inRow = new QLineEdit(&window);
    form->addRow(QStringLiteral("名　　称："), inRow);
    auto *byName = new QLineEdit(&window);
    byName->setObjectName(QStringLiteral("Edit_商品规格"));
    form->addRow(byName);
    auto *combo = new QComboBox(&window);
    combo->setEditable(true);
    form->addRow(QStringLiteral("默认单位："), combo);
    auto *number = new QLineEdit(&window); // a field with its own validator keeps it
    number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), number));
    form->addRow(QStringLiteral("单价："), number);
    auto *plain = new QPlainTextEdit(&window);
    form->addRow(QStringLiteral("备注："), plain);
    auto *rich = new QTextEdit(&window);
    form->addRow(QStringLiteral("说明："), rich);
    ui::DropNulCharactersIn(&window);
    window.show();

    struct Field {
        QLineEdit *edit;
        const char *caption;
    };
    const Field fields[] = {{byBuddy, "商品名称"}, {inRow, "名称"}, {byName, "商品规格"}, {combo->lineEdit(), "默认单位"}};
    const QString before = QStringLiteral("原来的");
    ui::DialogRecorder boxes;
    for (const testsupport::HostileText &h : testsupport::HostileTexts()) {
        SCOPED_TRACE(h.what);
        const QString shown = h.refused ? before : ui::WithoutNul(h.typed);
        for (const Field &f : fields) {
            SCOPED_TRACE(f.caption);
            const QString refusal = QString::fromUtf8(f.caption) + QStringLiteral("含有无法保存的不完整字符，请重新输入！");
            // Typed, each key's text is taken or refused by itself: a half
            // of a character comes alone, and only it is refused.
            struct Way {
                std::function<void()> bring;
                QString shown;
            };
            // (A long text comes by paste: typing it key by key only takes time.)
            const bool typable = h.typed.size() <= 100;
            const Way ways[] = {
                {[&] { testsupport::TypeInto(f.edit, typable ? h.typed : QString()); },
                 typable ? testsupport::WithoutHalves(ui::WithoutNul(h.typed)) : QString()},
                {[&] {
                     QGuiApplication::clipboard()->setText(h.typed);
                     f.edit->selectAll();
                     QTest::keySequence(f.edit, QKeySequence::Paste);
                 },
                 shown},
                {[&] { f.edit->setText(h.typed); }, shown},
            };
            for (const Way &way : ways) {
                f.edit->setText(before);
                boxes.Clear();
                if (h.refused)
                    boxes.ExpectMessage(refusal, ui::Answer::OK);
                way.bring();
                QCoreApplication::processEvents();
                EXPECT_EQ(f.edit->text(), way.shown);
                EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char('\n')).toStdString();
            }
        }
        // The field's own validator still decides what is typed.
        if (!h.refused && h.typed.size() <= 100) {
            testsupport::TypeInto(number, h.typed);
            EXPECT_TRUE(number->text().isEmpty()) << number->text().toStdString();
        }

        for (auto *box : std::initializer_list<QWidget *>{plain, rich}) {
            const bool isPlain = box == plain;
            const auto set = [&](const QString &text) {
                isPlain ? plain->setPlainText(text) : rich->setPlainText(text);
            };
            const auto text = [&] { return isPlain ? plain->toPlainText() : rich->toPlainText(); };
            set(before);
            isPlain ? plain->moveCursor(QTextCursor::End) : rich->moveCursor(QTextCursor::End);
            boxes.Clear();
            if (h.refused)
                boxes.ExpectMessage(isPlain ? QStringLiteral("备注含有无法保存的不完整字符，请重新输入！")
                                            : QStringLiteral("说明含有无法保存的不完整字符，请重新输入！"),
                                    ui::Answer::OK);
            QInputMethodEvent commit;
            commit.setCommitString(h.typed);
            box->setFocus();
            QCoreApplication::sendEvent(isPlain ? static_cast<QWidget *>(plain) : rich, &commit);
            QCoreApplication::processEvents();
            // (A text box shows a line separator as the line break it is.)
            const QString added = ui::WithoutNul(h.typed).replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
            EXPECT_EQ(text(), h.refused ? before : before + added);
            EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char('\n')).toStdString();
        }

        // The input box: a refused answer is what its field held.
        boxes.Clear();
        boxes.ExpectInput(h.typed);
        if (h.refused)
            boxes.ExpectMessage(QStringLiteral("新分类名称含有无法保存的不完整字符，请重新输入！"), ui::Answer::OK);
        const ui::InputAnswer answer =
            ui::InputBox(QStringLiteral("请输入新分类名称"), QStringLiteral("修改分类"), QStringLiteral("旧分类"));
        EXPECT_EQ(answer.text, h.refused ? QStringLiteral("旧分类") : ui::WithoutNul(h.typed));
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char('\n')).toStdString();
    }
}

// A cell typed into through a view's text cell editor: the message names
// the column.
TEST(TypedText, ACellRefusesAnUnpairedSurrogateNamingItsColumn)
{
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("字段"), QStringLiteral("标题")});
    model.setData(model.index(0, 1), QStringLiteral("原来的"));
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new ui::TextCellDelegate(&view));
    view.show();
    ui::DialogRecorder boxes;
    boxes.ExpectMessage(QStringLiteral("标题含有无法保存的不完整字符，请重新输入！"), ui::Answer::OK);
    const QModelIndex cell = model.index(0, 1);
    view.setCurrentIndex(cell);
    view.edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(view.indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    testsupport::TypeInto(editor, QStringLiteral("甲") + QChar(0xD800));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.data(cell).toString(), QStringLiteral("甲"));
    EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char('\n')).toStdString();
}

// Number fields are refused in the field: the message names the field, the
// field keeps its text and gets the focus; an accepted number with more
// than 4 decimals shows what is stored, one typed in full width or with
// blanks around it its ASCII form; an empty field is a value only where one
// is needed.
TEST(TypedText, NumberFieldsAreReadOrRefusedInTheField)
{
    struct Case {
        const char *typed;
        base::NumberRule rule;
        bool emptyAllowed;
        const char *message; // nullptr: accepted
        const char *shown;   // the field afterwards
        const char *value;   // nullptr: no value
    };
    const Case cases[] = {
        {"", base::NumberRule::NotNegative, true, nullptr, "", nullptr},
        {"", base::NumberRule::AboveZero, false, "数量必须是大于0的数字！", "", nullptr},
        {"abc", base::NumberRule::NotNegative, true, "数量必须是不小于0的数字！", "abc", nullptr},
        {"-2", base::NumberRule::AboveZero, false, "数量必须是大于0的数字！", "-2", nullptr},
        {"12.34567", base::NumberRule::NotNegative, true, nullptr, "12.3457", "12.3457"},
        {" 7 ", base::NumberRule::NotNegative, true, nullptr, "7", "7"},
        {"　７．５　", base::NumberRule::NotNegative, true, nullptr, "7.5", "7.5"},
        {"1234567890123.4567", base::NumberRule::NotNegative, true,
         "数量不能超过99999999999.9999（整数最多11位，小数最多4位）！", "1234567890123.4567", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QWidget window;
        auto *field = new QLineEdit(QString::fromUtf8(c.typed), &window);
        window.show();
        ui::DialogRecorder boxes;
        if (c.message)
            boxes.ExpectMessage(QString::fromUtf8(c.message), ui::Answer::OK);
        const ui::NumberField read =
            ui::ReadNumberField(field, QStringLiteral("数量"), c.rule, c.emptyAllowed, &window);
        EXPECT_EQ(read.accepted, c.message == nullptr);
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shown));
        ASSERT_EQ(read.value.has_value(), c.value != nullptr);
        if (c.value)
            EXPECT_EQ(read.value->ToText(), QString::fromUtf8(c.value));
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char('\n')).toStdString();
    }
}

// A number field checks what the user typed when the user leaves it (not
// when a message box or a pop-up takes the focus, nor for a text a program
// set): a refusal names the field, or its own text for nothing at all; an
// accepted number shows what will be stored. The save reads it again by the
// same rule.
TEST(TypedText, ANumberFieldChecksWhatWasTypedWhenItIsLeft)
{
    const ui::NumberInput lent{QStringLiteral("借用数量"), base::NumberRule::AboveZero, false,
                               QStringLiteral("借用数量为0,请重新设定!")};
    const auto leave = [](QLineEdit *field, Qt::FocusReason reason) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(field, &out);
        QCoreApplication::processEvents();
    };
    struct Case {
        const char *typed;
        Qt::FocusReason reason;
        const char *message; // nullptr: no box
        ui::Icon icon;
        const char *shown;
    };
    const Case cases[] = {
        {"abc", Qt::TabFocusReason, "借用数量必须是大于0的数字！", ui::Icon::Information, "abc"},
        {"1,5", Qt::MouseFocusReason, "借用数量必须是大于0的数字！", ui::Icon::Information, "1,5"},
        {"0.00004", Qt::TabFocusReason, "借用数量为0,请重新设定!", ui::Icon::Warning, "0.00004"},
        {"-1", Qt::TabFocusReason, "借用数量为0,请重新设定!", ui::Icon::Warning, "-1"},
        {"1e20", Qt::TabFocusReason, "借用数量不能超过99999999999.9999（整数最多11位，小数最多4位）！",
         ui::Icon::Information, "1e20"},
        {"0.00005", Qt::TabFocusReason, nullptr, ui::Icon::None, "0.0001"},
        // A message box or a pop-up taking the focus: the field is left
        // later, and checked then.
        {"abc", Qt::ActiveWindowFocusReason, nullptr, ui::Icon::None, "abc"},
        {"abc", Qt::PopupFocusReason, nullptr, ui::Icon::None, "abc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(int(c.reason)));
        QWidget window;
        auto *field = new QLineEdit(&window);
        ui::SetNumberField(field, lent);
        window.show();
        ui::DialogRecorder boxes;
        if (c.message)
            boxes.ExpectMessage(QString::fromUtf8(c.message), ui::Answer::OK);
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        leave(field, c.reason);
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shown));
        if (c.message) {
            ASSERT_EQ(boxes.Messages().size(), 1u);
            EXPECT_EQ(boxes.Messages().front().request.icon, c.icon);
        }
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char('\n')).toStdString();
        // Left once more without typing: nothing is said again, unless the
        // field was not left the first time.
        const bool notLeft = c.reason == Qt::ActiveWindowFocusReason || c.reason == Qt::PopupFocusReason;
        if (notLeft)
            boxes.ExpectMessage(QStringLiteral("借用数量必须是大于0的数字！"), ui::Answer::OK);
        leave(field, Qt::TabFocusReason);
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char('\n')).toStdString();
    }

    // A text a program set is left to the save, which reads it by the
    // field's own rule.
    QWidget window;
    auto *field = new QLineEdit(&window);
    ui::SetNumberField(field, lent);
    auto *other = new QLineEdit(&window);
    window.show();
    ui::DialogRecorder boxes;
    field->setText(QStringLiteral("abc"));
    leave(field, Qt::TabFocusReason);
    EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char('\n')).toStdString();
    boxes.ExpectMessage(QStringLiteral("借用数量必须是大于0的数字！"), ui::Answer::OK);
    EXPECT_FALSE(ui::ReadNumberField(field, &window).accepted);
    field->setText(QStringLiteral("2.00005"));
    const ui::NumberField read = ui::ReadNumberField(field, &window);
    ASSERT_TRUE(read.accepted && read.value);
    EXPECT_EQ(read.value->ToText(), QStringLiteral("2.0001"));
    EXPECT_EQ(field->text(), QStringLiteral("2.0001"));
    EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char('\n')).toStdString();

    // The door can be found on the field, and only there.
    ASSERT_TRUE(ui::NumberFieldInput(field).has_value());
    EXPECT_EQ(ui::NumberFieldInput(field)->name, QStringLiteral("借用数量"));
    EXPECT_FALSE(ui::NumberFieldInput(other).has_value());
    // A field that is no number field is read as none.
    EXPECT_FALSE(ui::ReadNumberField(other, &window).accepted);
}

// A save reads every number field of its window, in the order the focus
// moves through them (a page turned to front changes nothing), whatever
// page they lie on, and no field of another window: the
// first one refused is named and shown on its page; quietly, nothing is
// said or changed. A field read before it shows what is stored.
TEST(TypedText, ASaveReadsEveryNumberFieldOfItsWindowAndShowsTheRefusedOnesPage)
{
    const auto input = [](const char *name) {
        return ui::NumberInput{QString::fromUtf8(name), base::NumberRule::NotNegative, true, QString()};
    };
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *pages = new QTabWidget(&window);
    layout->addWidget(pages);
    auto *first = new QWidget;
    auto *second = new QWidget;
    pages->addTab(first, QStringLiteral("一"));
    pages->addTab(second, QStringLiteral("二"));
    auto *a = new QLineEdit(QStringLiteral("　１２　"), first);
    a->setObjectName(QStringLiteral("Edit_甲"));
    ui::SetNumberField(a, input("甲"));
    auto *b = new QLineEdit(QStringLiteral("1,5"), second);
    b->setObjectName(QStringLiteral("Edit_乙"));
    ui::SetNumberField(b, input("乙"));
    auto *plain = new QLineEdit(QStringLiteral("abc"), first); // no number field
    QWidget dialog(&window, Qt::Dialog);                        // another window
    auto *elsewhere = new QLineEdit(QStringLiteral("abc"), &dialog);
    ui::SetNumberField(elsewhere, input("丙"));
    window.show();
    pages->setCurrentWidget(second);
    pages->setCurrentWidget(first);
    ui::DialogRecorder boxes;

    const ui::NumberFieldsReading quiet(&window);
    EXPECT_FALSE(quiet.Accepted());
    EXPECT_EQ(quiet.refused, b);
    EXPECT_EQ(quiet.refusal.refusal, QStringLiteral("乙必须是不小于0的数字！"));
    EXPECT_EQ(a->text(), QStringLiteral("　１２　"));
    EXPECT_TRUE(boxes.Messages().empty());

    boxes.ExpectMessage(QStringLiteral("乙必须是不小于0的数字！"), ui::Answer::OK);
    EXPECT_FALSE(ui::ReadNumberFields(&window, &window).has_value());
    EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(pages->currentWidget(), second);
    EXPECT_EQ(a->text(), QStringLiteral("12"));
    EXPECT_EQ(b->text(), QStringLiteral("1,5"));

    b->setText(QString());
    const std::optional<ui::NumberFields> read = ui::ReadNumberFields(&window, &window);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Fields(), (std::vector<const QLineEdit *>{a, b}));
    EXPECT_EQ(read->Value(QStringLiteral("Edit_甲")), base::Decimal::FromText(QStringLiteral("12")));
    EXPECT_EQ(read->Value(b), std::nullopt);
    EXPECT_EQ(plain->text(), QStringLiteral("abc"));
    EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char('\n')).toStdString();
}
