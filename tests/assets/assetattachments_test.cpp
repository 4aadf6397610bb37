// Pictures and documents of an asset: the pending changes, the picture
// dialog's JPEG re-encoding, the document size limit, the bytes' round trip
// through the database and the files written to open them.

#include "assetfixture.h"
#include "edittest.h"

#include "assets/assetattachments.h"
#include "components/base/programfolder.h"
#include "components/ui/desktop.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "services/dataaccess.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using assettest::AssetWorld;
using assettest::EditWindow;
using assets::AssetAttachmentChanges;

namespace {

// Flattens the pending changes into one text, so a single comparison covers their number, order
// and content. Each entry reads number:kind:caption:bytes for a picture and number:kind:name:path
// for a document. The kinds in the table below are 0 for a replacement, 1 for a new entry and 2
// for a deletion.
QString Kinds(const AssetAttachmentChanges &c, bool pictures)
{
    QStringList out;
    if (pictures)
        for (const auto &p : c.Pictures())
            out << QStringLiteral("%1:%2:%3:%4").arg(p.number).arg(p.kind).arg(p.caption).arg(QString::fromLatin1(p.picture));
    else
        for (const auto &d : c.Documents())
            out << QStringLiteral("%1:%2:%3:%4").arg(d.number).arg(d.kind).arg(d.name).arg(d.path);
    return out.join(QLatin1Char(' '));
}

// The alpha variant is a half-transparent blue, which JPEG can't hold, so storing it means a real
// conversion and not a copy of the file.
QByteArray Picture(const char *format, bool alpha)
{
    QImage image(40, 30, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? QColor(0, 0, 255, 80) : QColor(Qt::red));
    // The temporary painter ends with this statement, so nothing is painting on the image when it
    // is saved.
    QPainter(&image).fillRect(5, 5, 10, 10, Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Opening with WriteOnly truncates, so a second call on the same path replaces the content. The
// file is closed on return, which makes the bytes visible to whoever reads it next.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

TEST(AssetAttachments, PendingChanges)
{
    struct Case {
        const char *what;
        std::function<void(AssetAttachmentChanges &)> actions;
        bool pictures;
        const char *expected;
    };
    const Case cases[] = {
        {"picture added and deleted",
         [](AssetAttachmentChanges &c) {
             // The picture was never stored, so deleting it leaves nothing to do at the save.
             c.AddPicture("1200000001", "a", "甲");
             c.DeletePicture("1200000001");
         },
         true, ""},
        {"picture replaced twice: one change, last bytes and caption",
         [](AssetAttachmentChanges &c) {
             // Changes to one number merge into one entry, and the later bytes and caption win.
             c.ReplacePicture("1200000002", "a", "甲");
             c.ReplacePicture("1200000002", "b", "乙");
         },
         true, "1200000002:0:乙:b"},
        {"new picture replaced stays new",
         [](AssetAttachmentChanges &c) {
             // Kind 1 has to survive the replacement: there is no stored picture under this number
             // that could be updated.
             c.AddPicture("1200000003", "a", "甲");
             c.ReplacePicture("1200000003", "b", "乙");
         },
         true, "1200000003:1:乙:b"},
        {"stored picture replaced then deleted",
         [](AssetAttachmentChanges &c) {
             // Unlike a new picture, a stored one needs its deletion recorded. The replacement
             // stays in front of it, so the order of the two entries is part of what is checked.
             c.ReplacePicture("1200000004", "a", "甲");
             c.DeletePicture("1200000004");
         },
         true, "1200000004:0:甲:a 1200000004:2::"},
        {"document added and deleted",
         [](AssetAttachmentChanges &c) {
             c.AddDocument("1400000001", "A.pdf", "/x/A.pdf");
             c.DeleteDocument("1400000001");
         },
         false, ""},
        {"document replaced twice takes the last name",
         [](AssetAttachmentChanges &c) {
             c.ReplaceDocument("1400000002", "A.pdf", "/x/A.pdf");
             c.ReplaceDocument("1400000002", "B.docx", "/y/B.docx");
         },
         false, "1400000002:0:B.docx:/y/B.docx"},
        {"stored document deleted",
         [](AssetAttachmentChanges &c) { c.DeleteDocument("1400000003"); }, false, "1400000003:2::"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object for each case, since entries would otherwise pile up from one case to the
        // next.
        AssetAttachmentChanges changes;
        c.actions(changes);
        EXPECT_EQ(Kinds(changes, c.pictures), QString::fromUtf8(c.expected));
    }
}

TEST(AssetAttachments, PictureDialogStoresJpeg)
{
    AssetWorld w(db::Dialect::SQLite, false);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    QTemporaryDir dir;
    const struct {
        const char *file;
        QByteArray bytes;
        bool ok;
    } cases[] = {
        {"alpha.png", Picture("PNG", true), true},
        {"plain.bmp", Picture("BMP", false), true},
        // Qt writes no GIF: a 1x1 one by hand.
        {"plain.gif",
         QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00!\xf9\x04\x00\x00\x00\x00\x00,"
                    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                    43),
         true},
        {"notes.txt", QByteArray("no picture here"), false},
        {"", QByteArray(), false},
    };
    // The style is global to the process, so it is set back after the loop.
    ui::SetModalStyle(ui::ModalStyle::NonBlocking);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // The last case has no file name: the path stays empty and no file is written, as when the
        // user confirms without choosing a picture.
        const QString path = *c.file ? dir.filePath(QString::fromUtf8(c.file)) : QString();
        if (!path.isEmpty())
            ASSERT_TRUE(WriteFile(path, c.bytes));
        QByteArray received;
        assets::AssetPictureArgs args;
        args.mode = 1;
        // Captures `received` by reference, which holds because the dialog is deleted before this
        // pass of the loop ends.
        args.receiver = [&](const QByteArray &jpeg, const QString &caption, int mode) {
            received = jpeg;
            EXPECT_EQ(caption, QStringLiteral("正面"));
            EXPECT_EQ(mode, 1);
        };
        auto *dialog = new assets::AssetPictureWindow(args);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("添加资产图片"));
        dialog->findChild<QLineEdit *>(QStringLiteral("Edit_图片路径"))->setText(path);
        dialog->findChild<QLineEdit *>(QStringLiteral("Edit_图片说明"))->setText(QStringLiteral("正面"));
        dialog->show();
        ui::DialogRecorder boxes;
        boxes.SetAutoAnswerOk(true);
        boxes.ExpectMessage(QStringLiteral("请确认操作,是否继续执行?"), ui::Answer::Yes);
        dialog->ConfirmAssetPicture();
        if (c.ok) {
            // The confirmation is the one message of a successful run; a second would mean an
            // error was reported as well.
            EXPECT_EQ(boxes.MessageTexts().size(), 1);
            // FF D8 opens every JPEG, so this shows that PNG, BMP and GIF input was re-encoded.
            // Decoding it again below shows that the data is complete and the size unchanged.
            EXPECT_TRUE(received.startsWith("\xFF\xD8")) << "not a JPEG";
            QImage back;
            EXPECT_TRUE(back.loadFromData(received, "JPG"));
            EXPECT_EQ(back.size(), QString::fromUtf8(c.file).endsWith(QLatin1String(".gif")) ? QSize(1, 1) : QSize(40, 30));
            EXPECT_FALSE(dialog->isVisible());
        } else {
            // A file that can't be read as a picture never reaches the receiver, and the dialog
            // stays open for another choice.
            EXPECT_EQ(boxes.LastMessageText(), QStringLiteral("图片转存失败,请重新选择图片!"));
            EXPECT_TRUE(received.isEmpty());
            EXPECT_TRUE(dialog->isVisible());
        }
        // Confirming hides the dialog but doesn't destroy it, so the test deletes it in both
        // outcomes.
        delete dialog;
    }
    ui::SetModalStyle(ui::ModalStyle::Blocking);
}

TEST(AssetAttachments, DocumentsBelowFiveMegabytes)
{
    AssetWorld w(db::Dialect::SQLite, false);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("合同.pdf"));
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    // The limit is 5 x 1024 x 1024 = 5242880 bytes and is itself refused: 5242879 passes, 5242880
    // doesn't.
    ASSERT_TRUE(WriteFile(small, QByteArray(5242879, 'a')));
    ASSERT_TRUE(WriteFile(big, QByteArray(5242880, 'b')));
    EditWindow e;
    e->Pages()->setCurrentIndex(2); // 文档管理
    ui::FileDialogRecorder files;
    ui::DialogRecorder boxes;
    boxes.SetAutoAnswerOk(true);
    files.Answer(big);
    e->AddAssetDocument();
    EXPECT_EQ(boxes.MessageTexts(), QStringList{QStringLiteral("为了利于数据传输保存,请不要添加大于5M的文件!!")});
    EXPECT_EQ(e->DocumentList()->count(), 0);
    files.Answer(small);
    e->AddAssetDocument();
    ASSERT_EQ(e->DocumentList()->count(), 1);
    EXPECT_EQ(e->DocumentList()->item(0)->text(), QStringLiteral("合同.pdf"));
    ASSERT_EQ(e->PendingChanges().Documents().size(), 1u);
    EXPECT_TRUE(e->PendingChanges().Documents()[0].number.startsWith(QLatin1String("14")));
    // Replace without a selection says so; delete without one does nothing.
    e->DocumentList()->clearSelection();
    // Clearing the selection leaves the current row as it was in Qt, so that has to be reset
    // separately.
    e->DocumentList()->setCurrentRow(-1);
    boxes.Clear();
    e->ReplaceAssetDocument();
    EXPECT_EQ(boxes.MessageTexts(), QStringList{QStringLiteral("请先选中需要修改的文档!")});
    e->DeleteAssetDocument();
    EXPECT_EQ(e->DocumentList()->count(), 1);
    // The file grew after it was chosen: the save fails, naming it.
    ASSERT_TRUE(WriteFile(small, QByteArray(5242880, 'c')));
    // The required fields are filled so that the document is the only thing left to stop the save.
    e.fillMinimal();
    boxes.Clear();
    // The pending change holds the path, and the size is checked again at the save. One byte more
    // than when it was added is enough to fail.
    EXPECT_FALSE(e->SaveAsset());
    EXPECT_EQ(boxes.LastMessageText(), QStringLiteral("资产配件保存失败！错误信息:\r\n文档已超过5M:") + small);
    // A failed attachment leaves no asset row behind either.
    EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 固定资产")), 0);
}

