#pragma once
// CompanyListWindow ("设置公司"): the companies (stores) as a check list on
// the page "分店列表", with adding, renaming and deleting the ticked ones.

#include <QDialog>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace basedata {

class CompanyListWindow : public QDialog {
    Q_OBJECT
public:
    explicit CompanyListWindow(QWidget *parent = nullptr);

    // 超级列表框1: columns "ID" (row position), "公司名称", "编号" (hidden).
    QTreeWidget *list() const { return m_list; }

    void LoadCompanyList();
    void OpenAddCompany();    // Button_增加
    void OpenRenameCompany(); // Button_修改
    void DeleteCheckedCompanies(); // Button_删除

    // Used by the add and rename dialogs opened from here.
    void AppendCompany(const QString &number, const QString &name);
    QTreeWidgetItem *selectedRow() const;

private:
    void renumber();

    QTreeWidget *m_list = nullptr;
};

} // namespace basedata
