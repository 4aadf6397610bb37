#pragma once
// The report engine's report object.
//
// A report holds one template model (reportmodel.h), its record set at run
// time and the pages of its last run. The members carry the names the
// windows use: LoadFromFile, Parameters().Item(name)->SetAsString(text),
// DetailGrid().Recordset().SetQuerySQL(sql), PrintPreview(true) ...
//
// A run (Generate, and every preview, export or viewer Start/Refresh that
// starts one) emits Initialize; then, when the record set has a query, runs
// it on the report's own read-only connection, otherwise emits FetchRecord
// once for the handler to append records; and emits ProcessEnd, also after
// a failed query. A run fetches records only: the pages are laid out when
// they are first asked for (Pages(), WritePdf, a preview or print), so a
// spreadsheet export or a viewer showing the records never lays out pages
// it does not need. The viewer's header band lays out the report header
// alone (HeaderPage); a preview, a print or a PDF file lays out one page at
// a time (PageSource).
//
// Failures are reported with message boxes, never as an empty page that
// looks like "no data": a template that did not load makes the next run show
// "报表模板加载失败：" + path; a refused or failed query shows
// "程序出错了，出错信息：\r\n" + the first error description.

#include "components/report/layout.h"
#include "components/report/reportmodel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QWidget;

namespace db {
class Connection;
}

namespace report {

class Report;
class ReportRecordset;

// One field of the record set's current record. A field looked up by a name
// the record set does not have is a null field: reading gives "", writing
// does nothing.
class Field {
public:
    Field() = default;
    bool IsNull() const { return m_recordset == nullptr; }
    QString Name() const;
    int Type() const;
    QString AsString() const;
    void SetAsString(const QString &text);
    double AsFloat() const;
    void SetAsFloat(double value);

private:
    friend class ReportRecordset;
    friend class FieldList;
    Field(ReportRecordset *recordset, int index) : m_recordset(recordset), m_index(index) {}
    ReportRecordset *m_recordset = nullptr;
    int m_index = -1;
};

class FieldList {
public:
    explicit FieldList(ReportRecordset *recordset) : m_recordset(recordset) {}
    Field Item(const QString &name) const; // names without regard to case
    Field Item(int index) const;           // 1-based
    int Count() const;

private:
    ReportRecordset *m_recordset;
};

// The detail grid's record set: connection text and query, the fields, and
// the records of the last run.
class ReportRecordset {
public:
    explicit ReportRecordset(Report *report) : m_report(report) {}

    // Kept only while the report lives; never saved with the template.
    QString ConnectionString() const { return m_connectionString; }
    void SetConnectionString(const QString &text) { m_connectionString = text; }
    QString QuerySQL() const;
    void SetQuerySQL(const QString &sql);

    void AddField(const QString &name, int type = FieldText);
    FieldList Fields() { return FieldList(this); }

    // Filling in code (FetchRecord): Append, set fields, Post. Append while
    // a record is pending posts that one first.
    void Append();
    void Post();
    void Cancel();

    int RecordCount() const { return int(m_records->size()); }
    // The current record (the viewer's current row; the last posted record
    // after a run). 0-based.
    int CurrentRecord() const { return m_current; }
    void MoveTo(int record);
    void MoveFirst() { MoveTo(0); }

    // All fields in order: the template's, then query columns it does not name.
    int FieldCount() const;
    QString FieldName(int index) const; // 0-based
    int FieldType(int index) const;
    int FieldIndex(const QString &name) const; // -1 when unknown
    const std::vector<QStringList> &Records() const { return *m_records; }
    // The records shared, not copied: a page source keeps them as they are
    // now while the record set goes on (a change copies them first).
    std::shared_ptr<const std::vector<QStringList>> SharedRecords() const { return m_records; }
    QString Value(int record, int field) const;

private:
    friend class Field;
    friend class Report;
    QString fieldValue(int index) const;
    void setFieldValue(int index, const QString &text);
    void clearRecords();

    Report *m_report;
    QString m_connectionString;
    std::vector<FieldModel> m_extraFields; // query columns the template does not declare
    // The records to change: copied first while a page source shares them.
    std::vector<QStringList> &writableRecords();
    std::shared_ptr<std::vector<QStringList>> m_records = std::make_shared<std::vector<QStringList>>();
    QStringList m_pending;
    bool m_editing = false;
    int m_current = 0;
};

class ColumnList {
public:
    explicit ColumnList(Report *report) : m_report(report) {}
    int Count() const;
    ColumnModel *Item(int index); // 1-based; null outside
    ColumnModel *Item(const QString &name);
    ColumnModel *Add(const QString &name, const QString &title, const QString &field,
                     double width);
    void Clear();

private:
    Report *m_report;
};

class ColumnTitle {
public:
    explicit ColumnTitle(GridModel *grid) : m_grid(grid) {}
    int RepeatStyle() const { return m_grid->titleRepeat; }
    void SetRepeatStyle(int value) { m_grid->titleRepeat = value; }

private:
    GridModel *m_grid;
};

class DetailGrid {
public:
    explicit DetailGrid(Report *report);
    ReportRecordset &Recordset() { return m_recordset; }
    ColumnList Columns() { return ColumnList(m_report); }
    report::ColumnTitle ColumnTitle();
    int BorderStyles() const;
    void SetBorderStyles(int bits);
    FontSpec &Font();
    int PrintAdaptMethod() const;
    void SetPrintAdaptMethod(int method);
    bool PrintAdaptFitText() const;
    void SetPrintAdaptFitText(bool on);

private:
    Report *m_report;
    ReportRecordset m_recordset;
};

class Printer {
public:
    explicit Printer(PageModel *page) : m_page(page) {}
    int PaperOrientation() const { return m_page->orientation; }
    void SetPaperOrientation(int value) { m_page->orientation = value == 2 ? 2 : 1; }

private:
    PageModel *m_page;
};

class ParameterList {
public:
    explicit ParameterList(ReportModel *model) : m_model(model) {}
    // Null when the template has no parameter of that name.
    ParameterModel *Item(const QString &name);
    int Count() const { return int(m_model->parameters.size()); }
    ParameterModel *Add(const QString &name, const QString &value = QString());

private:
    ReportModel *m_model;
};

class Report : public QObject {
    Q_OBJECT
public:
    explicit Report(QObject *parent = nullptr);
    ~Report() override;

