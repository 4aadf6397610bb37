// Every window of the program, opened by its registered name (with the
// fixture's target where it needs one), swept for what takes typed texts:
// its edit fields, its text boxes and the text cells of its grids, found by
// the sweep itself. Into each, every text of the hostile table
// (tests/support/hostiletexts.h) is typed, pasted and set: a text with half
// of a character is refused as it enters, with a message naming the field;
// any other is shown as it came.
//
// Then every window that saves is saved with the hostile texts in all its
// text fields and cells, on both engines, each against the same save with a
// plain text on the same state: the engine runs the same statements (its
// own log tells), each value the plain text reached now holds exactly what
// the field shows (or the name it shows, trimmed), the rows hold it, and no
// message carries an SQL error.

#include "components/db/sqltranslator.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/numberfield.h"
#include "components/ui/typedtext.h"
#include "components/ui/windowregistry.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "services/texthelpers.h"
#include "tests/assets/assetfixture.h"
#include "tests/support/hostiletexts.h"
#include "tests/support/statementlog.h"
#include "tests/support/testdb.h"
#include "tests/support/typing.h"
#include "tests/support/windowsweep.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace {

using testsupport::HostileText;
using testsupport::HostileTexts;
using testsupport::Q;

std::string S(const QString &text)
{
    return (text.size() > 200 ? text.left(200) + QStringLiteral("…") : text).toStdString();
}

// ---- Message boxes: every box recorded; a question answered Yes (the save
// goes on), an input box answered "1" (a quantity).

class Boxes {
public:
    Boxes()
    {
        m_messageHook = ui::SetMessageHook([this](const ui::MessageRequest &r) {
            m_texts << r.text;
            return r.buttons == ui::Buttons::YesNo || r.buttons == ui::Buttons::YesNoCancel ? ui::Answer::Yes
                                                                                             : ui::Answer::OK;
        });
        m_inputHook = ui::SetInputHook([](const ui::InputRequest &) { return ui::InputAnswer{true, QStringLiteral("1")}; });
    }
    ~Boxes()
    {
        ui::SetMessageHook(m_messageHook);
        ui::SetInputHook(m_inputHook);
    }
    Boxes(const Boxes &) = delete;
    Boxes &operator=(const Boxes &) = delete;

    QStringList Since(qsizetype from) const { return m_texts.mid(from); }
    qsizetype Count() const { return m_texts.size(); }

private:
    QStringList m_texts;
    ui::MessageHook m_messageHook;
    ui::InputHook m_inputHook;
};

// A message that passes on what a database said about a statement it could
// not run.
bool CarriesAnSqlError(const QString &message)
{
    static const char *const kMarks[] = {"syntax error",      "unrecognized token", "unterminated",
                                         "Unable to execute", "ERROR:",             "near \"",
                                         "no such column",    "invalid byte sequence", "incomplete input",
                                         "constraint failed", "violates",           "not an error"};
    for (const char *mark : kMarks)
        if (message.contains(QLatin1String(mark), Qt::CaseInsensitive))
            return true;
    return false;
}

// ---- The fields that take typed texts, found in a window.

struct Field {
    enum Kind { Line, Box, Cell };
    Kind kind = Line;
    QString key; // objectName; the combo box's for its field; grid/column for a cell
    QString caption;
    int column = -1;
};

bool TakesTypedText(QLineEdit *edit)
{
    return !qobject_cast<QAbstractSpinBox *>(edit->parentWidget()) && !ui::NumberFieldInput(edit) && !edit->isReadOnly()
        && edit->isEnabled() && !edit->isHidden();
}

QString LineKey(QLineEdit *edit)
{
    if (auto *combo = qobject_cast<QComboBox *>(edit->parentWidget()))
        return combo->objectName() + QStringLiteral("/edit");
    return edit->objectName();
}