TEST(AssetAttachments, BytesRoundTripAndOpen)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d, false);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        QTemporaryDir dir;
        // Zeros and quotes are the bytes most easily cut short or altered on the way through SQL.
        // The length is given because the constructor would otherwise stop at the first zero; with
        // the quote and the 1000 zeros added below, the content is 1009 bytes.
        QByteArray bytes("a\0b'c''\0", 8);
        bytes.append(char(0x27));
        bytes.append(QByteArray(1000, char(0)));
        const QString file = dir.filePath(QStringLiteral("数据.bin"));
        ASSERT_TRUE(WriteFile(file, bytes));
        const QByteArray jpeg = [] {
            QByteArray out;
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::blue);
            QBuffer b(&out);
            b.open(QIODevice::WriteOnly);
            image.save(&b, "JPG");
            return out;
        }();

        EditWindow e;
        // Kept for opening the same asset again further down.
        const QString number = e.text("Edit_资产编号");
        e.fillMinimal();
        e->Pages()->setCurrentIndex(2);
        ui::FileDialogRecorder files;
        files.Answer(file);
        e->AddAssetDocument();
        e->Pages()->setCurrentIndex(3);
        // Hands the picture over as the picture dialog's receiver would, with mode 1 for a new
        // one, so no dialog is needed here.
        e->ReceiveAssetPicture(jpeg, QStringLiteral("正面"), 1);
        ASSERT_EQ(e->PictureList()->count(), 1);
        // Both numbers are read while the changes are still pending; the rows are stored under
        // these same numbers, which the open calls below rely on.
        const QString document = e->PendingChanges().Documents().at(0).number;
        const QString picture = e->PendingChanges().Pictures().at(0).number;
        ui::DialogRecorder boxes;
        boxes.SetAutoAnswerOk(true);
        ASSERT_TRUE(e->SaveAsset()) << boxes.MessageTexts().join('|').toStdString();

        ui::DesktopRecorder opened;
        // A document is written under its stored name, a picture under its number with ".jpg".
        const QString written = assets::OpenAssetDocument(document);
        EXPECT_EQ(written, base::ProgramFile(QStringLiteral("TempFile/数据.bin")));
        QFile back(written);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_EQ(back.readAll(), bytes);
        const QString picturePath = assets::OpenAssetPicture(picture);
        EXPECT_EQ(picturePath, base::ProgramFile(QStringLiteral("TempFile/") + picture + QStringLiteral(".jpg")));
        EXPECT_EQ(opened.Opened(), (QStringList{written, picturePath}));
        // Nothing stored under a number: nothing written, nothing opened.
        EXPECT_EQ(assets::OpenAssetPicture(QStringLiteral("1299999999")), QString());
        // Still the two files from before.
        EXPECT_EQ(opened.Opened().size(), 2);

        // A stored 名称 with folders in it is written inside TempFile by its last part.
        ASSERT_TRUE(w.exec(QStringLiteral("UPDATE 文档信息 SET 名称='..\\..\\x.txt' WHERE 编号='") + document + "'"));
        EXPECT_EQ(assets::OpenAssetDocument(document), base::ProgramFile(QStringLiteral("TempFile/x.txt")));
        ASSERT_TRUE(w.exec(QStringLiteral("UPDATE 文档信息 SET 名称='a/..' WHERE 编号='") + document + "'"));
        // The last part of "a/.." is "..", which names a folder and not a file, so nothing is
        // written and the user gets a message.
        EXPECT_EQ(assets::OpenAssetDocument(document), QString());
        EXPECT_EQ(boxes.LastMessageText(), QStringLiteral("文档名称无效,无法打开!"));

        // Opening the asset again lists them; deleting both and saving removes them.
        w.setPermissions(QStringLiteral("24"));
        // Given a number, the window loads the stored asset instead of starting a new one.
        EditWindow again(number);
        again->Pages()->setCurrentIndex(2);
        again->Pages()->setCurrentIndex(3);
        ASSERT_EQ(again->DocumentList()->count(), 1);
        ASSERT_EQ(again->PictureList()->count(), 1);
        boxes.Clear();
        // One confirmation for each of the two deletions.
        boxes.ExpectMessage(ui::Answer::Yes);
        boxes.ExpectMessage(ui::Answer::Yes);
        // Deleting acts on the current row, so each list gets one first.
        again->DocumentList()->setCurrentRow(0);
        again->DeleteAssetDocument();
        again->PictureList()->setCurrentRow(0);
        again->DeleteAssetPicture();
        // The deletions are only pending until this save, which removes the rows counted below.
        EXPECT_TRUE(again->SaveAsset());
        EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 文档信息")), 0);
        EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 图片信息")), 0);
    }
}
