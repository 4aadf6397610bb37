/*
 * Collects the pictures and documents added, replaced or deleted for an asset in memory and writes
 * them to 图片信息 and 文档信息 when the save methods run. Edits are folded into one list per kind, and
 * saving turns its entries into statements in list order, stopping at the first failure. No
 * transaction is begun here, so undoing earlier statements is up to the caller, as is clearing the
 * lists. The remaining functions read stored attachments back through MainConnection: they fill
 * the page lists, keeping each number in the item, and write one attachment into TempFile to open
 * it on the desktop.
 */
#include "assets/assetattachments.h"

#include "components/base/databasefiles.h"
#include "components/base/errortext.h"
#include "components/base/programfolder.h"
#include "components/db/sqlvalues.h"
#include "components/ui/desktop.h"
#include "components/ui/messagebox.h"
#include "services/dataaccess.h"
#include "widgets/imagelist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include <algorithm>

namespace assets {

using db::SqlQuote;

// ---- pending changes ---------------------------------------------------------

void AssetAttachmentChanges::AddPicture(const QString &number, const QByteArray &jpeg, const QString &caption)
{
    m_pictures.push_back({jpeg, caption, number, ChangeNew});
}

// Keeps the path, not the content: the file is read only when saving, so it must still be there
// then. A picture, by contrast, is held as bytes from the start.
void AssetAttachmentChanges::AddDocument(const QString &number, const QString &name, const QString &path)
{
    m_documents.push_back({number, name, path, ChangeNew});
}

void AssetAttachmentChanges::ReplacePicture(const QString &number, const QByteArray &jpeg, const QString &caption)
{
    // A pending entry is changed in place and keeps its kind. Adding picture 7 and then replacing
    // it leaves one ChangeNew entry with the second image, which saves as a single INSERT.
    for (PendingPictureChange &c : m_pictures) {
        if (c.number == number && c.kind != ChangeDeleted) {
            c.picture = jpeg;
            c.caption = caption;
            return;
        }
    }
    // Nothing pending under this number, so it is taken for a stored row and will be saved as an
    // UPDATE.
    m_pictures.push_back({jpeg, caption, number, ChangeReplaced});
}

// Folds like ReplacePicture, but takes over a name and a path; the new file is read when saving.
void AssetAttachmentChanges::ReplaceDocument(const QString &number, const QString &name, const QString &path)
{
    for (PendingDocumentChange &c : m_documents) {
        if (c.number == number && c.kind != ChangeDeleted) {
            c.name = name;
            c.path = path;
            return;
        }
    }
    m_documents.push_back({number, name, path, ChangeReplaced});
}

namespace {

// Shared by both kinds. Added and then deleted, number 7 leaves no entry at all. A stored number
// 3, replaced and then deleted, leaves ChangeReplaced followed by ChangeDeleted, so saving runs
// the UPDATE and then the DELETE.
template <typename Change>
void Delete(std::vector<Change> &changes, const QString &number, Change deletion)
{
    // ChangeNew marks a number that has no row yet; for such a number a DELETE would have nothing
    // to remove.
    const auto added = std::find_if(changes.begin(), changes.end(), [&](const Change &c) {
        return c.number == number && c.kind == ChangeNew;
    });
    if (added != changes.end()) {
        // Never stored: forget it (and whatever replaced it since).
        changes.erase(std::remove_if(changes.begin(), changes.end(),
                                     [&](const Change &c) { return c.number == number; }),
                      changes.end());
        return;
    }
    changes.push_back(std::move(deletion));
}

} // namespace

// Only number and kind are filled, since the DELETE needs nothing else.
void AssetAttachmentChanges::DeletePicture(const QString &number)
{
    PendingPictureChange d;
    d.number = number;
    d.kind = ChangeDeleted;
    Delete(m_pictures, number, d);
}

void AssetAttachmentChanges::DeleteDocument(const QString &number)
{
    PendingDocumentChange d;
    d.number = number;
    d.kind = ChangeDeleted;
    Delete(m_documents, number, d);
}

// The save methods are const and leave the lists full. Without this call after a save, the next
// one would run the same INSERTs again.
void AssetAttachmentChanges::Clear()
{
    m_pictures.clear();
    m_documents.clear();
}

// ---- saving ------------------------------------------------------------------

namespace {

using errortext::Fail;

// Runs one statement with its values bound in the order of the question marks, which is how
// picture and document bytes reach the database. On failure the connection's text goes to *error.
bool Exec(const QString &sql, const QVariantList &values, QString *error, qint64 *affected = nullptr)
{
    QVariant n;
    if (!MainConnection.ExecuteWithValues(sql, values, &n))
        return Fail(error, MainConnection.ErrorDescription());
    if (affected)
        *affected = n.toLongLong();
    return true;
}

// How many rows of `table` have this number for this asset; -1 when the
// query failed.
int CountRows(const QString &table, const QString &numberColumn, const QString &number, const QString &asset)
{
    // Table and column go into the text as they are, so pass fixed names only; number and asset
    // are quoted. The column differs by table: 图片编号 for pictures, 编号 for documents.
    db::Recordset rs;
    if (!rs.Open(QStringLiteral("select COUNT(*) from ") + table + QStringLiteral(" where ") + numberColumn
                     + QStringLiteral("=") + SqlQuote(number) + QStringLiteral(" and 资产编号=") + SqlQuote(asset),
                 &MainConnection))
        return -1;
    return rs.Fields(0).ToInt();
}

// The bytes of a document chosen earlier, checked again now.
bool ReadDocument(const QString &path, QByteArray *bytes, QString *error)
{
    // Time passes between choosing a file and saving, so the refusal of database files, existence
    // and size are all tested here at the moment of reading.
    if (const QString refusal = base::DatabaseFileRefusal(path); !refusal.isEmpty())
        return Fail(error, refusal);
    QFile file(path);
    if (!file.exists())
        return Fail(error, QStringLiteral("文档不存在:") + path);
    // Tested before reading, so that a huge file is not loaded first. The limit itself is already
    // too large.
    if (file.size() >= kDocumentSizeLimit)
        return Fail(error, QStringLiteral("文档已超过5M:") + path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(error, QStringLiteral("文档无法读取:") + path);
    *bytes = file.readAll();
    // The file may have grown since size() was asked; this counts the bytes that would really be
    // stored.
    if (bytes->size() >= kDocumentSizeLimit)
        return Fail(error, QStringLiteral("文档已超过5M:") + path);
    return true;
}

} // namespace

bool AssetAttachmentChanges::SavePictures(const QString &asset, QString *error) const
{
    for (const PendingPictureChange &c : m_pictures) {
        switch (c.kind) {
        case ChangeNew:
            if (!Exec(QStringLiteral("INSERT INTO 图片信息 (资产编号, 图片编号, 图片数据, 图片说明) VALUES (?, ?, ?, ?)"),
                      {asset, c.number, c.picture, c.caption}, error))
                return false;
            break;
        case ChangeDeleted:
            if (!Exec(QStringLiteral("DELETE FROM [图片信息] where 图片编号=") + SqlQuote(c.number)
                          + QStringLiteral(" and 资产编号=") + SqlQuote(asset),
                      {}, error))
                return false;
            break;
        // Stands for ChangeReplaced.
        default: {
            // Counted first because an UPDATE that matches no row still succeeds, and one that
            // matches two would overwrite both. Only exactly one row goes on; 0 and 2 are both
            // refused, and -1 is a failed query.
            const int rows = CountRows(QStringLiteral("图片信息"), QStringLiteral("图片编号"), c.number, asset);
            if (rows < 0)
                return Fail(error, MainConnection.ErrorDescription());
            if (rows != 1) {
                ui::MsgBox(QStringLiteral("图片数据重复,请与管理员联系!"), QString(), ui::Icon::Information);
                return Fail(error, QStringLiteral("图片数据重复,请与管理员联系!"));
            }
            if (!Exec(QStringLiteral("UPDATE 图片信息 SET 图片数据 = ?, 图片说明 = ? WHERE 图片编号 = ? AND 资产编号 = ?"),
                      {c.picture, c.caption, c.number, asset}, error))
                return false;
            break;
        }
        }
    }
    return true;
}

bool AssetAttachmentChanges::SaveDocuments(const QString &asset, QString *error) const
{
    for (const PendingDocumentChange &c : m_documents) {
        // Fresh for each entry, so no document's bytes carry over to the next.
        QByteArray bytes;
        switch (c.kind) {
        case ChangeNew:
            // Read before the INSERT, so a file that is gone or too large stops the save without a
            // statement for this entry.
            if (!ReadDocument(c.path, &bytes, error))
                return false;
            if (!Exec(QStringLiteral("INSERT INTO 文档信息 (编号, 名称, 资产编号, 文档) VALUES (?, ?, ?, ?)"),
                      {c.number, c.name, asset, bytes}, error))
                return false;
            break;
        case ChangeDeleted:
            if (!Exec(QStringLiteral("DELETE FROM [文档信息] where 编号=") + SqlQuote(c.number)
                          + QStringLiteral(" and 资产编号=") + SqlQuote(asset),
                      {}, error))
                return false;
            break;
        default: {
            const int rows = CountRows(QStringLiteral("文档信息"), QStringLiteral("编号"), c.number, asset);
            if (rows < 0)
                return Fail(error, MainConnection.ErrorDescription());
            if (rows != 1) {
                ui::MsgBox(QStringLiteral("文档数据重复,请与管理员联系!"), QString(), ui::Icon::Information);
                return Fail(error, QStringLiteral("文档数据重复,请与管理员联系!"));
            }
            // The file is opened only once the row is known to be there exactly once.
            if (!ReadDocument(c.path, &bytes, error))
                return false;
            if (!Exec(QStringLiteral("UPDATE 文档信息 SET 文档 = ?, 名称 = ? WHERE 编号 = ? AND 资产编号 = ?"),
                      {bytes, c.name, c.number, asset}, error))
                return false;
            break;
        }
        }
    }
    return true;
}

// ---- opening -----------------------------------------------------------------

QString SafeDocumentFileName(const QString &name)
{
    // Reduces a stored name to its last part, so that it names a file directly in TempFile.
    // Backslashes become slashes first, so both kinds separate: "C:\docs\a.pdf" gives "a.pdf",
    // while "docs/" and ".." give an empty text, which callers treat as no usable name.
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    n = n.section(QLatin1Char('/'), -1).trimmed();
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String(".."))
        return QString();
    return n;
}

namespace {

// Returns the path written, or an empty text on failure. A file of the same name from an earlier
// opening is overwritten.
QString WriteAndOpen(const QString &fileName, const QByteArray &bytes)
{
    const QString folder = base::ProgramFile(QStringLiteral("TempFile"));
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + fileName;
    // Asked before the file is opened, since Truncate would already have emptied it.
    if (ui::RefuseDatabaseFile(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        ui::MsgBox(QStringLiteral("文件写入失败:") + path, QString(), ui::Icon::Warning);
        return QString();
    }
    // Closed before the desktop gets the path, so that the other program finds all the bytes on
    // disk.
    file.close();
    ui::OpenWithDesktop(path); // nothing without a desktop
    return path;
}

} // namespace

// Looks the picture up by its number alone, without the asset. No row, a failed query and empty
// data all return an empty text without a message.
QString OpenAssetPicture(const QString &number)
{
    db::Recordset rs;
    if (!rs.Open(QStringLiteral("select 图片说明,图片数据 from 图片信息 where 图片编号=") + SqlQuote(number),
                 &MainConnection) || rs.Eof())
        return QString();
    const QByteArray bytes = rs.Fields(QStringLiteral("图片数据")).Value().toByteArray();
    if (bytes.isEmpty())
        return QString();
    // The number serves as the file name, as a picture has only a caption: number 7 becomes
    // "7.jpg".
    const QString name = SafeDocumentFileName(number + QStringLiteral(".jpg"));
    return name.isEmpty() ? QString() : WriteAndOpen(name, bytes);
}

QString OpenAssetDocument(const QString &number)
{
    db::Recordset rs;
    if (!rs.Open(QStringLiteral("select 名称, 文档 from 文档信息 where 编号=") + SqlQuote(number), &MainConnection)
        || rs.Eof())
        return QString();
    const QByteArray bytes = rs.Fields(QStringLiteral("文档")).Value().toByteArray();
    if (bytes.isEmpty())
        return QString();
    // The stored name supplies the ending by which the desktop picks a program.
    const QString name = SafeDocumentFileName(rs.Fields(QStringLiteral("名称")).ToText());
    if (name.isEmpty()) {
        ui::MsgBox(QStringLiteral("文档名称无效,无法打开!"), QString(), ui::Icon::Warning);
        return QString();
    }
    return WriteAndOpen(name, bytes);
}

// ---- the page lists ------------------------------------------------------------------

int FillAssetPictureList(QListWidget *list, ImageListBuilder &images, const QString &asset)
{
    // List and images are emptied before the query, so a failure leaves an empty page, not the
    // previous asset's. The result is then -1, against 0 for an asset without pictures.
    list->clear();
    images.RemoveAll();
    db::Recordset rs;
    QueryText = QStringLiteral("select 图片编号, 图片说明, 图片数据 from 图片信息 where 资产编号=") + SqlQuote(asset);
    if (!rs.Open(QueryText, &MainConnection)) {
        ShowQueryFailure(MainConnection);
        return -1;
    }
    int count = 0;
    for (; !rs.Eof(); rs.MoveNext(), ++count) {
        const int image = images.AddPicture(rs.Fields(QStringLiteral("图片数据")).Value().toByteArray());
        auto *item = new QListWidgetItem(images.Icon(image), rs.Fields(QStringLiteral("图片说明")).ToText());
        // The item shows the caption, which need not be unique; the number kept here identifies
        // the row.
        item->setData(Qt::UserRole, rs.Fields(QStringLiteral("图片编号")).ToText());
        list->addItem(item);
    }
    return count;
}

int FillAssetDocumentList(QListWidget *list, ImageListBuilder &icons, const QString &asset)
{
    list->clear();
    icons.RemoveAll();
    db::Recordset rs;
    // Leaves out the 文档 column: the icon is chosen from the name, so listing need not load the
    // documents themselves.
    QueryText = QStringLiteral("select 编号,名称 from 文档信息 where 资产编号=") + SqlQuote(asset);
    if (!rs.Open(QueryText, &MainConnection)) {
        ShowQueryFailure(MainConnection);
        return -1;
    }
    int count = 0;
    for (; !rs.Eof(); rs.MoveNext(), ++count) {
        const QString name = rs.Fields(QStringLiteral("名称")).ToText();
        const int icon = icons.AddFileTypeIcon(name);
        auto *item = new QListWidgetItem(icons.Icon(icon), name);
        item->setData(Qt::UserRole, rs.Fields(QStringLiteral("编号")).ToText());
        list->addItem(item);
    }
    return count;
}

} // namespace assets
