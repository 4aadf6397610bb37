#pragma once
// The report designer: a structured editor over a template model (page,
// parameters, query and fields, bands with their boxes, the detail's columns
// or form) with a live preview of page 1. It is not free drawing.
//
// Its own Open emits OpenReport after the file is loaded. Its own Save and
// Save As emit SaveReport first; a handler that sets DefaultAction to false
// cancels that save. Any edit sets Dirty; Open and a successful save clear
// it. Post commits the editor in use into the model; a number box that
// refuses what was typed into it stops the save.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QScrollArea;
class QTimer;

namespace report {

class Report;
class DesignerPanel;

class ReportDesigner : public QWidget {
    Q_OBJECT
public:
    explicit ReportDesigner(QWidget *parent = nullptr);
    ~ReportDesigner() override;

    bool Dirty() const { return m_dirty; }
    // A handler that cancelled the save and wrote the report itself marks
    // the edits as saved.
    void SetSaved() { m_dirty = false; }
    bool DefaultAction() const { return m_defaultAction; }
    void SetDefaultAction(bool on) { m_defaultAction = on; }
    // Commits the cell or field being edited into the report, and reads a
    // number typed into a box: false when the box refused it (its message
    // shown; it shows its previous value again, and that is committed).
    bool Post();
    // The designer's report (its model is what the editors show).
    report::Report *Report() const { return m_report.get(); }

    // The designer's own file actions. Open and SaveAs ask for a file name
    // when none is given.
    bool Open(const QString &path = QString());
    bool Save();
    bool SaveAs(const QString &path = QString());
    // Starts a new, empty template.
    void New();
    // Where the file dialogs of templates start: the folder of the template
    // being edited, else the templates' folder "Reports/" beside the program.
    QString TemplateFolder() const;

    // The preview of page 1, as last drawn (tests look at it): the page's
    // width fills the preview pane.
    QImage PreviewImage() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void OpenReport();
    void SaveReport();

private:
    void loadEditors();
    void onEdited();
    void updatePreview();
    bool writeTo(const QString &path);
    // Asks for a file name when none is given, then writes.
    bool chooseAndWrite(const QString &given);

    std::unique_ptr<report::Report> m_report;
    std::vector<DesignerPanel *> m_panels;
    QLabel *m_preview = nullptr;
    QScrollArea *m_previewPane = nullptr;
    QTimer *m_previewTimer = nullptr;
    bool m_dirty = false;
    bool m_defaultAction = true;
    bool m_loading = false;
};

} // namespace report
