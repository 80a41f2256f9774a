// SPDX-License-Identifier: GPL-3.0-or-later
// The file name made from a title: bare, accepted by the file system, and a plain title
// as it is.
#include "common/filename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendrel;

// Separators and reserved signs become "_", control characters vanish, and blanks at the ends go.
// A title with nothing left gives an empty name without the suffix, so that ".pdf" alone never
// results.
TEST(FileNameFromText, TitlesBecomeBareNamesTheFileSystemTakes)
{
    const QChar chinese(u'销');                            // 3 bytes in UTF-8
    const QString pair = QString::fromUcs4(U"\U00020000"); // 𠀀, 4 bytes, two UTF-16 units
    // The 255 bytes include the suffix: 83 Chinese characters and ".pdf" make 253, and one more
    // would make 256. After 247 letters the pair ends exactly at 255; after 250 it would reach 258
    // and is dropped whole.
    const struct {
        QString text, suffix, name;
    } cases[] = {
        {QStringLiteral("安装分布图--按安装类别"), ".bmp", QStringLiteral("安装分布图--按安装类别.bmp")},
        {QStringLiteral("销售/退货汇总"), ".xlsx", QStringLiteral("销售_退货汇总.xlsx")},
        {"../../etc/passwd", "", ".._.._etc_passwd"},
        {"/home/clerk/x", ".pdf", "_home_clerk_x.pdf"},
        {"C:\\report", ".png", "C__report.png"},
        {"a:b*c?d\"e<f>g|h", ".pdf", "a_b_c_d_e_f_g_h.pdf"},
        {"a\nb\tc\rd\x7f", ".pdf", "abcd.pdf"},
        {QStringLiteral("报表\u0085一"), "", QStringLiteral("报表一")},
        {"  spaced title  ", ".pdf", "spaced title.pdf"},
        {"...", ".pdf", ""},
        {".", "", ""},
        {"..", ".png", ""},
        {"\n", ".png", ""},
        {"", ".pdf", ""},
        {".bashrc", "", ".bashrc"},
        {"王五's 店 (2026)", ".pdf", QStringLiteral("王五's 店 (2026).pdf")},
        {QString(300, 'a'), ".pdf", QString(251, 'a') + ".pdf"},
        {QString(300, chinese), ".pdf", QString(83, chinese) + ".pdf"},       // 249 + 4 bytes
        {QString(250, 'a') + pair + "b", ".pdf", QString(250, 'a') + ".pdf"}, // the pair stays whole or goes
        {QString(247, 'a') + pair + "b", ".pdf", QString(247, 'a') + pair + ".pdf"},
        {QString(250, 'a') + "   ..", ".pdf", QString(250, 'a') + ".pdf"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString name = fileNameFromText(c.text, c.suffix);
        EXPECT_EQ(name.toStdString(), c.name.toStdString());
        // An empty name would make the path the directory itself, which cannot be opened for
        // writing.
        if (name.isEmpty())
            continue;
        EXPECT_LE(name.toUtf8().size(), 255);
        const QString path = QDir(dir.path()).filePath(name);
        // A separator or ".." left in the name would move the file to another directory.
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << f.errorString().toStdString();
        f.close();
        // Two cases yield the same name; removing the file makes each create its own.
        f.remove();
    }
}