    // Back to an empty report (A4 portrait, no columns, no records); the
    // connection string stays.
    void Clear();

    // Loads a template; false with a reason (LoadFailure). A failed load
    // leaves an empty report that refuses to run with a message.
    bool LoadFromFile(const QString &path);
    QString LoadFailure() const { return m_loadFailure; }
    bool LoadFailed() const { return !m_failedPath.isEmpty(); }
    // Writes the whole model (never the connection string); false with a reason.
    bool SaveToFile(const QString &path);
    QString SaveFailure() const { return m_saveFailure; }
    // The path of the last successful load or save.
    QString FilePath() const { return m_filePath; }

    QString Title() const { return m_model.title; }
    void SetTitle(const QString &title) { m_model.title = title; }
    report::Printer Printer() { return report::Printer(&m_model.page); }
    double DesignPaperWidth() const { return m_model.page.paperWidth; }
    void SetDesignPaperWidth(double width);
    static double PixelsToUnit(double pixels) { return report::PixelsToUnit(pixels); }

    ParameterList Parameters() { return ParameterList(&m_model); }
    BandModel &ReportHeader() { return m_model.reportHeader; }
    BandModel &PageHeader() { return m_model.pageHeader; }
    BandModel &ReportFooter() { return m_model.reportFooter; }
    BandModel &PageFooter() { return m_model.pageFooter; }
    report::DetailGrid &DetailGrid() { return *m_detailGrid; }
    // The detail grid of the generated report; its record set stands on the
    // viewer's current row.
    report::DetailGrid &RunningDetailGrid() { return *m_detailGrid; }

    // Runs the report (see the top of this file). False when the template
    // did not load or the query was refused or failed.
    bool Generate();
    // The pages of the last run, laid out at the first call after it.
    const std::vector<LaidOutPage> &Pages() const;
    // The first page as far as the report header goes: the header band laid
    // out over the first record alone.
    LaidOutPage HeaderPage() const;
    // The pages are laid out again from the current records (after a column
    // change) at the next Pages(), without running the query.
    void Relayout();
    // True while the records of the last run are not laid out as pages yet
    // (the next Pages() does it).
    bool PagesPending() const { return m_pagesDue; }
    // The pages of the last run, to be laid out one at a time: over a copy
    // of the template and the records as they are now, so a later run or
    // column change leaves it as it was (preview, printing, PDF).
    std::unique_ptr<PageStream> PageSource() const;

    // Runs the report and shows the print preview: modal, or modeless and
    // owned by this report. False when nothing could be shown.
    bool PrintPreview(bool modal);
    // Export type 1: spreadsheet (".xls" in the name becomes ".xlsx"); type
    // 5: PDF. The options dialog is not offered; the file is opened
    // afterwards when asked and a desktop is present. When it cannot be
    // opened (no desktop, no program for it) the user is told where it was
    // written: "文件已导出到：" + path. A failed write shows "导出文件失败：" +
    // path.
    bool ExportDirect(int type, const QString &fileName, bool showOptions = false,
                      bool openFile = false);
    // Writes the pages of the last run as PDF, one page at a time.
    bool WritePdf(const QString &fileName) const;

    ReportModel &Model() { return m_model; }
    const ReportModel &Model() const { return m_model; }
    void SetModel(const ReportModel &model);
    // Takes another report's model (the designer's report into a save report).
    void CopyFrom(const Report &other);

    // The modeless preview window, while it is open.
    QWidget *PreviewWindow() const;
    void SetPreviewWindow(QWidget *window);

Q_SIGNALS:
    void Initialize();
    void FetchRecord();
    void ProcessEnd();
    void Generated(); // after a run that produced records and pages

private:
    friend class ReportRecordset;
    friend class ColumnList;
    bool runQuery(const QString &sql);
    void showFailure(const QString &description);

    ReportModel m_model;
    std::unique_ptr<report::DetailGrid> m_detailGrid;
    std::unique_ptr<db::Connection> m_connection;
    QString m_connectionOpenedWith;
    mutable std::vector<LaidOutPage> m_pages;
    mutable bool m_pagesDue = false; // records changed since the last layout
    QString m_filePath;
    QString m_failedPath;
    QString m_loadFailure;
    QString m_saveFailure;
    QPointer<QWidget> m_preview;
};

// A template path as the windows write it: "\" becomes "/", and a folder or
// file that does not exist in that letter case is looked up without regard
// to case ("\reports\mx.grf" finds "Reports/mx.grf").
QString ResolveReportPath(const QString &path);

// One statement that is a SELECT (or WITH ... SELECT); tokens, not text, so
// a ";" inside a literal is no second statement.
bool IsSingleSelect(const QString &sql);

} // namespace report
