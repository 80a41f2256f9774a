// SPDX-License-Identifier: GPL-3.0-or-later
// The service desk's decisions without widgets: the search conditions of the job lists
// and the taken-over records, the job step requests, and the work-order map's script.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QBoxLayout;

namespace vendrel::client {
class RowSet;
}
namespace vendrel::client::frames {
class PagedList;
}

namespace vendrel::client::office {

// "column like '%%1%' escape '\'": %1 the typed text, quoted and escaped, so that a typed
// % or _ matches itself.
QString likeColumn(const QString &column);
// A period of the lists of today, this month, the open rows, the finished rows and all
// rows (key > 0), over a.billdate; today and this month are the server's (getdate()).
QString periodCondition(int period, const QString &key, const QString &open, const QString &finished);

// " a.客户名称 like '%%1%' escape '\'", or for several columns " (a.c1 like ... or a.cn like ...)";
// %1 stands for the typed text, quoted and escaped.
QString legacySearch(const QStringList &columns);

// The job lists' search modes: caption and condition (%1 the typed text, quoted and
// escaped); the query window's modes and the handling and approval windows' twelve.
struct JobMode {
    QString caption;
    QString condition;
};
QVector<JobMode> jobModes(bool queryWindow);
// The condition of a search in the query window's mode: the mode's condition with the
// typed text (quoted and escaped), " 1=1" for an empty text; 按单据状态查询 lists the
// states whose name holds the text.
QString jobSearchCondition(const QString &mode, const QString &escapedText, bool empty);

// The periods of the job query: 今日业务 本月业务 处理中业务 已结束业务 全部业务.
QStringList jobPeriods();
// The period box (ComboBox2) at the head of a list's top bar: a choice reloads the list,
// whose condition suffix reads the period (periodOf).
void addPeriodBox(frames::PagedList &list, QBoxLayout *bar);
int periodOf(const frames::PagedList &list);
// A period's condition on the registration date; today and this month are the server's
// (getdate()), not the workstation's.
QString jobPeriodCondition(int period);

// The call records' periods (the job periods' captions): today, this month, open calls,
// finished calls, all.
QString callPeriodCondition(int period);
// The configured player (config.ini [Device] Player; aplay when empty) with the file, a
// file name that starts like an option given by its full path.
QStringList playerCommand(const QString &configured, const QString &file);

// The change text of 处理完成: "advice='..'," and "telresultid=n", the last comma dropped.
QString jobHandlingText(const QString &advice, qint64 resultTypeId);

// A message's text without line breaks, checked before it is queued: empty, or longer
// than 500 GBK bytes or 500 UTF-16 units (what the queue holds) sets *why.
QString smsText(const QString &typed, QString *why);
// A rule's type rows from the companies ticked in the company picker (selectflag): a
// customer's type (customertypeid ≥ 1) or else a manufacturer's or shop's type
// (providertypeid > 0), each type once; companies without a type add nothing.
void addRuleTypes(RowSet &types, const RowSet &picked);
// The SMS query's tree node (0 收件箱 … 3 its month, 4 发件箱 of operator op … 7) as a
// condition over query 161.
QString smsBoxCondition(int node, qint64 op);

// One AdrGetPoint call per work order with an address, joined by ";": every value
// written as the content of a single-quoted JavaScript string.
QString mapScript(const RowSet &rows);
QString javaScriptText(const QString &text);
// The map page from its template: the service's script address, the city, the calls.
QString mapPage(const QString &templ, const QString &api, const QString &city, const QString &script);

// ---- the incoming-call desk

// The city of a number from phone.db (table TelCode): by area code (the first three or
// four characters), else by mobile prefix (the first seven digits, or the seven after a
// leading 0); "未知" for an empty number, no match or no file.
QString phoneCity(const QString &phoneDbPath, const QString &number);
// VendrelClt --import-phonecodes: a UTF-8 CSV "code,num,city" (a heading line allowed;
// each row an area code or a mobile prefix) checked whole, then written beside the
// old file and renamed over it. A refused file leaves the old phone.db as it was.
bool importPhoneCodes(const QString &csvPath, const QString &phoneDbPath, QString *error);
int runPhoneCodeImport(const QString &csvPath, const QString &phoneDbPath);

// The number the desk looks the caller up by: the digits of its national form
// (NationalNumber; full-width characters as their plain forms, blanks, dashes and
// brackets typed or pasted with it left out), and a mobile number that the exchange
// reported with a leading 0 (a call from another city) without it, as the customer's
// mobile number is kept. A number typed with an extension (转 801, ext 801, #801) or with
// a second number after a comma is looked up by the number before it.
QString callerLookupNumber(const QString &number);
// The request of query 44 that finds a caller by that number: a telephone, mobile or
// fax number holding it (a local number inside the stored number with its area code),
// and for a number of fewer than seven digits (an extension, a service number) one
// equal to it; a stored number counts as its digits ("027-8888 6666"). The server
// builds the test from the number (its searches callerNumber and callerExtension).
QVariantList callerLookupRequest(const QString &number);
// The boxes 常用电话 and 手机号码 of a caller not on file, from the number he calls from
// (as the desk looks it up): a mobile number goes to 手机号码, any other to 常用电话.
struct CallerPhones {
    QString phone, mobile;
};
CallerPhones callersPhones(const QString &number);
// The caller's phone handed over: the telephone, then "," and the mobile when it is set
// and differs (no leading comma for an empty telephone).
QString callerPhone(const QString &phone, const QString &mobile);
// The call record's change at the desk's close: empty (nothing written) without a call
// record or a caller; callTypeId 0 leaves the type out, and so does a contact longer
// than the record holds leave the contact out.
QString callRecordChange(qint64 recordId, qint64 customerId, const QString &linkman, qint64 callTypeId);
// The folder whose disk the recordings go to: the recording folder, or the nearest
// folder above it that exists (a folder set but not yet made by a first recording).
QString recordingDiskFolder(const QString &folder);
// The free space of the recording folder's disk as the status bar shows it.
QString recordingSpaceText(qint64 freeBytes);

// A caller saved as a new customer: the column and value lists of the insert, ending in
// tablecode, whose value the server draws (customer code series 1).
struct NewCaller {
    QString name, linkman, phone, mobile, fax, adr;
};
struct InsertLists {
    QString columns, values;
};
InsertLists newCallerLists(const NewCaller &c, const QDateTime &now, qint64 op);
// The first refusal of that save and the box to focus; empty when it may go.
QString checkNewCaller(const NewCaller &c, QString *box);

} // namespace vendrel::client::office