QLineEdit *FindLine(QWidget *window, const QString &key)
{
    for (QLineEdit *edit : window->findChildren<QLineEdit *>())
        if (LineKey(edit) == key && TakesTypedText(edit))
            return edit;
    return nullptr;
}

QWidget *FindBox(QWidget *window, const QString &key)
{
    for (QPlainTextEdit *box : window->findChildren<QPlainTextEdit *>())
        if (box->objectName() == key)
            return box;
    for (QTextEdit *box : window->findChildren<QTextEdit *>())
        if (box->objectName() == key)
            return box;
    return nullptr;
}

grid::FlexGrid *FindGrid(QWidget *window, const QString &key)
{
    const QString name = key.section(u'/', 0, 0);
    for (grid::FlexGrid *g : window->findChildren<grid::FlexGrid *>())
        if (g->objectName() == name)
            return g;
    return nullptr;
}

// Opens the editor of a cell of row 1 as a user does (a double click's
// edit); null when the grid opens none there.
QLineEdit *OpenCellEditor(grid::FlexGrid *g, int col)
{
    QTableView *view = g->view();
    const QModelIndex index = g->model()->index(0, col);
    g->Row(1);
    g->Col(col);
    view->setCurrentIndex(index);
    view->edit(index);
    return qobject_cast<QLineEdit *>(view->indexWidget(index));
}

void CloseCellEditor(QLineEdit *editor)
{
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

std::vector<Field> TextFields(QWidget *window)
{
    std::vector<Field> fields;
    std::set<QString> seen;
    for (QLineEdit *edit : window->findChildren<QLineEdit *>())
        if (TakesTypedText(edit) && seen.insert(LineKey(edit)).second)
            fields.push_back({Field::Line, LineKey(edit), ui::FieldCaption(edit)});
    for (QPlainTextEdit *box : window->findChildren<QPlainTextEdit *>())
        if (!box->isReadOnly() && box->isEnabled() && !box->isHidden())
            fields.push_back({Field::Box, box->objectName(), ui::FieldCaption(box)});
    for (QTextEdit *box : window->findChildren<QTextEdit *>())
        if (!box->isReadOnly() && box->isEnabled() && !box->isHidden())
            fields.push_back({Field::Box, box->objectName(), ui::FieldCaption(box)});
    for (grid::FlexGrid *g : window->findChildren<grid::FlexGrid *>()) {
        if (g->Editable() == grid::EditNone || g->Rows() < 2)
            continue;
        for (int col = 0; col < g->Cols(); ++col) {
            if (g->ColNumberInput(col))
                continue;
            QLineEdit *editor = OpenCellEditor(g, col);
            if (!editor)
                continue;
            const QString caption = ui::FieldCaption(editor);
            QTest::keyClick(editor, Qt::Key_Escape);
            QCoreApplication::processEvents();
            fields.push_back({Field::Cell, g->objectName() + u'/' + g->TextMatrix(0, col), caption, col});
        }
    }
    return fields;
}

QString BoxText(QWidget *box)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        return plain->toPlainText();
    return static_cast<QTextEdit *>(box)->toPlainText();
}

void Paste(QWidget *field, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->selectAll();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        plain->selectAll();
    else if (auto *rich = qobject_cast<QTextEdit *>(field))
        rich->selectAll();
    QTest::keySequence(field, QKeySequence::Paste);
}

// What a field shows of a text: without NUL (and a text box shows a line
// separator as the line break it is).
QString Shown(const Field &f, const QString &text)
{
    QString shown = ui::WithoutNul(text);
    if (f.kind == Field::Box)
        shown.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    return shown;
}


// ---- The door: each text typed, pasted and set into each field.

class DoorSweep {
public:
    DoorSweep(Boxes &boxes) : m_boxes(boxes) {}

