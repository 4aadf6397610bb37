#pragma once
// PartnerEditWindow ("添加供应商" / "供应商信息"): adds one partner
// (供应商信息 row with 级别 1) or modifies the partner it is opened with. The buttons are RecordEditDialog's: 确认, 应用 (after an
// add the dialog keeps the new 编号, so the next 应用 modifies it),
// 保存并添加 (empties every field but the category for the next partner),
// 取消. Every save reloads the partner list of the window that opened it and
// writes a system-log line.

#include "basedata/recordeditdialog.h"

#include <QString>

class QComboBox;
class QLineEdit;

namespace basedata {

// What "PartnerEditWindow" is opened with: the 编号 of the partner it
// modifies; "" adds one.
struct PartnerEditArgs {
    QString 编号;
};

class PartnerEditWindow : public RecordEditDialog {
public:
    explicit PartnerEditWindow(const PartnerEditArgs &args = PartnerEditArgs(), QWidget *parent = nullptr);

    // The 编号 the next save modifies; empty: it adds.
    QString partnerKey() const { return m_key; }
    QLineEdit *edit(const QString &objectName) const;
    QComboBox *categoryBox() const { return m_category; }

protected:
    QString RecordKey() const override { return m_key; }
    bool AddRecord() override;
    bool UpdateRecord() override;
    void ClearForNextRecord() override;

private:
    void buildWindow();
    void LoadPartnerRecord();
    QString categoryValue() const;
    QString text(const char *objectName) const;
    void reloadOpenerList();

    QString m_key;
    QComboBox *m_category = nullptr;
};

} // namespace basedata
