#pragma once
// Pictures (图片信息, JPEG bytes) and documents (文档信息, any file) of an
// asset: the changes a window keeps until the asset is saved, the writes of
// those changes inside the save's transaction, and opening a stored picture
// or document with the desktop's viewer.

#include <QByteArray>
#include <QString>

#include <vector>

class ImageListBuilder;
class QListWidget;

namespace assets {

// What a pending change does.
enum PendingChangeKind {
    ChangeReplaced = 0,
    ChangeNew = 1,
    ChangeDeleted = 2,
};

struct PendingPictureChange {
    QByteArray picture; // JPEG bytes (empty for a deletion)
    QString caption;    // 图片说明
    QString number;     // 图片编号
    int kind = ChangeNew;
};

struct PendingDocumentChange {
    QString number; // 编号
    QString name;   // 名称: the file name without folders
    QString path;   // the chosen file; read when the asset is saved
    int kind = ChangeNew;
};

// Documents must stay below this size ("5M").
inline constexpr qint64 kDocumentSizeLimit = 5242880;
inline constexpr const char *kDocumentTooBigText = "为了利于数据传输保存,请不要添加大于5M的文件!!";

// The pending changes of one asset's pictures and documents, in the order
// the user made them.
class AssetAttachmentChanges {
public:
    // A new picture / document (its number drawn by the caller).
    void AddPicture(const QString &number, const QByteArray &jpeg, const QString &caption);
    void AddDocument(const QString &number, const QString &name, const QString &path);
    // Replaces the bytes (and the caption / file) of a picture or document:
    // a change of the same number already pending is updated in place (a
    // new one stays new), otherwise a replacement is added.
    void ReplacePicture(const QString &number, const QByteArray &jpeg, const QString &caption);
    void ReplaceDocument(const QString &number, const QString &name, const QString &path);
    // Deletes a picture / document: one added since the last save is simply
    // forgotten, a stored one gets a deletion.
    void DeletePicture(const QString &number);
    void DeleteDocument(const QString &number);

    bool IsEmpty() const { return m_pictures.empty() && m_documents.empty(); }
    bool HasPictureChanges() const { return !m_pictures.empty(); }
    bool HasDocumentChanges() const { return !m_documents.empty(); }
    void Clear();
    const std::vector<PendingPictureChange> &Pictures() const { return m_pictures; }
    const std::vector<PendingDocumentChange> &Documents() const { return m_documents; }

    // Applies the changes for the asset on MainConnection (inside the
    // caller's transaction). False at the first failure, with the reason in
    // `error`; a replacement whose row is not found exactly once shows
    // "图片数据重复,请与管理员联系!" / "文档数据重复,请与管理员联系!".
    bool SavePictures(const QString &asset, QString *error) const;
    bool SaveDocuments(const QString &asset, QString *error) const;

private:
    std::vector<PendingPictureChange> m_pictures;
    std::vector<PendingDocumentChange> m_documents;
};

// The file-name part of a stored 名称 ("\" and "/" both separate); "" for
// a name that leaves nothing usable ("", ".", "..").
QString SafeDocumentFileName(const QString &name);

// Writes a stored picture (as 图片编号 + ".jpg") or document (under the
// file-name part of its 名称) into "TempFile/" of the program folder and
// hands it to the desktop's viewer (nothing opens without a desktop). Nothing
// happens for a number without stored bytes; a file that cannot be written
// gets a message. Returns the written path ("" when nothing was written).
QString OpenAssetPicture(const QString &number);
QString OpenAssetDocument(const QString &number);

// Fills a list with the stored pictures of an asset (thumbnails in `images`,
// the caption as text) or its documents (the icon of each file's type in
// `icons`, the name as text), in the order the database gives; each item
// holds its 图片编号 / 编号 as Qt::UserRole text. The list and the image list
// are emptied first. The number of items, or -1 when the query failed (the
// failure was shown).
int FillAssetPictureList(QListWidget *list, ImageListBuilder &images, const QString &asset);
int FillAssetDocumentList(QListWidget *list, ImageListBuilder &icons, const QString &asset);

} // namespace assets