    void Window(const QString &name, QWidget *window)
    {
        const std::vector<Field> fields = TextFields(window);
        for (const Field &f : fields) {
            found.insert(name + u'/' + f.key);
            captions[name + u'/' + f.key] = f.caption;
            for (const HostileText &h : HostileTexts()) {
                SCOPED_TRACE(S(name + u'/' + f.key + Q(" ← ") + QString::fromUtf8(h.what)));
                if (f.kind == Field::Line)
                    Line(window, f, h);
                else if (f.kind == Field::Box)
                    Box(window, f, h);
                else
                    Cell(window, f, h);
            }
        }
        if (!fields.empty())
            withFields[name] = fields;
    }

    std::set<QString> found;
    std::map<QString, QString> captions;
    std::map<QString, std::vector<Field>> withFields;

private:
    // The field keeps `kept` and one message names it, or it shows what
    // came; no message passes on a database's error.
    void Expect(const HostileText &h, const Field &f, qsizetype before, const QString &now, const QString &kept,
                const QString &shown)
    {
        QCoreApplication::processEvents();
        const QStringList messages = m_boxes.Since(before);
        for (const QString &m : messages)
            EXPECT_FALSE(CarriesAnSqlError(m)) << S(m);
        if (h.refused) {
            EXPECT_EQ(now, kept);
            EXPECT_TRUE(messages.contains(ui::BrokenCharacterRefusal(f.caption)))
                << "no message names " << S(f.caption) << ": " << S(messages.join(u'|'));
        } else {
            EXPECT_EQ(now, shown);
            EXPECT_FALSE(messages.contains(ui::BrokenCharacterRefusal(f.caption)));
        }
    }

    void Line(QWidget *window, const Field &f, const HostileText &h)
    {
        QLineEdit *edit = FindLine(window, f.key);
        if (!edit)
            return; // the window took the field away meanwhile
        const QString kept = QStringLiteral("原有");
        const auto shown = [&](const QString &text) { return Shown(f, text).left(edit->maxLength()); };
        // Typed key by key (a long text only takes time), pasted, set.
        if (h.typed.size() <= 100) {
            edit->setText(kept);
            const qsizetype before = m_boxes.Count();
            testsupport::TypeInto(edit, h.typed);
            if (FindLine(window, f.key) != edit)
                return;
            const QString took = shown(testsupport::WithoutHalves(h.typed));
            // (A combo box completes a field left empty with an item.)
            const bool completed = took.isEmpty() && qobject_cast<QComboBox *>(edit->parentWidget());
            Expect(h, f, before, completed ? took : edit->text(), took, took);
        }
        edit->setText(kept);
        qsizetype before = m_boxes.Count();
        Paste(edit, h.typed);
        if (FindLine(window, f.key) != edit)
            return;
        Expect(h, f, before, edit->text(), kept, shown(h.typed));
        edit->setText(kept);
        before = m_boxes.Count();
        edit->setText(h.typed);
        Expect(h, f, before, edit->text(), kept, shown(h.typed));
        edit->clear();
    }

    void Box(QWidget *window, const Field &f, const HostileText &h)
    {
        QWidget *box = FindBox(window, f.key);
        if (!box)
            return;
        const QString kept = QStringLiteral("原有");
        const auto set = [&](const QString &text) {
            if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
                plain->setPlainText(text);
            else
                static_cast<QTextEdit *>(box)->setPlainText(text);
        };
        set(kept);
        qsizetype before = m_boxes.Count();
        Paste(box, h.typed);
        Expect(h, f, before, BoxText(box), kept, Shown(f, h.typed));
        set(kept);
        before = m_boxes.Count();
        set(h.typed);
        Expect(h, f, before, BoxText(box), kept, Shown(f, h.typed));
        set(QString());
    }

