#pragma once
// RecordEditDialog: the frame of the dialogs that add or modify one base
// record (goods, packages, partners).
//
// It owns the four buttons and what they do; the dialog built on it owns its
// form and its two saves:
//
//   确认        save; close only after a successful save
//   应用        save; stay (what the dialog then edits is its own affair:
//               after an add the goods dialog holds the new key)
//   保存并添加  save; only after a successful save the form is emptied
//               for the next record (ClearForNextRecord)
//   取消        close without saving
//
// The save dispatch: RecordKey() with blanks trimmed empty -> AddRecord(),
// else UpdateRecord(). Both return true only when the record was stored; a
// refusal or a failure shows its own message and returns false, and the
// dialog keeps every typed value.
//
// Typed NUL characters are dropped from every field of the dialog
// (ui::DropNulCharactersIn; a field made after this frame gets the rule when
// the dialog shows, or when the dialog applies it once its form is made).
//
// The name -> short name fill: FillShortNameFrom(name, shortName) sets the
// short name to ToPinyinInitials of the name on every change of the name,
// except while a record is being loaded (LoadingRecord), so a stored short
// name survives its record's load.

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QWidget;

namespace basedata {

class RecordEditDialog : public QDialog {
public:
    explicit RecordEditDialog(QWidget *parent = nullptr);
    ~RecordEditDialog() override;

    QPushButton *confirmButton() const { return m_confirm; }     // Button_确认
    QPushButton *applyButton() const { return m_apply; }         // Button_应用
    QPushButton *saveAndAddButton() const { return m_saveAndAdd; } // Button_保存并添加
    QPushButton *cancelButton() const { return m_cancel; }       // Button_取消

    // The four buttons in a row (right-aligned), for the dialog's layout.
    QWidget *buttonBar() const { return m_buttonBar; }

    // The save of the three save buttons; true when the record was stored.
    // A click that comes while a save is still running (its message box
    // open) is ignored and gives false.
    bool SaveRecord();

    void Button_确认_Click();
    void Button_应用_Click();
    void Button_保存并添加_Click();
    void Button_取消_Click();

    // True while a record is being loaded into the form.
    bool isLoadingRecord() const { return m_loading > 0; }

protected:
    // The key of the record the form edits; empty (after trimming) means a
    // new record.
    virtual QString RecordKey() const = 0;
    virtual bool AddRecord() = 0;
    virtual bool UpdateRecord() = 0;
    // After a successful 保存并添加: empty the form for the next record.
    virtual void ClearForNextRecord() = 0;

    // Every change of `name` sets `shortName` to its pinyin initials, except
    // while a record loads.
    void FillShortNameFrom(QLineEdit *name, QLineEdit *shortName);

    // Marks the form as loading for its lifetime:
    //     { LoadingRecord loading(*this); Edit_名称->setText(...); }
    class LoadingRecord {
    public:
        explicit LoadingRecord(RecordEditDialog &dialog) : m_dialog(dialog) { ++m_dialog.m_loading; }
        ~LoadingRecord() { --m_dialog.m_loading; }
        LoadingRecord(const LoadingRecord &) = delete;
        LoadingRecord &operator=(const LoadingRecord &) = delete;

    private:
        RecordEditDialog &m_dialog;
    };

private:
    QWidget *m_buttonBar = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_saveAndAdd = nullptr;
    QPushButton *m_cancel = nullptr;
    int m_loading = 0;
    bool m_saving = false;
};

} // namespace basedata
