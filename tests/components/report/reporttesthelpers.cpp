/*
 * Gives the report tests their inputs and readers: an in-memory grid, a preview catcher, a
 * temporary program folder, and functions that pick texts from laid-out pages or feed a report.
 * The catcher and the folder change state of the whole process, the preview hook and VEDARUD_HOME,
 * in their constructors and put it back in their destructors. They therefore belong in a test's
 * local scope, built before the print that relies on them.
 */
#include "tests/components/report/reporttesthelpers.h"

#include "components/report/preview.h"

#include <QDir>
#include <QFile>

namespace testsupport {

TableGrid::TableGrid(const QStringList &titles, const QList<QStringList> &rows, int fixedCols)
    : m_fixedCols(fixedCols)
{
    m_cells.push_back(titles);
    for (const QStringList &row : rows)
        m_cells.push_back(row);
}

PreviewCatcher::PreviewCatcher()
{
    // The hook captures this, so the object must stay where it was built until its destructor puts
    // the previous hook back. pages is replaced by each preview, while count adds up.
    m_previous = report::SetPreviewHook([this](report::Report &report, bool modal) {
        ++count;
        lastModal = modal;
        pages = report.Pages();
    });
}

PreviewCatcher::~PreviewCatcher() { report::SetPreviewHook(std::move(m_previous)); }

ProgramFolderWithTemplates::ProgramFolderWithTemplates()
{
    // Kept apart from the value, because qgetenv returns an empty array both for an unset variable
    // and for an empty one.
    m_hadHome = qEnvironmentVariableIsSet("VEDARUD_HOME");
    m_oldHome = qgetenv("VEDARUD_HOME");
    if (!m_dir.isValid())
        return;
    qputenv("VEDARUD_HOME", QFile::encodeName(m_dir.path()));
    QDir(m_dir.path()).mkpath(QStringLiteral("Reports"));
    m_ok = true;
    for (const char *name : {"cg.grf", "XT.grf"}) {
        const QString from = QStringLiteral(VEDARUD_TEMPLATE_DIR "/") + QLatin1String(name);
        // The copy stands first so that it runs even after an earlier failure, while m_ok stays
        // false.
        m_ok = QFile::copy(from, templatePath(QLatin1String(name))) && m_ok;
    }
}

ProgramFolderWithTemplates::~ProgramFolderWithTemplates()
{
    if (m_hadHome)
        qputenv("VEDARUD_HOME", m_oldHome);
    else
        qunsetenv("VEDARUD_HOME");
}

QString ProgramFolderWithTemplates::templatePath(const QString &name) const
{
    return m_dir.path() + QStringLiteral("/Reports/") + name;
}

QStringList PageTexts(const report::LaidOutPage &page, const QString &band)
{
    QStringList texts;
    for (const report::PageItem &item : page.items) {
        if (item.kind == report::PageItem::Kind::Text && (band.isEmpty() || item.band == band))
            texts.append(item.text);
    }
    return texts;
}

std::vector<report::PageItem> TextItems(const report::LaidOutPage &page, const QString &band,
                                        int record)
{
    std::vector<report::PageItem> items;
    for (const report::PageItem &item : page.items) {
        if (item.kind == report::PageItem::Kind::Text && item.band == band
            && (record < 0 || item.record == record))
            items.push_back(item);
    }
    return items;
}

void FillOnFetch(report::Report &report, const QStringList &fields,
                 const QList<QStringList> &records)
{
    for (const QString &f : fields)
        report.DetailGrid().Recordset().AddField(f);
    // fields and records are captured by copy, so the caller's lists may go; report is held by
    // reference and is also the context object, which ends the connection with it.
    QObject::connect(&report, &report::Report::FetchRecord, &report, [&report, fields, records] {
        report::ReportRecordset &rs = report.DetailGrid().Recordset();
        for (const QStringList &record : records) {
            rs.Append();
            for (int i = 0; i < fields.size(); ++i)
                rs.Fields().Item(fields.at(i)).SetAsString(record.value(i));
            rs.Post();
        }
    });
}

report::ColumnModel Column(const QString &name, double width, int align)
{
    report::ColumnModel c;
    c.name = c.title = c.field = name;
    c.width = width;
    c.contentCell.align = align;
    return c;
}

} // namespace testsupport