    void Cell(QWidget *window, const Field &f, const HostileText &h)
    {
        grid::FlexGrid *g = FindGrid(window, f.key);
        if (!g || g->Rows() < 2)
            return;
        const QString original = g->TextMatrix(1, f.column);
        const QString kept = QStringLiteral("原有");
        g->TextMatrix(1, f.column, kept);
        // Typed into the cell's editor, and pasted there.
        for (int way = 0; way < 2; ++way) {
            if (way == 0 && h.typed.size() > 100)
                continue;
            QLineEdit *editor = OpenCellEditor(g, f.column);
            if (!editor)
                return;
            const qsizetype before = m_boxes.Count();
            if (way == 0)
                testsupport::TypeInto(editor, h.typed);
            else
                Paste(editor, h.typed);
            CloseCellEditor(editor);
            const QString shown = Shown(f, way == 0 ? testsupport::WithoutHalves(h.typed) : h.typed);
            Expect(h, f, before, g->TextMatrix(1, f.column), way == 0 ? shown : kept, shown);
            g->TextMatrix(1, f.column, kept);
        }
        g->TextMatrix(1, f.column, original);
    }

    Boxes &m_boxes;
};

// ---- The saves.

// The button that saves what a window holds, by the name the windows give
// it; the delete window's saving button deletes (with the reason typed).
QAbstractButton *SaveButton(const QString &window, QWidget *w)
{
    QStringList names = {Q("按钮1"), Q("Button_应用"), Q("Button_保存"), Q("Button_清理"), Q("Button_审核")};
    if (window == Q("AssetDeleteWindow"))
        names = {Q("Button_删除")};
    for (const QString &name : names)
        if (auto *button = w->findChild<QAbstractButton *>(name); button && button->isEnabled())
            return button;
    return nullptr;
}

