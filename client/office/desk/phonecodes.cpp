// SPDX-License-Identifier: GPL-3.0-or-later
// Where a telephone number comes from: phone.db beside the program (table TelCode:
// code an area code with its leading 0, num the first seven digits of a mobile
// number, city), read by the incoming-call desk, and its import from a CSV
// (VendrelClt --import-phonecodes file.csv), checked whole and written to a new file
// that is renamed over the old one, so that a bad file never spoils a good one.
#include "client/office/desk/desk.h"

#include "platform/db/database.h"
#include "platform/db/filereplace.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <cstdio>

namespace vendrel::client::office {

namespace {

const QString kUnknown = QStringLiteral("未知");

QString lineError(int line, const QString &what) { return QStringLiteral("第%1行：%2").arg(line).arg(what); }

struct PhoneCode {
    QString code, num, city;
};

// One line "code,num,city": an area code (0 and two or three digits) or a mobile
// prefix (seven digits from 1), the other empty, and a city.
bool parseLine(const QString &line, PhoneCode *out, QString *why)
{
    static const QRegularExpression area(QStringLiteral("^0\\d{2,3}$"));
    static const QRegularExpression mobile(QStringLiteral("^1\\d{6}$"));
    const QStringList f = line.split(QLatin1Char(','));
    if (f.size() != 3) {
        *why = QStringLiteral("应为三列：区号,手机号段,城市");
        return false;
    }
    out->code = f[0].trimmed();
    out->num = f[1].trimmed();
    out->city = f[2].trimmed();
    if (out->code.isEmpty() == out->num.isEmpty()) {
        *why = QStringLiteral("区号与手机号段须有且只有一个");
        return false;
    }
    if (!out->code.isEmpty() && !area.match(out->code).hasMatch()) {
        *why = QStringLiteral("区号无效：") + out->code;
        return false;
    }
    if (!out->num.isEmpty() && !mobile.match(out->num).hasMatch()) {
        *why = QStringLiteral("手机号段无效：") + out->num;
        return false;
    }
    if (out->city.isEmpty() || out->city.size() > 50) {
        *why = QStringLiteral("城市无效");
        return false;
    }
    return true;
}

} // namespace

QString phoneCity(const QString &phoneDbPath, const QString &number)
{
    if (number.isEmpty() || !QFileInfo(phoneDbPath).isFile())
        return kUnknown;
    try {
        db::ConnectionSettings s;
        s.path = phoneDbPath;
        s.readOnly = true;
        auto c = db::Connection::open(s, db::uniqueConnectionName(QStringLiteral("phonedb")));
        if (!c->tableExists(QStringLiteral("TelCode")))
            return kUnknown;
        QVariant city = c->scalar(QStringLiteral("select city from TelCode where code = ? or code = ? limit 1"),
                                  {number.left(3), number.left(4)});
        if (city.isNull())
            city = c->scalar(QStringLiteral("select city from TelCode where num = ? or num = ? limit 1"),
                             {number.left(7), number.mid(1, 7)});
        return city.isNull() ? kUnknown : city.toString();
    } catch (const db::DbError &) {
        // A damaged file: the number's origin is unknown, nothing else depends on it.
        return kUnknown;
    }
}

bool importPhoneCodes(const QString &csvPath, const QString &phoneDbPath, QString *error)
{
    QFile in(csvPath);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("不能打开文件：") + csvPath;
        return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(in.readAll());
    if (utf8.hasError()) {
        *error = QStringLiteral("文件不是UTF-8编码：") + csvPath;
        return false;
    }
    QVector<PhoneCode> rows;
    QSet<QString> seen;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (i == 0 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.trimmed().isEmpty())
            continue;
        PhoneCode r;
        QString why;
        if (!parseLine(line, &r, &why)) {
            if (i == 0 && !line.at(0).isDigit() && !line.startsWith(QLatin1Char(',')))
                continue; // a heading line
            *error = lineError(i + 1, why);
            return false;
        }
        const QString key = r.code.isEmpty() ? QStringLiteral("n") + r.num : QStringLiteral("c") + r.code;
        if (seen.contains(key)) {
            *error = lineError(i + 1, QStringLiteral("重复：") + (r.code.isEmpty() ? r.num : r.code));
            return false;
        }
        seen.insert(key);
        rows << r;
    }
    if (rows.isEmpty()) {
        *error = QStringLiteral("文件中没有号码：") + csvPath;
        return false;
    }

    QString detail;
    const db::ReplaceResult done = db::replaceSqliteFile(
        phoneDbPath, QStringLiteral("phoneimport"),
        [&](db::Connection &c) {
            c.exec(QStringLiteral("create table TelCode (code varchar(4), num varchar(7), city varchar(50) not null)"));
            c.begin();
            for (const PhoneCode &r : rows)
                c.exec(QStringLiteral("insert into TelCode (code, num, city) values (?, ?, ?)"),
                       {r.code.isEmpty() ? QVariant() : QVariant(r.code), r.num.isEmpty() ? QVariant() : QVariant(r.num),
                        r.city});
            c.commit();
            c.exec(QStringLiteral("create index TelCode_code on TelCode (code)"));
            c.exec(QStringLiteral("create index TelCode_num on TelCode (num)"));
        },
        &detail);
    if (done == db::ReplaceResult::WriteFailed) {
        *error = QStringLiteral("写入号码文件失败：") + detail;
        return false;
    }
    if (done == db::ReplaceResult::RenameFailed) {
        *error = QStringLiteral("不能替换号码文件：") + QFileInfo(phoneDbPath).absoluteFilePath();
        return false;
    }
    return true;
}

int runPhoneCodeImport(const QString &csvPath, const QString &phoneDbPath)
{
    QString error;
    if (!importPhoneCodes(csvPath, phoneDbPath, &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::fprintf(stdout, "%s\n", QStringLiteral("号码属地已导入：%1").arg(phoneDbPath).toLocal8Bit().constData());
    return 0;
}

} // namespace vendrel::client::office
