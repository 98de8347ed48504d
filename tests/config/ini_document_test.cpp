/*
 * Loads INI files, reads and edits values, saves them and compares the raw bytes on disk. An edit
 * may change only its own line; comments, order, line ends and bytes outside ASCII must come
 * through as they were. A change goes from load through setValue to save. A file that does not
 * exist loads as an empty document, so saving can create it.
 */
#include "config/ini_document.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "../support/test_files.h"

using soltara::config::IniDocument;
using soltara::test::readAll;
using soltara::test::writeAll;

TEST(IniDocument, ReadsCaseInsensitivelyTrimmedAndCapped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    // 200 bytes exceed the limit on a value, so reading label_B gives the capped length and not a
    // failure.
    const QByteArray longValue(200, 'x');
    writeAll(path, "; comment\r\n[Other]\r\nlabel_A=other\r\n[srv_par]\r\n  Label_A =  12.5  \r\nlabel_B=" +
                       longValue + "\r\nlabel_C=\r\n");
    const auto document = IniDocument::load(path);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->value("SRV_PAR", "label_a"), QByteArray("12.5"));
    EXPECT_EQ(document->value("SRV_PAR", "label_B")->size(), IniDocument::kMaxValueLength);
    // A key without a value gives an empty array and a missing key gives nullopt, so a caller can
    // tell them apart.
    EXPECT_EQ(document->value("SRV_PAR", "label_C"), QByteArray(""));
    EXPECT_FALSE(document->value("SRV_PAR", "label_D"));
    EXPECT_FALSE(document->value("Missing", "label_A"));
    EXPECT_EQ(document->value("other", "LABEL_A"), QByteArray("other"));

    const auto missing = IniDocument::load(dir.filePath("none.ini"));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->value("SRV_PAR", "label_A"));
}

TEST(IniDocument, EditsInPlaceAndKeepsEverythingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("b.ini");
    // The byte \xe4 alone is not valid UTF-8, so a detour through UTF-8 text would damage it. The
    // hex escape ends before the r, which is no hex digit.
    const QByteArray original =
        "[SRV_PAR]\r\nlabel_A=1\r\nlabel_B=2\r\n\r\n[Notes]\r\n; keep me\r\nwho=\xe4rger\r\n";
    writeAll(path, original);
    auto document = IniDocument::load(path);
    ASSERT_TRUE(document);
    document->setValue("SRV_PAR", "label_B", "2");  // unchanged value: nothing to write
    EXPECT_FALSE(document->isModified());
    // The key matches in any letter case, and the file keeps its own spelling: the saved line is
    // label_A=0.125.
    document->setValue("srv_par", "LABEL_A", "0.125");
    // A new key goes behind the last entry of its section, before the blank line. A new section
    // goes to the end of the file. Both take the CRLF line ends the file already has.
    document->setValue("SRV_PAR", "label_New", "x");
    document->setValue("Added", "k", "v");
    ASSERT_TRUE(document->save(path));
    EXPECT_EQ(
        readAll(path),
        QByteArray("[SRV_PAR]\r\nlabel_A=0.125\r\nlabel_B=2\r\nlabel_New=x\r\n\r\n[Notes]\r\n; keep me\r\n"
                   "who=\xe4rger\r\n[Added]\r\nk=v\r\n"));
}

TEST(IniDocument, NewFileAndFilesWithoutFinalLineEnd)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath("new.ini");
    auto document = IniDocument::load(fresh);
    ASSERT_TRUE(document);
    // The first value also creates the section header, and a new file gets plain LF line ends.
    document->setValue("SRV_PAR", "label_A", "25");
    document->setValue("SRV_PAR", "label_B", "?");
    ASSERT_TRUE(document->save(fresh));
    EXPECT_EQ(readAll(fresh), QByteArray("[SRV_PAR]\nlabel_A=25\nlabel_B=?\n"));

    const QString unterminated = dir.filePath("lf.ini");
    // The last line has no line end. One must be added before the new entry, or the two would run
    // together as label_A=1label_B=2.
    writeAll(unterminated, "[SRV_PAR]\nlabel_A=1");
    document = IniDocument::load(unterminated);
    ASSERT_TRUE(document);
    document->setValue("SRV_PAR", "label_B", "2");
    ASSERT_TRUE(document->save(unterminated));
    EXPECT_EQ(readAll(unterminated), QByteArray("[SRV_PAR]\nlabel_A=1\nlabel_B=2\n"));
}

TEST(IniDocument, SaveReplacesWholeFileOrReportsWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.ini");
    writeAll(path, "[SRV_PAR]\nlabel_A=1\n");

    // A folder that takes no new files, holding a writable file: written directly.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0555), 0);
    auto document = IniDocument::load(path);
    ASSERT_TRUE(document);
    document->setValue("SRV_PAR", "label_A", "2");
    QString error;
    // The result is stored and checked later, so that the folder is writable again whatever save
    // returned. Otherwise the file in it could not be removed with the temporary folder.
    const bool saved = document->save(path, &error);
    ::chmod(dir.path().toLocal8Bit().constData(), 0755);
    // Permission bits do not hold back root, so for root the folder is no obstacle and this case
    // is not really exercised.
    if (::geteuid() != 0) {
        EXPECT_TRUE(saved) << error.toStdString();
    }
    EXPECT_EQ(readAll(path), QByteArray("[SRV_PAR]\nlabel_A=2\n"));

    // A path that cannot be written names the file.
    const QString impossible = dir.filePath("missing-folder/d.ini");
    document->setValue("SRV_PAR", "label_A", "3");
    // save does not create the missing folder; it fails.
    EXPECT_FALSE(document->save(impossible, &error));
    EXPECT_TRUE(error.contains(impossible));
}
