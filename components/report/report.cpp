/*
 * Runs a report from its template model: it loads or saves the template, fills the record set by a
 * query or through signal handlers, and hands the records to the layout code. Columns, grid
 * settings and parameters are thin views of the one model the report holds, so a change made
 * through them shows at the next layout. Generate empties and refills the records and marks the
 * pages as due; Pages lays them out on demand. Each row is a list of strings addressed by field
 * index, and the rows are shared with page sources and copied before a change.
 */
#include "components/report/report.h"

#include "components/base/databasefiles.h"

#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "components/db/sqltranslator.h"
#include "components/report/render.h"
#include "components/report/templateformat.h"
#include "components/ui/messagebox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QWidget>

namespace report {

// ---- fields ----

QString Field::Name() const
{
    return m_recordset ? m_recordset->FieldName(m_index) : QString();
}

int Field::Type() const { return m_recordset ? m_recordset->FieldType(m_index) : FieldText; }

QString Field::AsString() const
{
    return m_recordset ? m_recordset->fieldValue(m_index) : QString();
}

void Field::SetAsString(const QString &text)
{
    if (m_recordset)
        m_recordset->setFieldValue(m_index, text);
}

// Surrounding spaces are dropped, and text that is no number reads as 0. Digit grouping is not
// understood: " 12.50 " gives 12.5 but "1,234" gives 0.
double Field::AsFloat() const { return AsString().trimmed().toDouble(); }

// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is stored as "0.3", not
// "0.30000000000000004".
void Field::SetAsFloat(double value) { SetAsString(QString::number(value, 'g', 15)); }

Field FieldList::Item(const QString &name) const
{
    const int i = m_recordset->FieldIndex(name);
    return i < 0 ? Field() : Field(m_recordset, i);
}

Field FieldList::Item(int index) const
{
    // Callers count from 1, the record set from 0: with three fields, Item(3) refers to index 2,
    // while Item(0) and Item(4) give a null field.
    return index >= 1 && index <= m_recordset->FieldCount() ? Field(m_recordset, index - 1)
                                                            : Field();
}

int FieldList::Count() const { return m_recordset->FieldCount(); }

// ---- record set ----

QString ReportRecordset::QuerySQL() const { return m_report->m_model.recordset.query; }

void ReportRecordset::SetQuerySQL(const QString &sql) { m_report->m_model.recordset.query = sql; }

// A name already declared keeps its position and spelling and only takes the new type, so the
// cells of existing rows still match their fields.
void ReportRecordset::AddField(const QString &name, int type)
{
    std::vector<FieldModel> &fields = m_report->m_model.recordset.fields;
    for (FieldModel &f : fields) {
        if (f.name.compare(name, Qt::CaseInsensitive) == 0) {
            f.type = type;
            return;
        }
    }
    fields.push_back({name, type});
}

int ReportRecordset::FieldCount() const
{
    return int(m_report->m_model.recordset.fields.size() + m_extraFields.size());
}

// Template fields come first and query-only fields follow, so an index past the template's is
// shifted down by their number: with three template fields, index 4 is the second extra field.
// FieldType must split the index the same way.
QString ReportRecordset::FieldName(int index) const
{
    const auto &fields = m_report->m_model.recordset.fields;
    if (index >= 0 && index < int(fields.size()))
        return fields[size_t(index)].name;
    index -= int(fields.size());
    return index >= 0 && index < int(m_extraFields.size()) ? m_extraFields[size_t(index)].name
                                                           : QString();
}

int ReportRecordset::FieldType(int index) const
{
    const auto &fields = m_report->m_model.recordset.fields;
    if (index >= 0 && index < int(fields.size()))
        return fields[size_t(index)].type;
    index -= int(fields.size());
    return index >= 0 && index < int(m_extraFields.size()) ? m_extraFields[size_t(index)].type
                                                           : FieldText;
}

int ReportRecordset::FieldIndex(const QString &name) const
{
    const int n = FieldCount();
    for (int i = 0; i < n; ++i) {
        if (FieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString ReportRecordset::Value(int record, int field) const
{
    if (record < 0 || record >= int(m_records->size()))
        return QString();
    const QStringList &row = (*m_records)[size_t(record)];
    return field >= 0 && field < row.size() ? row.at(field) : QString();
}

void ReportRecordset::Append()
{
    if (m_editing)
        Post();
    m_pending = QStringList();
    m_editing = true;
}

// m_pending reaches only as far as the highest field set, so the row is padded to the full field
// count: with four fields and only index 1 set, two cells become four. The new row becomes the
// current one. Without an open Append nothing happens, which lets Generate call this
// unconditionally.
void ReportRecordset::Post()
{
    if (!m_editing)
        return;
    QStringList row = m_pending;
    while (row.size() < FieldCount())
        row.append(QString());
    writableRecords().push_back(row);
    m_current = int(m_records->size()) - 1;
    m_pending.clear();
    m_editing = false;
}

void ReportRecordset::Cancel()
{
    m_pending.clear();
    m_editing = false;
}

void ReportRecordset::MoveTo(int record)
{
    // std::clamp needs an upper bound not below the lower one, and an empty list would give it -1.
    // With ten records, MoveTo(12) stops at 9.
    if (m_records->empty())
        m_current = 0;
    else
        m_current = std::clamp(record, 0, int(m_records->size()) - 1);
}

// During an Append the fields read the pending record, not the current one, so a field not set yet
// reads as empty.
QString ReportRecordset::fieldValue(int index) const
{
    if (m_editing)
        return index < m_pending.size() ? m_pending.at(index) : QString();
    return Value(m_current, index);
}

void ReportRecordset::setFieldValue(int index, const QString &text)
{
    if (index < 0)
        return;
    if (m_editing) {
        while (m_pending.size() <= index)
            m_pending.append(QString());
        m_pending[index] = text;
        return;
    }
    // Outside an Append the current record is changed in place.
    if (m_current >= 0 && m_current < int(m_records->size())) {
        QStringList &row = writableRecords()[size_t(m_current)];
        while (row.size() <= index)
            row.append(QString());
        row[index] = text;
    }
}

// A count above one means that a page source still reads these rows, so they are cloned and the
// record set goes on with the clone. Fetch the reference anew for each change: one kept from
// before a PageSource call would write into the shared rows.
std::vector<QStringList> &ReportRecordset::writableRecords()
{
    if (m_records.use_count() > 1)
        m_records = std::make_shared<std::vector<QStringList>>(*m_records);
    return *m_records;
}

void ReportRecordset::clearRecords()
{
    // A fresh list is assigned instead of emptying the old one, since a page source may still hold
    // that one.
    m_records = std::make_shared<std::vector<QStringList>>();
    m_extraFields.clear();
    m_pending.clear();
    m_editing = false;
    m_current = 0;
}

// ---- columns, detail grid, parameters ----

int ColumnList::Count() const { return int(m_report->m_model.grid.columns.size()); }

// The pointer leads into the model's vector; adding or clearing columns, or replacing the model,
// can leave it dangling.
ColumnModel *ColumnList::Item(int index)
{
    auto &columns = m_report->m_model.grid.columns;
    return index >= 1 && index <= int(columns.size()) ? &columns[size_t(index - 1)] : nullptr;
}

ColumnModel *ColumnList::Item(const QString &name)
{
    for (ColumnModel &c : m_report->m_model.grid.columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

ColumnModel *ColumnList::Add(const QString &name, const QString &title, const QString &field,
                             double width)
{
    ColumnModel c;
    c.name = name;
    c.title = title;
    c.field = field;
    c.width = width;
    auto &columns = m_report->m_model.grid.columns;
    columns.push_back(c);
    return &columns.back();
}

void ColumnList::Clear() { m_report->m_model.grid.columns.clear(); }

// The pointer is stored but not used here, which matters because Report's constructor builds the
// grid before the report itself is complete.
DetailGrid::DetailGrid(Report *report) : m_report(report), m_recordset(report) {}

report::ColumnTitle DetailGrid::ColumnTitle() { return report::ColumnTitle(&m_report->Model().grid); }

int DetailGrid::BorderStyles() const { return m_report->Model().grid.borderStyles; }

void DetailGrid::SetBorderStyles(int bits) { m_report->Model().grid.borderStyles = bits; }

FontSpec &DetailGrid::Font() { return m_report->Model().grid.font; }

int DetailGrid::PrintAdaptMethod() const { return m_report->Model().grid.printAdaptMethod; }

void DetailGrid::SetPrintAdaptMethod(int method) { m_report->Model().grid.printAdaptMethod = method; }

bool DetailGrid::PrintAdaptFitText() const { return m_report->Model().grid.printAdaptFitText; }

void DetailGrid::SetPrintAdaptFitText(bool on) { m_report->Model().grid.printAdaptFitText = on; }

ParameterModel *ParameterList::Item(const QString &name)
{
    for (ParameterModel &p : m_model->parameters) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

// Adding "Date" when "date" exists replaces its value, keeps the old spelling and returns the same
// entry. A new entry can move the vector, so pointers from earlier calls must not be kept.
ParameterModel *ParameterList::Add(const QString &name, const QString &value)
{
    if (ParameterModel *existing = Item(name)) {
        existing->value = value;
        return existing;
    }
    m_model->parameters.push_back({name, value});
    return &m_model->parameters.back();
}

// ---- paths and query check ----

QString ResolveReportPath(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.isEmpty() || QFileInfo::exists(p))
        return p;
    // Walk the path and take each missing piece in the letter case it has on disk.
    const bool absolute = p.startsWith(QLatin1Char('/'));
    const QStringList pieces = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    for (int i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        // The first piece of a relative path stands alone, and the root already ends in a slash,
        // so neither gets an extra one.
        auto join = [&current](const QString &name) {
            if (current.isEmpty())
                return name;
            return current.endsWith(QLatin1Char('/')) ? QString(current + name)
                                                      : QString(current + QLatin1Char('/') + name);
        };
        QString candidate = join(piece);
        if (!QFileInfo::exists(candidate)) {
            const QDir dir(current.isEmpty() ? QStringLiteral(".") : current);
            const QStringList entries =
                dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString &entry : entries) {
                if (entry.compare(piece, Qt::CaseInsensitive) == 0) {
                    candidate = join(entry);
                    break;
                }
            }
        }
        // A piece with no match stays as written, so a path to a file not yet created still works
        // for SaveToFile: "reports/new.grf" becomes "Reports/new.grf" when only the folder exists.
        current = candidate;
    }
    return current;
}

// A statement is counted at its first real token after the start or a ";": "SELECT 1;" gives one,
// "SELECT 1; SELECT 2" two, and an empty text or a lone ";" none, so only the first passes.
// Leading comments are skipped, but a leading "(" is refused because the first token has to be
// SELECT or WITH.
bool IsSingleSelect(const QString &sql)
{
    int statements = 0;
    bool inStatement = false;
    bool firstWordChecked = false;
    bool startsWithSelect = false;
    for (const db::SqlToken &t : db::TokenizeSql(sql)) {
        if (t.kind == db::SqlToken::Whitespace || t.kind == db::SqlToken::Comment)
            continue;
        if (t.kind == db::SqlToken::Punct && t.text == QLatin1String(";")) {
            inStatement = false;
            continue;
        }
        if (!inStatement) {
            inStatement = true;
            ++statements;
        }
        if (!firstWordChecked) {
            firstWordChecked = true;
            startsWithSelect = t.kind == db::SqlToken::Word
                               && (t.text.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0
                                   || t.text.compare(QLatin1String("WITH"), Qt::CaseInsensitive) == 0);
        }
    }
    return statements == 1 && startsWithSelect;
}

// ---- the report ----

Report::Report(QObject *parent)
    : QObject(parent), m_detailGrid(std::make_unique<report::DetailGrid>(this))
{
}

Report::~Report()
{
    // The pointer is null once the window has been destroyed, and deleting null does nothing.
    // Deleting it here removes the window while the model and records still exist.
    delete m_preview.data();
}

void Report::Clear()
{
    m_model = ReportModel();
    m_detailGrid->Recordset().clearRecords();
    m_pages.clear();
    m_pagesDue = false;
    m_filePath.clear();
    m_failedPath.clear();
    m_loadFailure.clear();
}

// Unlike Clear, this keeps m_filePath. Resetting the failure fields lets a report whose load
// failed run again with the new model.
void Report::SetModel(const ReportModel &model)
{
    m_model = model;
    m_detailGrid->Recordset().clearRecords();
    m_pages.clear();
    m_pagesDue = false;
    m_failedPath.clear();
    m_loadFailure.clear();
}

void Report::CopyFrom(const Report &other)
{
    SetModel(other.m_model);
}

void Report::SetDesignPaperWidth(double width)
{
    if (width > 0)
        m_model.page.paperWidth = width;
}

bool Report::LoadFromFile(const QString &path)
{
    const QString resolved = ResolveReportPath(path);
    // This comes before any failure is recorded, because it would wipe m_failedPath and
    // m_loadFailure.
    Clear();
    auto fail = [&](const QString &reason) {
        m_failedPath = resolved.isEmpty() ? path : resolved;
        m_loadFailure = reason;
        return false;
    };
    // Reading the open database would drop its locks.
    if (const QString refusal = base::DatabaseFileRefusal(resolved); !refusal.isEmpty())
        return fail(refusal);
    QFile file(resolved);
    if (resolved.isEmpty() || !file.open(QIODevice::ReadOnly))
        return fail(resolved.isEmpty() ? QStringLiteral("no file is named") : file.errorString());
    // The template is parsed into a local model, so one that fails half way leaves nothing behind
    // in m_model.
    ReportModel model;
    QString reason;
    if (!TemplateFromJson(file.readAll(), model, &reason))
        return fail(reason);
    m_model = std::move(model);
    m_filePath = resolved;
    return true;
}

bool Report::SaveToFile(const QString &path)
{
    m_saveFailure.clear();
    const QString resolved = ResolveReportPath(path);
    if (resolved.isEmpty()) {
        m_saveFailure = QStringLiteral("no file is named");
        return false;
    }
    // The new file would take the database's name (or its write-ahead log's).
    if (const QString refusal = base::DatabaseFileRefusal(resolved); !refusal.isEmpty()) {
        m_saveFailure = refusal;
        return false;
    }
    // QSaveFile writes a temporary file and replaces the target only on commit, so a failed save
    // leaves the previous template intact. It also remembers a write error and makes commit fail,
    // hence no check on the write itself.
    QSaveFile file(resolved);
    if (!file.open(QIODevice::WriteOnly)) {
        m_saveFailure = file.errorString();
        return false;
    }
    file.write(TemplateToJson(m_model));
    if (!file.commit()) {
        m_saveFailure = file.errorString();
        return false;
    }
    m_filePath = resolved;
    return true;
}

void Report::showFailure(const QString &description)
{
    ui::MsgBox(QStringLiteral("程序出错了，出错信息：\r\n") + description, QString(),
               ui::Icon::Information);
}

// Each false return has already shown its message, so Generate adds none.
bool Report::runQuery(const QString &sql)
{
    if (!IsSingleSelect(sql)) {
        showFailure(QStringLiteral("报表查询只能是一条SELECT语句"));
        return false;
    }
    ReportRecordset &rs = m_detailGrid->Recordset();
    const QString connectionText = rs.ConnectionString();
    if (connectionText.trimmed().isEmpty()) {
        showFailure(QStringLiteral("报表没有数据库连接"));
        return false;
    }
    // The report's own connection: opened from the connection text once and
    // kept while the report lives, read-only, so a template's query (which
    // any user may edit in the designer) can never change data. One of the
    // program's data connections: a database replaced under it is told.
    if (!m_connection || !m_connection->IsOpen() || m_connectionOpenedWith != connectionText) {
        m_connection = std::make_unique<db::Connection>();
        m_connection->SetReadOnly(true);
        m_connection->SetDataConnection(true);
        m_connectionOpenedWith = connectionText;
        if (!m_connection->Open(connectionText)) {
            const QString error = m_connection->ErrorDescription();
            // With the failed connection dropped, the next run tries to open it again.
            m_connection.reset();
            showFailure(error);
            return false;
        }
    }
    // A read-only transaction, rolled back afterwards: nothing a query does
    // to the session (set_config and the like) outlives it. Begun as a plain
    // statement: the connection's own transactions put every statement under
    // a savepoint, whose release would cut a PostgreSQL result short.
    const bool postgres = m_connection->dialect() == db::Dialect::PostgreSQL;
    if (!m_connection->ExecNative(postgres ? QStringLiteral("START TRANSACTION READ ONLY")
                                           : QStringLiteral("BEGIN"))) {
        showFailure(m_connection->ErrorDescription());
        return false;
    }
    db::Recordset records;
    const bool ok = records.Open(sql, m_connection.get());
    // Read before the ROLLBACK, which runs on the same connection and could replace the query's
    // own error.
    const QString error = m_connection->ErrorDescription();
    m_connection->ExecNative(QStringLiteral("ROLLBACK"));
    if (!ok) {
        showFailure(error);
        return false;
    }

    // Map the query's columns on the fields; columns the template does not
    // name become fields of this run.
    std::vector<int> target;
    for (int c = 0; c < records.FieldCount(); ++c) {
        const QString name = records.FieldName(c);
        // The lookup also sees extra fields pushed for earlier columns, so two query columns of
        // one name share a field and the later one's text remains.
        int i = rs.FieldIndex(name);
        if (i < 0) {
            // An extra field is numeric when there is at least one record and each cell is null or
            // a number; the first other value ends the scan. Without records the column counts as
            // text.
            bool numeric = records.RecordCount() > 0;
            for (int r = 0; r < records.RecordCount() && numeric; ++r) {
                const QVariant &v = records.Cell(r, c);
                const int type = v.typeId();
                numeric = v.isNull() || type == QMetaType::Int || type == QMetaType::LongLong
                          || type == QMetaType::Double || type == QMetaType::UInt
                          || type == QMetaType::ULongLong;
            }
            rs.m_extraFields.push_back({name, numeric ? FieldNumber : FieldText});
            i = rs.FieldCount() - 1;
        }
        target.push_back(i);
    }
    // Taken after the mapping, because extra fields raise the count. Fields the query does not
    // return keep the empty text each row starts with.
    const int fieldCount = rs.FieldCount();
    std::vector<QStringList> &rows = rs.writableRecords();
    const std::shared_ptr<const db::RecordsetData> read = records.Data();
    const qsizetype count = read ? read->rowCount : 0;
    rows.reserve(size_t(count));
    for (qsizetype r = 0; r < count; ++r) {
        QStringList row(fieldCount);
        QString *texts = row.data();
        for (int c = 0; c < int(target.size()); ++c)
            texts[target[size_t(c)]] = db::FieldValue::TextOf(read->cell(r, c));
        rows.push_back(std::move(row));
    }
    return true;
}

bool Report::Generate()
{
    if (LoadFailed()) {
        ui::MsgBox(QStringLiteral("报表模板加载失败：") + m_failedPath, QString(),
                   ui::Icon::Warning);
        return false;
    }
    ReportRecordset &rs = m_detailGrid->Recordset();
    // A handler may still set the query or the connection here, so both are read afterwards.
    // Records appended at this point are dropped by the clearing that follows.
    Q_EMIT Initialize();
    rs.clearRecords();
    bool ok = true;
    const QString query = rs.QuerySQL();
    if (!query.trimmed().isEmpty())
        ok = runQuery(query);
    else
        Q_EMIT FetchRecord();
    rs.Post(); // a record left pending by the handler
    if (!ok)
        rs.clearRecords();
    // Post moves the current record to the last one; the run ends on the first.
    rs.m_current = 0;
    // Marked before the signals below, so a handler that asks for Pages gets this run's pages and
    // not the previous ones.
    Relayout();
    Q_EMIT ProcessEnd();
    if (ok)
        Q_EMIT Generated();
    return ok;
}

void Report::Relayout() { m_pagesDue = true; }

namespace {

QStringList FieldNames(const ReportRecordset &rs)
{
    QStringList names;
    for (int i = 0; i < rs.FieldCount(); ++i)
        names.append(rs.FieldName(i));
    return names;
}

} // namespace

// The cache members are mutable so that this const method can fill them. The returned reference
// shows the cached list, whose content changes with the next layout, so do not hold on to its
// pages across a run.
const std::vector<LaidOutPage> &Report::Pages() const
{
    if (m_pagesDue) {
        const ReportRecordset &rs = m_detailGrid->Recordset();
        m_pages = LayoutReport(m_model, FieldNames(rs), rs.Records());
        m_pagesDue = false;
    }
    return m_pages;
}

// Pages already laid out are used as they are. Otherwise only the first record is passed on, one
// row even if the run fetched 5000. That result is not cached and m_pagesDue stays set, since it
// is not the full report.
LaidOutPage Report::HeaderPage() const
{
    if (!m_pagesDue)
        return m_pages.empty() ? LaidOutPage() : m_pages.front();
    const ReportRecordset &rs = m_detailGrid->Recordset();
    std::vector<QStringList> first;
    if (!rs.Records().empty())
        first.push_back(rs.Records().front());
    const std::vector<LaidOutPage> pages = LayoutReport(m_model, FieldNames(rs), first);
    return pages.empty() ? LaidOutPage() : pages.front();
}

// Sharing the records raises the use count that writableRecords tests, which is what protects the
// stream from later changes.
std::unique_ptr<PageStream> Report::PageSource() const
{
    const ReportRecordset &rs = m_detailGrid->Recordset();
    return std::make_unique<PageStream>(m_model, FieldNames(rs), rs.SharedRecords());
}

bool Report::WritePdf(const QString &fileName) const
{
    // The temporary page source lives until WritePdfFile returns; m_pages is neither read nor
    // filled.
    return WritePdfFile(*PageSource(), fileName);
}

QWidget *Report::PreviewWindow() const { return m_preview.data(); }

void Report::SetPreviewWindow(QWidget *window)
{
    // Setting the same window again must not delete it; another window, or null, destroys the old
    // one.
    if (m_preview && m_preview.data() != window)
        delete m_preview.data();
    m_preview = window;
}

} // namespace report