// The grids of a window with an 添加 button (the entry windows, the package
// dialog) get a line each, picked as a user picks one: 添加, then a double
// click on the first row of the picker that opens.
void AddLines(QWidget *window)
{
    for (QAbstractButton *add : window->findChildren<QAbstractButton *>()) {
        if (add->text() != Q("添加") || !add->isEnabled() || window->findChildren<grid::FlexGrid *>().isEmpty())
            continue;
        const QList<QPointer<QWidget>> before = testsupport::TopLevelWindows();
        add->click();
        QCoreApplication::processEvents();
        QList<QPointer<QWidget>> opened;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (!before.contains(top) && top->isVisible())
                opened << top;
        for (const QPointer<QWidget> &top : opened) {
            if (!top)
                continue;
            for (grid::FlexGrid *g : top->findChildren<grid::FlexGrid *>()) {
                if (g->Rows() < 2)
                    continue;
                QTableView *view = g->view();
                const QRect cell = view->visualRect(g->model()->index(0, 1));
                if (cell.isValid())
                    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
                QCoreApplication::processEvents();
                break;
            }
            if (top && top->isVisible())
                top->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct SaveRun {
    QStringList statements; // of the program's connection
    QStringList all;        // of every connection
    QStringList messages;
    std::map<QString, QString> shown; // field key -> what it showed when saved
    QString plain;                    // the plain text the fields got first
};

// What a user fills in besides the texts before a save can go through: the
// first item of each list nothing is chosen in, 1 in each empty number field
// and number cell.
void FillTheRest(QWidget *window)
{
    for (QComboBox *combo : window->findChildren<QComboBox *>())
        if (!combo->isEditable() && combo->isEnabled() && combo->currentIndex() < 0 && combo->count() > 0)
            combo->setCurrentIndex(0);
    for (QLineEdit *edit : window->findChildren<QLineEdit *>())
        if (ui::NumberFieldInput(edit) && edit->isEnabled() && !edit->isReadOnly() && edit->text().trimmed().isEmpty())
            edit->setText(QStringLiteral("1"));
    for (grid::FlexGrid *g : window->findChildren<grid::FlexGrid *>()) {
        if (g->Editable() == grid::EditNone)
            continue;
        for (int row = 1; row < g->Rows(); ++row)
            for (int col = 0; col < g->Cols(); ++col)
                if (g->ColNumberInput(col) && g->TextMatrix(row, col).trimmed().isEmpty())
                    g->EditCell(row, col, QStringLiteral("1"));
    }
}

// Opens the window, fills the rest of the form and each of its text fields
// and cells but those in `skip` with `plain` and then `text` (a refused
// text leaves `plain`), presses its saving button, and records what the
// engine ran and what was said.
SaveRun Save(const QString &name, const std::vector<Field> &fields, const std::set<QString> &skip, const QString &plain,
             const QString &text, Boxes &boxes, testsupport::StatementLog &log)
{
    SaveRun run;
    const QList<QPointer<QWidget>> before = testsupport::TopLevelWindows();
    QPointer<QWidget> window =
        ui::OpenWindow(name, ui::OpenMode::Modeless, nullptr, testsupport::SweepTargetOf(name)).window;
    QCoreApplication::processEvents();
    if (window) {
        testsupport::VisitPages(window);
        FillTheRest(window); // a stock pick needs the warehouse
        AddLines(window);
    }
    if (window)
        FillTheRest(window);
    run.plain = plain;
    if (window) {
        for (const Field &f : fields) {
            if (!window)
                break;
            if (skip.count(f.key))
                continue;
            if (f.kind == Field::Line) {
                if (QLineEdit *edit = FindLine(window, f.key)) {
                    Paste(edit, plain);
                    if (text != plain)
                        Paste(edit, text);
                    run.shown[f.key] = edit->text();
                }
            } else if (f.kind == Field::Box) {
                if (QWidget *box = FindBox(window, f.key)) {
                    Paste(box, plain);
                    if (text != plain)
                        Paste(box, text);
                    run.shown[f.key] = BoxText(box);
                }
            } else if (grid::FlexGrid *g = FindGrid(window, f.key); g && g->Rows() >= 2) {
                if (QLineEdit *editor = OpenCellEditor(g, f.column)) {
                    Paste(editor, plain);
                    if (text != plain)
                        Paste(editor, text);
                    CloseCellEditor(editor);
                    run.shown[f.key] = g->TextMatrix(1, f.column);
                }
            }
        }
        QCoreApplication::processEvents();
    }
    const qsizetype said = boxes.Count();
    log.Clear();
    if (window)
        if (QAbstractButton *save = SaveButton(name, window))
            save->click();
    QCoreApplication::processEvents();
    run.statements = log.Statements();
    run.all = log.AllStatements();
    run.messages = boxes.Since(said);
    testsupport::CloseWindowAndWhatItOpened(name, before);
    return run;
}

std::vector<QString> Literals(const QString &statement)
{
    std::vector<QString> literals;
    for (const db::SqlToken &token : db::TokenizeSql(statement)) {
        if (token.kind != db::SqlToken::String)
            continue;
        QString text = token.text;
        if (text.startsWith(u'N') || text.startsWith(u'n') || text.startsWith(u'E') || text.startsWith(u'e'))
            text.remove(0, 1);
        literals.push_back(text.mid(1, text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'")));
    }
    return literals;
}

// The texts a field showing `shown` may be stored as: what it shows, the
// name it shows (TrimSpaces), without an invisible byte order mark in
// front.
QStringList StoredForms(const QString &shown)
{
    QStringList forms{shown, TrimSpaces(shown)};
    if (shown.startsWith(QChar(QChar::ByteOrderMark)))
        forms << shown.mid(1);
    return forms;
}

// Whether the save with a text ran the statements of the save with a plain
// text:
// the same number, each of the same shape, and each value the plain text
// reached holding one form of what the fields showed in its place. The
// values that hold the typed text are returned with their statements.
bool SameSave(const SaveRun &plainRun, const SaveRun &run, const QStringList &forms, QString *why,
              std::vector<std::pair<qsizetype, QString>> *written)
{
    written->clear();
    const QString &plain = plainRun.plain;
    if (plainRun.statements.size() != run.statements.size()) {
        *why = QStringLiteral("%1 statements, %2 with the plain text:\n").arg(run.statements.size()).arg(plainRun.statements.size())
            + run.statements.join(u'\n').left(2000);
        return false;
    }
    for (qsizetype i = 0; i < run.statements.size(); ++i) {
        const QString &p = plainRun.statements[i];
        const QString &h = run.statements[i];
        if (testsupport::StatementShape(p) != testsupport::StatementShape(h)) {
            *why = QStringLiteral("another statement:\n") + h.left(2000) + QStringLiteral("\nwhere the plain text ran:\n")
                + p.left(2000);
            return false;
        }
        const std::vector<QString> ps = Literals(p);
        const std::vector<QString> hs = Literals(h);
        for (size_t j = 0; j < ps.size() && j < hs.size(); ++j) {
            if (!ps[j].contains(plain))
                continue;
            bool held = false;
            for (const QString &form : forms)
                if (QString(ps[j]).replace(plain, form) == hs[j]) {
                    held = true;
                    if (!form.isEmpty() && form != plain)
                        written->push_back({i, form});
                    break;
                }
            if (!held) {
                *why = QStringLiteral("the value \"") + hs[j].left(300) + QStringLiteral("\" where the plain text gave \"")
                    + ps[j].left(300) + QStringLiteral("\"");
                return false;
            }
        }
    }
    return true;
}

// Whether statement `i` of a save wrote what it wrote for good: outside a
// transaction, or in one that was committed (a refused save rolls back).
bool Committed(const QStringList &statements, qsizetype i)
{
    const auto starts = [](const QString &s, const char *word) {
        return s.trimmed().startsWith(QLatin1String(word), Qt::CaseInsensitive);
    };
    bool inside = false;
    for (qsizetype k = 0; k < i; ++k) {
        if (starts(statements[k], "BEGIN"))
            inside = true;
        else if (starts(statements[k], "COMMIT") || starts(statements[k], "ROLLBACK") || starts(statements[k], "END"))
            inside = false;
    }
    if (!inside)
        return true;
    for (qsizetype k = i + 1; k < statements.size(); ++k) {
        if (starts(statements[k], "COMMIT") || starts(statements[k], "END"))
            return true;
        if (starts(statements[k], "ROLLBACK"))
            return false;
    }
    return false;
}

// Whether the table a writing statement names holds `text` in one of its
// columns.
bool TableHolds(db::Connection &c, const QString &statement, const QString &text)
{
    const std::vector<db::SqlToken> tokens = db::TokenizeSql(statement.section(u'\n', 0, 0));
    QString table;
    for (size_t i = 0; i + 1 < tokens.size() && table.isEmpty(); ++i) {
        const QString word = tokens[i].text.toUpper();
        if (tokens[i].kind != db::SqlToken::Word || (word != QLatin1String("INTO") && word != QLatin1String("UPDATE")))
            continue;
        for (size_t k = i + 1; k < tokens.size(); ++k)
            if (tokens[k].kind == db::SqlToken::Word || tokens[k].kind == db::SqlToken::Quoted
                || tokens[k].kind == db::SqlToken::Bracketed) {
                table = tokens[k].text;
                break;
            } else if (tokens[k].kind != db::SqlToken::Whitespace) {
                break;
            }
    }
    if (table.isEmpty())
        return true; // no row of a table: nothing to read back
    QSqlQuery columns;
    if (!c.ExecNative(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1 = 0"), {}, &columns))
        return false;
    const QSqlRecord record = columns.record();
    QStringList tests;
    QVariantList values;
    const bool pg = c.dialect() == db::Dialect::PostgreSQL;
    for (int i = 0; i < record.count(); ++i) {
        const QString column = QLatin1Char('"') + record.fieldName(i) + QLatin1Char('"');
        tests << (pg ? QStringLiteral("strpos(CAST(%1 AS text), ?) > 0") : QStringLiteral("instr(CAST(%1 AS TEXT), ?) > 0"))
                         .arg(column);
        values << text;
    }
    QSqlQuery found;
    if (!c.ExecNative(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + tests.join(QStringLiteral(" OR ")),
                      values, &found)
        || !found.next())
        return false;
    return found.value(0).toInt() > 0;
}

struct World {
    std::unique_ptr<assettest::AssetWorld> world;
    std::unique_ptr<testsupport::StatementLog> log;
};

// The records the windows open on and the goods categories the user may
// pick goods from (the entry windows get their lines so).
bool StoreRecords(assettest::AssetWorld &w)
{
    return testsupport::StoreSweepRecords(w, {Q("UPDATE 员工信息 SET 商品权限 = ',10,11,12' WHERE 编号 = '1000009'")});
}

// A fresh fixture with the records the windows open on, every right, the
// program's windows and the engine's log.
World FreshWorld(db::Dialect dialect)
{
    World w;
    w.world = std::make_unique<assettest::AssetWorld>(dialect);
    if (!w.world->ok() || !StoreRecords(*w.world)) {
        ADD_FAILURE() << "no fixture: " << S(w.world->error());
        return w;
    }
    testsupport::PrepareEveryWindow(*w.world);
    w.log = std::make_unique<testsupport::StatementLog>(MainConnection);
    EXPECT_TRUE(w.log->ok()) << S(w.log->error());
    return w;
}

} // namespace

TEST(TypedTexts, EveryTextFieldAndCellOfEveryWindowStoresWhatItShowsOrRefusesIt)
{
    const QString plain = Q("普通文字");
    std::map<QString, std::vector<Field>> withFields;
    std::set<QString> found;
    {
        // The door, once: it is the same on every engine.
        assettest::AssetWorld w(db::Dialect::SQLite);
        ASSERT_TRUE(w.ok()) << S(w.error());
        ASSERT_TRUE(StoreRecords(w));
        Boxes boxes;
        DoorSweep door(boxes);
        const qsizetype windows = testsupport::ForEveryRegisteredWindow(w, [&](const QString &name, QWidget *window) {
            FillTheRest(window);
            AddLines(window);
            door.Window(name, window);
        });
        EXPECT_GT(windows, 40);
        withFields = door.withFields;
        found = door.found;

        for (const auto &[field, caption] : door.captions)
            EXPECT_FALSE(caption.isEmpty()) << S(field);
    }

    ui::SetModalStyle(ui::ModalStyle::NonBlocking);
    std::set<QString> stored; // the windows whose saves stored the texts
    FOR_EACH_BACKEND(dialect)
    {
        // Each save its own plain text: no save meets the one before it
        // as a duplicate.
        int serial = 0;
        const auto nextPlain = [&]() -> QString { return plain + QString::number(++serial); };
        for (const auto &entry : withFields) {
            const QString &name = entry.first;
            const std::vector<Field> &fields = entry.second;
            SCOPED_TRACE(S(name));
            World world = FreshWorld(dialect);
            if (!world.log)
                return;
            Boxes boxes;
            const auto save = [&](const std::set<QString> &skip, const QString *text) {
                const QString p = nextPlain();
                return Save(name, fields, skip, p, text ? *text : p, boxes, *world.log);
            };
            // A field whose save refuses the plain text (a date, a number
            // of a document) keeps what the window gave it, so that the
            // save goes through with the others.
            std::set<QString> skip;
            SaveRun before;
            for (;;) {
                before = save(skip, nullptr);
                bool refused = false;
                for (const Field &f : fields)
                    for (const QString &m : before.messages)
                        if (!skip.count(f.key) && !f.caption.isEmpty() && m.contains(f.caption)) {
                            skip.insert(f.key);
                            refused = true;
                        }
                if (!refused)
                    break;
                world = World();
                world = FreshWorld(dialect);
                if (!world.log)
                    return;
            }
            const SaveRun fresh = before;
            for (const HostileText &h : HostileTexts()) {
                SCOPED_TRACE(h.what);
                SaveRun run = save(skip, &h.typed);
                SaveRun after = save(skip, nullptr);
                for (const QString &m : run.messages)
                    EXPECT_FALSE(CarriesAnSqlError(m)) << S(m);
                // A field that refused the text holds what it held.
                if (h.refused)
                    for (const auto &[key, shown] : run.shown)
                        EXPECT_EQ(shown, run.plain) << S(key);
                const QString shown = h.refused ? run.plain : ui::WithoutNul(h.typed);
                QStringList forms = StoredForms(shown);
                forms << StoredForms(QString(shown).replace(QChar(QChar::LineSeparator), QLatin1Char('\n')));
                QString why;
                std::vector<std::pair<qsizetype, QString>> written;
                bool same = SameSave(before, run, forms, &why, &written)
                    || SameSave(after, run, forms, &why, &written);
                const bool fellBack = !same;
                if (fellBack) {
                    // The saves before moved the records on (a loan taken,
                    // a document approved): the same save on a fresh
                    // fixture, against the plain save on a fresh fixture.
                    world = World();
                    world = FreshWorld(dialect);
                    if (!world.log)
                        return;
                    run = save(skip, &h.typed);
                    same = SameSave(fresh, run, forms, &why, &written);
                }
                EXPECT_TRUE(same) << S(why);
                // What the save wrote for good is in the rows.
                for (const auto &[i, form] : written)
                    if (Committed(run.statements, i)) {
                        EXPECT_TRUE(TableHolds(MainConnection, run.statements[i], form))
                            << "not stored: " << S(form) << " by " << S(run.statements[i]);
                        stored.insert(name);
                    }
                // A text no field took never reached a statement.
                if (h.refused)
                    for (const QString &statement : run.all)
                        EXPECT_FALSE(statement.contains(QChar(QChar::ReplacementCharacter))) << S(statement);
                if (fellBack) {
                    world = World();
                    world = FreshWorld(dialect);
                    if (!world.log)
                        return;
                    after = save(skip, nullptr);
                }
                before = after;
            }
        }
    }

    ui::SetModalStyle(ui::ModalStyle::Blocking);

    // The sweep found the text fields and cells by itself; among them those
    // of each family of windows.
    const QStringList at = {
        Q("AddUnitWindow/编辑框1"),
        Q("EditWarehouseWindow/编辑框1"),
        Q("AddGoodsCategoryWindow/Edit_分类名"),
        Q("GoodsEditWindow/Edit_商品名称"),
        Q("GoodsEditWindow/Edit_商品规格"),
        Q("GoodsEditWindow/CB_单位/edit"),
        Q("PackageEditWindow/Grid_原料/摘要"),
        Q("PartnerEditWindow/Edit_地址"),
        Q("EmployeeWindow/Edit_姓名"),
        Q("StockInWindow/Edit_备注"),
        Q("StockInWindow/DocumentGrid/摘要"),
        Q("PurchaseStockInApprovalWindow/DocumentGrid/摘要"),
        Q("AssetEditWindow/Edit_规格"),
        Q("AssetEditWindow/AccessoryGrid/备注"),
        Q("AssetRepairWindow/Edit_修理原因"),
        Q("AssetDisposalWindow/Edit_备注"),
        Q("FlowSettingsWindow/Edit_流程名称"),
        Q("ReportDesignerWindow/query"),
        Q("GoodsWindow/Edit_搜索"),
    };
    QStringList all(found.begin(), found.end());
    for (const QString &expected : at)
        EXPECT_TRUE(all.contains(expected)) << S(expected) << " not found among " << S(all.join(Q(", ")));
    // The saves of each family stored what their fields showed.
    for (const char *window : {"AddGoodsCategoryWindow", "GoodsEditWindow", "PackageEditWindow", "PartnerEditWindow",
                               "StockInWindow", "ProductionStockInWindow", "RequisitionWindow", "AssetRepairWindow",
                               "AddCompanyWindow"})
        EXPECT_TRUE(stored.count(Q(window))) << window << " stored none of the texts";
    登录信息 = LoginRecord();
}
