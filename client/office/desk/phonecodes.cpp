// SPDX-License-Identifier: GPL-3.0-or-later
// Where a telephone number comes from: phone.db beside the program (table TelCode:
// code an area code with its leading 0, num the first seven digits of a mobile
// number, city), read by the incoming-call desk, and its import from a CSV
// (VendrelClt --import-phonecodes file.csv), checked whole and written to a new file
// that is renamed over the old one, so that a bad file never spoils a good one.
#include "client/office/desk/desk.h"

#include "client/common/lookupimport.h"
#include "platform/db/database.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>


namespace vendrel::client::office {

namespace {

const QString kUnknown = QStringLiteral("未知");

struct PhoneCode {
    QString code, num, city;
};

// One line "code,num,city": an area code (0 and two or three digits) or a mobile
// prefix (seven digits from 1), the other empty, and a city.
bool parseLine(const QStringList &f, PhoneCode *out, QString *why)
{
    static const QRegularExpression area(QStringLiteral("^0\\d{2,3}$"));
    static const QRegularExpression mobile(QStringLiteral("^1\\d{6}$"));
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
    const std::optional<QVector<CsvLine>> lines = readCsvLines(csvPath, error);
    if (!lines)
        return false;
    QVector<PhoneCode> rows;
    QSet<QString> seen;
    for (const CsvLine &l : *lines) {
        const QString &line = l.text;
        const std::optional<QStringList> fields = csvFields(line);
        if (!fields) {
            *error = csvQuotesError(l.number);
            return false;
        }
        PhoneCode r;
        QString why;
        if (!parseLine(*fields, &r, &why)) {
            if (l.number == 1 && !line.at(0).isDigit() && !line.startsWith(QLatin1Char(',')))
                continue; // a heading line
            *error = csvLineError(l.number, why);
            return false;
        }
        const QString key = r.code.isEmpty() ? QStringLiteral("n") + r.num : QStringLiteral("c") + r.code;
        if (seen.contains(key)) {
            *error = csvLineError(l.number, QStringLiteral("重复：") + (r.code.isEmpty() ? r.num : r.code));
            return false;
        }
        seen.insert(key);
        rows << r;
    }
    if (rows.isEmpty()) {
        *error = QStringLiteral("文件中没有号码：") + csvPath;
        return false;
    }

    return replaceLookupFile(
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
        QStringLiteral("号码"), error);
}

int runPhoneCodeImport(const QString &csvPath, const QString &phoneDbPath)
{
    QString error;
    const bool ok = importPhoneCodes(csvPath, phoneDbPath, &error);
    return finishImport(ok, error, QStringLiteral("号码属地已导入：%1").arg(phoneDbPath));
}

} // namespace vendrel::client::office
