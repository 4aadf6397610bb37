#pragma once
// AssetEditWindow "增加固定资产": the form of one fixed asset. It adds a new
// asset, shows and modifies an existing one ("查看/修改资产信息"), or
// prepares a copy of one as a new asset; its pages hold the accessories,
// documents, pictures and custom items, all saved with the asset in one
// transaction. One instance, modeless.
//
// The opener hands the asset and whether to copy it (AssetEditArgs).

#include "assets/assetattachments.h"
#include "assets/assetgrids.h"
#include "assets/assetrecord.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QDate;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QFrame;
class ImageListBuilder;

namespace assets {

// What "AssetEditWindow" is opened with: the 资产编号 of the asset to show
// ("" for a new asset) and whether to prepare a copy of it as a new asset.
struct AssetEditArgs {
    QString number;
    bool copy = false;
};

inline constexpr const char *kAssetEditWindow = "AssetEditWindow";
inline constexpr const char *kAssetEditCaption = "增加固定资产";
inline constexpr const char *kAssetViewCaption = "查看/修改资产信息";

class AssetDateField;

class AssetEditWindow : public QWidget {
    Q_OBJECT
public:
    explicit AssetEditWindow(const AssetEditArgs &args = AssetEditArgs(), QWidget *parent = nullptr);
    ~AssetEditWindow() override;

    // The asset shown and modified; "" while a new asset (or a copy) is
    // entered.
    QString assetNumber() const { return m_number; }

    // ---- controls (objectNames as the names)
    QLineEdit *Edit(const QString &name) const; // "Edit_资产编号"
    QComboBox *Combo(const QString &name) const; // "CB_来源"
    QTabWidget *Pages() const { return m_pages; } // 资产信息夹
    AccessoryGrid &Accessories() { return m_accessories; }
    CustomItemGrid &CustomItems() { return m_customItems; }
    QListWidget *PictureList() const { return m_pictureList; }
    QListWidget *DocumentList() const { return m_documentList; }
    const AssetAttachmentChanges &PendingChanges() const { return m_changes; }
    AssetDateField *DateField(const QString &name) const; // "生产日期", "过保日期", "入账日期"
    // The number behind the name a box shows (goods, department, user).
    static QString Tag(const QLineEdit *edit);
    static void SetTag(QLineEdit *edit, const QString &tag);

    // ---- handlers
    void SetupAssetEditWindow(); // first show: combos, grids, the asset
    bool LoadAssetForEdit(const QString &number);
    void PickAssetGoods();
    void ReceiveAssetGoods(const QStringList &texts);
    void PickAssetDepartment();
    void ReceiveAssetDepartment(const QStringList &texts);
    void PickAssetUser();
    void ReceiveAssetUser(const QStringList &texts);
    void RecomputeAssetTotal();
    void LoadAssetEditTab();
    void ConfirmSaveAsset();
    void SaveAssetAndAddNext();
    bool SaveAsset();
    bool CheckAssetFormChanged() const;
    void SnapshotAssetForm();

    // pictures and documents
    void LoadAssetPictureList(const QString &asset);
    void LoadAssetDocumentList(const QString &asset);
    void AddAssetPicture();
    void ModifyAssetPicture();
    void DeleteAssetPicture();
    void ReceiveAssetPicture(const QByteArray &jpeg, const QString &caption, int mode);
    void AddAssetDocument();
    void ReplaceAssetDocument();
    void DeleteAssetDocument();
    void OpenSelectedAssetPicture();
    void OpenSelectedAssetDocument();
    // accessories and custom items
    void PickAccessoryGoods();
    void OpenAssetCustomItemDialog();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm(QWidget *page);
    void buildPages();
    void setMode(bool viewModify);
    void startNewAsset();
    QString selectedNumber(QListWidget *list) const;
    // Asks `question` and removes the selected item: its number, "" when
    // nothing was selected or the answer was No.
    QString takeSelected(QListWidget *list, const QString &question);
    void openPictureDialog(int mode, const QString &caption);
    std::vector<std::pair<QString, QString>> formValues() const;
    // The form's values for the save, after its checks in the order the
    // user meets them (every number field read by the number door); nothing
    // after a refusal, which was shown.
    std::optional<AssetValues> readForm();

