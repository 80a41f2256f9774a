#include "callerid.h"

#include "client/common/clientcontext.h"
#include "client/common/textutil.h"
#include "common/protocol.h"
#include "platform/net/socketconnection.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QSettings>
#include <algorithm>
#include <utility>

namespace vendrel::client {

DeviceSettings ReadDeviceSettings(QSettings &ini)
{
    DeviceSettings s;
    ini.beginGroup(QStringLiteral("Device"));
    s.enabled = ini.value(QStringLiteral("Start"), false).toBool();
    s.type = ini.value(QStringLiteral("Type"), 0).toInt();
    s.lineIndex = ini.value(QStringLiteral("Line"), 0).toInt();
    s.recordingFolder = ini.value(QStringLiteral("Path"), QString()).toString();
    s.prefixDigits = ini.value(QStringLiteral("Head"), 0).toInt();
    s.port = ini.value(QStringLiteral("Port"), QString()).toString();
    s.baud = ini.value(QStringLiteral("Baud"), 9600).toInt();
    ini.endGroup();
    if (s.prefixDigits < 0)
        s.prefixDigits = 0;
    return s;
}

// ---------------------------------------------------------------- serial modem

SerialCallerIdDevice::SerialCallerIdDevice(const QString &port, int baud, QObject *parent)
    : QObject(parent), m_portName(port), m_baud(baud)
{
}

SerialCallerIdDevice::~SerialCallerIdDevice()
{
    if (m_port && m_port->isOpen())
        m_port->close();
}

int SerialCallerIdDevice::open()
{
    if (m_portName.isEmpty())
        return 0;
    if (!m_port) {
        m_port = new QSerialPort(m_portName, this);
        connect(m_port, &QSerialPort::readyRead, this, &SerialCallerIdDevice::readPort);
    }
    if (!m_port->isOpen()) {
        m_port->setBaudRate(m_baud > 0 ? m_baud : 9600);
        if (!m_port->open(QIODevice::ReadWrite))
            return 0;
        m_port->write("AT+VCID=1\r");
    }
    return 1;
}

bool SerialCallerIdDevice::portLive()
{
    if (!m_port)
        return false;
    if (m_port->isOpen() &&
        (m_port->error() == QSerialPort::ResourceError || m_port->error() == QSerialPort::ReadError)) {
        // Unplugged (the port is gone, or reads fail as the line hangs up): the port is
        // closed, and the line begun is dropped, so that the first bytes of the modem
        // plugged in again never end a number cut off here.
        m_port->close();
        m_buffer.clear();
        m_overlong = false;
        m_lost = true;
    }
    if (!m_port->isOpen() && m_lost) {
        // Opened again once it is back (tried at each poll; a port that is not there
        // answers at once).
        m_port->clearError();
        if (m_port->open(QIODevice::ReadWrite)) {
            m_port->write("AT+VCID=1\r");
            m_lost = false;
        }
    }
    return m_port->isOpen();
}

int SerialCallerIdDevice::channelCount() { return portLive() || !m_pending.isEmpty() ? 1 : 0; }

int SerialCallerIdDevice::channelBusy(int channel) { return channel == 0 ? 0 : -1; }

int SerialCallerIdDevice::callerNumber(int channel, QByteArray *number)
{
    if (channel != 0)
        return -1;
    if (portLive())
        readPort();
    if (m_pending.isEmpty())
        return 0;
    *number = m_pending.takeFirst().left(15);
    return 1;
}

void SerialCallerIdDevice::readPort()
{
    if (m_port && m_port->bytesAvailable() > 0)
        feed(m_port->readAll());
}

void SerialCallerIdDevice::feed(const QByteArray &bytes)
{
    for (const char ch : bytes) {
        if (ch != '\r' && ch != '\n') {
            // A modem that never ends a line must not grow the buffer without end: a line
            // longer than any report is dropped whole, to its end, so that no piece of it
            // reads as a report of its own.
            if (m_buffer.size() >= kMaxLine) {
                m_buffer.clear();
                m_overlong = true;
            }
            if (!m_overlong)
                m_buffer.append(ch);
            continue;
        }
        // A line ends at either line end (a modem may end its lines with CR alone).
        const QByteArray line = m_buffer.trimmed();
        m_buffer.clear();
        if (std::exchange(m_overlong, false))
            continue;
        if (line == "RING") {
            m_rangSinceNumber = true;
            continue;
        }
        if (line.startsWith("NMBR")) {
            const int eq = line.indexOf('=');
            if (eq < 0)
                continue;
            // A modem may report the international form, or the number in groups; the box
            // reports national digits.
            const QByteArray number = NationalNumber(QString::fromLatin1(line.mid(eq + 1)))
                                          .remove(QLatin1Char(' '))
                                          .remove(QLatin1Char('-'))
                                          .toLatin1();
            // What is not a telephone number (a line garbled on the wire, a number withheld
            // as "P" or "O", more digits than any number has) is no call of that number:
            // its leading digits, or its first fifteen, would be another caller's.
            const bool digits =
                !number.isEmpty() && number.size() <= 15 &&
                std::all_of(number.begin(), number.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
            // A ring's report repeated (the modem's message sent twice, or once formatted
            // and once not) is the same call: a new call rings before its number.
            const bool repeated = !m_rangSinceNumber && number == m_lastNumber;
            m_rangSinceNumber = false;
            m_lastNumber = number;
            if (!digits || repeated)
                continue;
            // A modem that reports without end drops its oldest reports, not the newest.
            if (m_pending.size() >= kMaxPending)
                m_pending.removeFirst();
            m_pending.append(number);
        }
    }
}

std::unique_ptr<CallerIdDevice> MakeCallerIdDevice(const DeviceSettings &s)
{
    if (s.port.isEmpty())
        return std::make_unique<NullCallerIdDevice>();
    return std::make_unique<SerialCallerIdDevice>(s.port, s.baud);
}

// ---------------------------------------------------------------- helpers

QString CleanCallerNumber(const QByteArray &raw, int prefixDigits)
{
    QString digits;
    for (char ch : raw) {
        if (ch < '0' || ch > '9' || digits.size() >= 15)
            break;
        digits.append(QLatin1Char(ch));
    }
    return digits.mid(qMax(0, prefixDigits));
}

QString NationalNumber(const QString &number)
{
    const QString n = number.trimmed();
    for (const QLatin1String country : {QLatin1String("+86"), QLatin1String("0086")}) {
        if (!n.startsWith(country))
            continue;
        QString rest = n.mid(country.size());
        if (rest.startsWith(QLatin1Char(' ')) || rest.startsWith(QLatin1Char('-')))
            rest = rest.mid(1).trimmed();
        if (rest.isEmpty() || !rest.at(0).isDigit())
            return n;
        // Mobile numbers begin 13 to 19; Beijing's area code is 10.
        const bool mobile = rest.size() > 1 && rest.at(0) == QLatin1Char('1') && rest.at(1) >= QLatin1Char('3') &&
                            rest.at(1) <= QLatin1Char('9');
        return mobile || rest.startsWith(QLatin1Char('0')) ? rest : QLatin1Char('0') + rest;
    }
    return n;
}

QString DialledKeys(const QByteArray &raw)
{
    static const QByteArray keys("0123456789*#ABCD");
    QString out;
    for (const char ch : raw.left(15)) {
        if (ch == '\0')
            break;
        if (keys.contains(ch))
            out.append(QLatin1Char(ch));
    }
    return out;
}

QString BuildRecordingFileName(const QString &root, const QDate &day, const QStringList &inUse)
{
    const QString folder = root + QStringLiteral("/%1年/%2月/%3日")
                                      .arg(day.year(), 4, 10, QLatin1Char('0'))
                                      .arg(day.month(), 2, 10, QLatin1Char('0'))
                                      .arg(day.day(), 2, 10, QLatin1Char('0'));
    QDir().mkpath(folder);
    int n = 0;
    while (QFileInfo::exists(folder + QStringLiteral("/%1.wav").arg(n)) ||
           inUse.contains(folder + QStringLiteral("/%1.wav").arg(n)))
        ++n;
    return folder + QStringLiteral("/%1.wav").arg(n);
}

QStringList CallRecordRequest(const IncomingCall &call, const QDateTime &at, qint64 staffId)
{
    const QString values = SqlLiteral(at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) + QLatin1Char(',') +
                           SqlLiteral(call.number) + QLatin1Char(',') + QString::number(call.channel + 1) +
                           QLatin1Char(',') + QString::number(call.incoming ? 0 : 1) + QLatin1Char(',') +
                           SqlLiteral(call.recordingFile) + QLatin1Char(',') + QString::number(staffId);
    return {QStringLiteral("oa_teldetail"), QStringLiteral("billdate,telno,tellineno,billtype,recordfile,opid"), values,
            QStringLiteral("teldetailid<0"), QString(), QStringLiteral("teldetailid")};
}

qint64 InsertCallRecord(const IncomingCall &call, const QDateTime &at, net::NewRecordKey &key, bool *lost)
{
    if (lost)
        *lost = false;
    ClientContext &ctx = clientContext();
    if (!ctx.server)
        return 0;
    QVariantList request;
    for (const QString &t : CallRecordRequest(call, at, ctx.currentStaffId()))
        request.append(t);
    QVariantList args{QVariant(request), QVariant()};
    QString err;
    CallStatus st;
    {
        const net::NewRecordKey::Use save(key);
        st = ctx.server->call(AA_Insert1, args, &err);
    }
    if (lost)
        *lost = st == CallStatus::Broken;
    ctx.lastSrvResult = statusCode(st);
    ctx.srvResult = args.value(1);
    if (st != CallStatus::Ok)
        return 0;
    const QVariantList r = args.value(1).toList();
    return r.value(1).toString().toLongLong();
}

QStringList CallRecordingRequest(qint64 recordId, const QString &file)
{
    const QString where = QStringLiteral("teldetailid=") + QString::number(recordId);
    return {QStringLiteral("oa_teldetail"),
            QStringLiteral("recordfile=") + SqlLiteral(file),
            where,
            QStringLiteral("teldetailid<0"),
            where,
            QStringLiteral("0"),
            QString()};
}

bool AttachCallRecording(qint64 recordId, const QString &file)
{
    ClientContext &ctx = clientContext();
    if (!ctx.server || recordId <= 0)
        return false;
    QVariantList request;
    for (const QString &t : CallRecordingRequest(recordId, file))
        request.append(t);
    QVariantList args{QVariant(request), QVariant()};
    QString err;
    const CallStatus st = ctx.server->call(AA_Update1, args, &err);
    ctx.lastSrvResult = statusCode(st);
    ctx.srvResult = args.value(1);
    return st == CallStatus::Ok;
}

// ---------------------------------------------------------------- poller

namespace {
const QString kIncoming = QStringLiteral("呼入");
const QString kOutgoing = QStringLiteral("呼出");
} // namespace

CallerIdPoller::CallerIdPoller(CallerIdDevice *device, DeviceSettings settings, QString programFolder)
    : m_dev(device), m_settings(std::move(settings)), m_programFolder(std::move(programFolder))
{
}

QStringList CallerIdPoller::filesInUse() const
{
    QStringList files;
    for (const Channel &c : m_channels)
        if (!c.recordingFile.isEmpty())
            files << c.recordingFile;
    return files;
}

QString CallerIdPoller::recordingRoot() const
{
    // A folder set without its full path lies in the program folder, as config.ini does:
    // not in whatever folder the client was started from, which the stored path of a
    // recording would not name to any other desk.
    return m_settings.recordingFolder.isEmpty() ? m_programFolder
                                                : QDir(m_programFolder).absoluteFilePath(m_settings.recordingFolder);
}

bool CallerIdPoller::start()
{
    m_started = false;
    if (!m_settings.enabled || !m_dev)
        return false;
    if (m_dev->open() == 0)
        return false;
    m_dev->setLineCount(m_settings.lineIndex + 1);
    m_channelCount = m_dev->channelCount();
    for (auto &c : m_channels)
        c.recording = 0;
    m_started = true;
    return true;
}

void CallerIdPoller::poll()
{
    if (!m_started)
        return;
    if (m_settings.recordingBox())
        pollRecordingBox();
    else
        pollCallerId();
}

void CallerIdPoller::pollCallerId()
{
    m_channelCount = m_dev->channelCount();
    const int n = qMin(m_channelCount, kMaxChannels);
    for (int c = 0; c < n; ++c) {
        QByteArray buf;
        const int r = m_dev->callerNumber(c, &buf);
        if (r == -1)
            return;
        if (r == 0)
            continue;
        finishEarlierCall(c);
        m_channels[size_t(c)].number = CleanCallerNumber(buf, m_settings.prefixDigits);
        m_channels[size_t(c)].direction = kIncoming;
        callEvent(c, QString(), false);
    }
}

void CallerIdPoller::pollRecordingBox()
{
    m_channelCount = m_dev->channelCount();
    const int n = qMin(m_channelCount, kMaxChannels);
    for (int c = 0; c < n; ++c) {
        Channel &ch = m_channels[size_t(c)];
        if (ch.recording == 0 && m_dev->channelBusy(c) == 0) {
            const int h = m_dev->hookState(c);
            if (h == -1)
                return;
            bool startedNow = false;
            if (h == 1) {
                // The receiver lifted answers the call that rang in and is held; a held
                // call that was recorded already, or an outgoing one, is an earlier call.
                if (!ch.recordingFile.isEmpty() || ch.direction == kOutgoing)
                    finishEarlierCall(c);
                ch.recordingFile = BuildRecordingFileName(recordingRoot(), workstationToday(), filesInUse());
                if (m_dev->startRecording(c, ch.recordingFile, 16777215) == -1) {
                    ch.recordingFile.clear();
                    return;
                }
                ch.recording = 1;
                startedNow = true;
            }
            QByteArray buf;
            const int r = m_dev->callerNumber(c, &buf);
            if (r == -1)
                return;
            if (r != 0) {
                // A new call rang in: what the line holds is an earlier call, except the
                // recording just started, which is this call's.
                const QString recording = startedNow ? std::exchange(ch.recordingFile, QString()) : QString();
                finishEarlierCall(c);
                ch.recordingFile = recording;
                ch.number = CleanCallerNumber(buf, m_settings.prefixDigits);
                ch.direction = kIncoming;
                callEvent(c, QString(), false);
            }
        }
        if (ch.recording != 0) {
            QByteArray buf;
            const int r = m_dev->dialledDigits(c, &buf);
            if (r == -1)
                return;
            if (r != 0) {
                // Digits dialled: the conversation is an outgoing call of its own.
                ch.direction = kOutgoing;
                ch.rangRecordId = 0;
                // Digits are appended as reported (a 16-byte buffer: at most 15), less the
                // bytes that no key of a telephone gives.
                callEvent(c, DialledKeys(buf), true);
            }
            const int s = m_dev->recordingState(c);
            if (s == -1)
                return;
            if (s == 0)
                m_dev->stopRecording(c);
            const int h = m_dev->hookState(c);
            if (h == -1)
                return;
            if (h == 0) {
                // A recording the box reported stopped was stopped above: a box that then
                // refuses to stop it again must not hold the line and its call for ever.
                if (m_dev->stopRecording(c) == -1 && s != 0)
                    return;
                ch.recording = 0;
                callEvent(c, QString(), false);
                giveRecordingToTheCallThatRang(c);
                // The recording went to the call stored when its number rang in, or to
                // none; the next call on the line must not take it. A call not stored (no
                // server) keeps its recording with its number.
                if (ch.number.isEmpty()) {
                    ch.recordingFile.clear();
                    ch.direction.clear();
                }
            }
        }
    }
}

void CallerIdPoller::finishEarlierCall(int c)
{
    Channel &ch = m_channels[size_t(c)];
    if (!ch.number.isEmpty())
        callEvent(c, QString(), false);
    ch.number.clear();
    ch.recordingFile.clear();
    ch.direction.clear();
    ch.rangRecordId = 0;
}

void CallerIdPoller::giveRecordingToTheCallThatRang(int c)
{
    Channel &ch = m_channels[size_t(c)];
    const qint64 id = std::exchange(ch.rangRecordId, 0);
    if (id <= 0 || ch.recordingFile.isEmpty() || !ch.number.isEmpty() || ch.direction == kOutgoing)
        return;
    if (checkConnection && !checkConnection())
        return;
    // Not taken (no answer, the record gone), the recording stays on disk without its
    // call, as before it was given.
    AttachCallRecording(id, ch.recordingFile);
}

void CallerIdPoller::callEvent(int c, const QString &digits, bool append)
{
    if (c < 0 || c >= kMaxChannels)
        return;
    Channel &ch = m_channels[size_t(c)];
    if (append) {
        // A line that goes on reporting digits keeps as many as the call record holds.
        ch.number = (ch.number + digits).left(kMaxNumberLength);
        return;
    }
    if (ch.number.isEmpty())
        return;
    if (checkConnection && !checkConnection())
        return;
    IncomingCall call;
    call.channel = c;
    call.number = ch.number;
    call.incoming = ch.direction == kIncoming;
    call.recordingFile = ch.recordingFile;
    const QDateTime at = workstationNow();
    if (storeCall) {
        call.recordId = storeCall(call, at);
    } else {
        // The insert whose answer was lost (the request went out) may have been written:
        // sent once more with its key, over the connection checked (and made again), it
        // is written at most once and its id comes back, so that the desk completes the
        // record instead of leaving it incomplete.
        net::NewRecordKey key;
        bool lost = false;
        call.recordId = InsertCallRecord(call, at, key, &lost);
        if (lost && (!checkConnection || checkConnection()))
            call.recordId = InsertCallRecord(call, at, key);
    }
    ch.number.clear();
    ch.recordingFile.clear();
    ch.direction.clear();
    // An incoming call stored as it rang: the conversation recorded once its receiver is
    // lifted is its own.
    ch.rangRecordId = call.incoming && call.recordingFile.isEmpty() ? call.recordId : 0;
    if (openDesk)
        openDesk(call);
}

} // namespace vendrel::client
