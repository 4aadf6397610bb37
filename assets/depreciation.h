#pragma once
// "固定资产折旧" (AssetDepreciationWindow): the depreciation of the assets the
// user may see, read from the database view 折旧查询 and shown as a report in
// a display viewer, with filters on the registration and booking dates, the
// using department and the asset class.
//
// The layout lives in "Reports/Zhejiu.grf" (delivered) and
// "Reports/Zhejiu2.grf" (the user's visible columns, written by the window
// without query or connection text). Whichever template loads, the window
// sets the query itself: every query carries the user's view rights.

#include "reports/reporthosting.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <memory>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class SkinButton;

namespace assets {

// What the filter boxes hold.
struct DepreciationFilter {
    bool registered = false; // 登记日期
    QDate registeredFrom, registeredTo;
    bool booked = false; // 入账日期
    QDate bookedFrom, bookedTo;
    bool department = false; // 部门编号 in the codes
    QString departmentCodes; // as the picker gives them: "'30001','30002'"
    bool assetClass = false; // 类别编号 in the codes
    QString classCodes;
};

// The ticked conditions, each led by " and " (they follow the rights test),
// in the order 登记日期, 入账日期, 部门编号, 类别编号; "" when none applies.
// The registration range takes the whole end day.
QString BuildDepreciationFilter(const DepreciationFilter &filter);
// The rights test of the signed-in user on the view's columns.
QString DepreciationRightsCondition();
// "SELECT * FROM  折旧查询 where (rights)" + the filter.
QString DepreciationQuery(const DepreciationFilter &filter);

inline constexpr const char *kDepreciationTemplate = "Zhejiu.grf";
inline constexpr const char *kDepreciationUserTemplate = "Zhejiu2.grf";
inline constexpr const char *kDepreciationExportFile = "固定资产折旧表细表.xls";

class AssetDepreciationWindow : public QWidget {
    Q_OBJECT
public:
    explicit AssetDepreciationWindow(QWidget *parent = nullptr);
    ~AssetDepreciationWindow() override;

    report::Report *reportObject() const { return m_report.get(); }
    report::DisplayViewer *viewer() const { return m_viewer.viewer.data(); }
    DepreciationFilter currentFilter() const;

    // 查询.
    void QueryAssetDepreciation();
    // 设置可视列.
    void ChooseDepreciationColumns();
    // 打印 / 导出.
    void PrintDepreciation();
    void ExportDepreciation();
    // The picker's answer for the department or class box.
    void TakePickedDepartments(const QString &codes, const QString &names);
    void TakePickedClasses(const QString &codes, const QString &names);

private:
    void LoadDepreciationReport();
    void pick(int mode, bool department);

    std::unique_ptr<report::Report> m_report;
    ReportViewerHost m_viewer;
    QWidget *m_host = nullptr; // 外形框1
    QCheckBox *m_chkRegistered = nullptr;
    QDateEdit *m_registeredFrom = nullptr;
    QDateEdit *m_registeredTo = nullptr;
    QCheckBox *m_chkBooked = nullptr;
    QDateEdit *m_bookedFrom = nullptr;
    QDateEdit *m_bookedTo = nullptr;
    QCheckBox *m_chkDepartment = nullptr;
    QLineEdit *m_department = nullptr;
    QString m_departmentCodes; // the edit's tag
    QCheckBox *m_chkClass = nullptr;
    QLineEdit *m_class = nullptr;
    QString m_classCodes;
};

// Registers the depreciation window and the log windows (part of
// RegisterAssetWindows).
void RegisterAssetReportWindows();

} // namespace assets