    QString m_number; // the asset shown; "" for a new one
    bool m_copy;      // a copy of the asset it was opened with, until saved
    QTabWidget *m_pages = nullptr;
    QFrame *m_form = nullptr;
    std::vector<QWidget *> m_formControls; // the edit and combo boxes of 外形框4, in order
    std::vector<AssetDateField *> m_dateFields;
    QPushButton *m_pickDepartment = nullptr;
    QPushButton *m_pickUser = nullptr;
    QListWidget *m_pictureList = nullptr;
    QListWidget *m_documentList = nullptr;
    QDateEdit *m_accessoryDateBox = nullptr;
    std::unique_ptr<ImageListBuilder> m_pictureImages;
    std::unique_ptr<ImageListBuilder> m_documentImages;
    AccessoryGrid m_accessories;
    CustomItemGrid m_customItems;
    AssetAttachmentChanges m_changes;
    std::vector<std::pair<QString, QString>> m_snapshot;
    bool m_setUp = false;
    bool m_picturesLoaded = false;
    bool m_documentsLoaded = false;
};

// A date edit box with its date picker of the same place: a left click on
// the box shows the picker; a date the user picks (or Enter) is written back
// as "yyyy-MM-dd"; leaving the picker without a change keeps the text.
//
// A date is typed whole: typing into the picker (which would take each
// section as it is typed, the year of "2024-06-01" with today's month and
// day) carries on in the box itself, and a date typed into the box is taken
// when the typing ends (Enter, or leaving the box): a whole date in the
// box's format "yyyy-MM-dd" (years 100 to 9999) or an empty box is taken,
// anything else is refused with "<label>不是有效的日期,请重新输入!" and the
// box gets its previous value back.
class AssetDateField : public QObject {
public:
    AssetDateField(QLineEdit *edit, QDateEdit *picker, const QString &label);
    QLineEdit *EditBox() const { return m_edit; }
    QDateEdit *Picker() const { return m_picker; }
    void ShowPicker();                 // ShowAssetDatePicker
    void TakePickedDate(const QDate &date); // the user changed the picker's date
    void TakeDateOnEnter();            // Enter in the picker: its date, today included
    void HidePicker();                 // focus lost: the text stays
    void TakeTypedDate();              // the typing in the box ended

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void write(const QDate &date);
    void typeIntoBox(const QString &typed); // a key typed into the picker
    QLineEdit *m_edit;
    QDateEdit *m_picker;
    QString m_label;
    QString m_accepted;     // the box's value before the typing
    bool m_typing = false;  // the box holds typed text not yet taken
    bool m_refusing = false;
};

// What "AssetPictureWindow" is opened with: whether it adds (1) or
// replaces (0) a picture, the caption it shows first and where the picture
// goes.
using AssetPictureReceiver = std::function<void(const QByteArray &jpeg, const QString &caption, int mode)>;
struct AssetPictureArgs {
    int mode = 1;
    QString caption;
    AssetPictureReceiver receiver;
};
inline constexpr const char *kAssetPictureWindow = "AssetPictureWindow";

// AssetPictureWindow "添加资产图片" / "修改资产图片": chooses a picture file
// and a caption; the picture is stored as JPEG.
class AssetPictureWindow : public QWidget {
    Q_OBJECT
public:
    explicit AssetPictureWindow(const AssetPictureArgs &args = AssetPictureArgs(), QWidget *parent = nullptr);
    void ChooseAssetPictureFile(); // Button_选择图片
    void ConfirmAssetPicture();    // 按钮1

private:
    const AssetPictureArgs m_args;
    QLineEdit *m_path = nullptr;
    QLineEdit *m_caption = nullptr;
};

// Registers "AssetEditWindow" and "AssetPictureWindow" and plugs the asset
// list into the fixed-asset main window.
void RegisterAssetWindows();

} // namespace assets
