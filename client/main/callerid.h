// The caller-ID and call-recording box: the device as an interface with the box's ten
// operations, a null device, a serial caller-ID modem, and the poller that the main
// window's timer TelTM runs once a second. The poller keeps the per-channel state,
// stores each reported call in oa_teldetail through AA_Insert1 and hands the call to
// the incoming-call desk; a call stored as it rang gets the recording of the
// conversation that follows (AA_Update1).
#pragma once

#include "client/common/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QSettings;
class QSerialPort;

namespace vendrel::net {
class NewRecordKey;
}

namespace vendrel::client {

// Section "Device" of config.ini.
struct DeviceSettings {
    bool enabled = false;   // Start
    int type = 0;           // Type: 0 recording box, anything else display box
    int lineIndex = 0;      // Line: 0 one line, 1 two lines
    QString recordingFolder; // Path: empty = the program folder
    int prefixDigits = 0;   // Head: leading digits cut from every number
    // Where the box is attached: the serial port of a caller-ID modem (Port) and its
    // speed (Baud). No port: no box.
    QString port;
    int baud = 9600;
    bool recordingBox() const { return type == 0; }
};
DeviceSettings ReadDeviceSettings(QSettings &ini);

// The box. Channels count from 0; a number buffer receives at most 15 characters.
// Every operation answers -1 on an error.
class CallerIdDevice {
public:
    virtual ~CallerIdDevice() = default;
    virtual int open() = 0;                       // non-zero: ready
    virtual void setLineCount(int lines) = 0;
    virtual int channelCount() = 0;
    virtual int channelBusy(int channel) = 0;     // 0: may be examined for a new call
    virtual int hookState(int channel) = 0;       // 0 on hook, 1 off hook
    virtual int startRecording(int channel, const QString &file, int value) = 0;
    virtual int recordingState(int channel) = 0;  // 0 stopped, other values recording
    virtual int stopRecording(int channel) = 0;
    virtual int callerNumber(int channel, QByteArray *number) = 0;  // 0 nothing new
    virtual int dialledDigits(int channel, QByteArray *digits) = 0; // 0 nothing new
};

// No box: open answers 0, so the poll never starts.
class NullCallerIdDevice : public CallerIdDevice {
public:
    int open() override { return 0; }
    void setLineCount(int) override {}
    int channelCount() override { return 0; }
    int channelBusy(int) override { return -1; }
    int hookState(int) override { return -1; }
    int startRecording(int, const QString &, int) override { return -1; }
    int recordingState(int) override { return -1; }
    int stopRecording(int) override { return -1; }
    int callerNumber(int, QByteArray *) override { return -1; }
    int dialledDigits(int, QByteArray *) override { return -1; }
};

// A caller-ID modem on a serial port (one line, display box): it is told to report
// caller numbers ("AT+VCID=1") and reports "NMBR = <number>" lines, which the poll
// reads as new numbers, each call once, and only numbers of digits. It cannot record;
// the recording operations answer -1, and its line is never seen off hook, so that the
// poll of a recording box (the default type) still takes its numbers. Unplugged, it has
// no line until it is plugged in again.
class SerialCallerIdDevice : public QObject, public CallerIdDevice {
    Q_OBJECT
public:
    SerialCallerIdDevice(const QString &port, int baud, QObject *parent = nullptr);
    ~SerialCallerIdDevice() override;
    int open() override;
    void setLineCount(int) override {}
    int channelCount() override;
    int channelBusy(int channel) override;
    int hookState(int channel) override { return channel == 0 ? 0 : -1; }
    int startRecording(int, const QString &, int) override { return -1; }
    int recordingState(int) override { return -1; }
    int stopRecording(int) override { return -1; }
    int callerNumber(int channel, QByteArray *number) override;
    int dialledDigits(int, QByteArray *) override { return 0; }

    // The modem's lines as they come (also used by tests without a port).
    void feed(const QByteArray &bytes);

private:
    void readPort();
    // Whether the port is open: a port unplugged is closed, and opened again when it is
    // back.
    bool portLive();
    bool m_lost = false; // the port was unplugged while open
    QString m_portName;
    int m_baud;
    QSerialPort *m_port = nullptr;
    static constexpr qsizetype kMaxLine = 4096;
    QByteArray m_buffer;     // the line begun so far
    bool m_overlong = false; // the line begun is past kMaxLine: dropped to its end
    // Numbers reported and not yet polled, oldest first: a poll held up (by the reconnect
    // dialog) still gets every call that rang meanwhile.
    static constexpr qsizetype kMaxPending = 16;
    QList<QByteArray> m_pending;
    QByteArray m_lastNumber;        // the number of the last report
    bool m_rangSinceNumber = false; // a ring came after it
};

// The device a login uses: a serial modem when a port is set, otherwise none.
std::unique_ptr<CallerIdDevice> MakeCallerIdDevice(const DeviceSettings &s);

// The leading run of digits of a reported number (at most 15), less the prefix digits.
QString CleanCallerNumber(const QByteArray &raw, int prefixDigits);
// A number as customers' numbers and the area codes are kept: without the blanks around
// it, and one in the international form (+86 or 0086, a blank or dash may follow) in the
// national form: a mobile number (13 to 19) as it is, any other with the leading 0 of
// its area code ("+86 27 8888" gives "027 8888", "+8610…" "010…"). Any other text is
// answered as it is.
QString NationalNumber(const QString &number);

// The dialled digits a box reports: its buffer up to the end of its text (at most 15
// bytes), keeping only what the keys of a telephone give (0-9, *, #, A-D).
QString DialledKeys(const QByteArray &raw);

// root/yyyy年/MM月/dd日/n.wav with the smallest n whose file does not exist yet and
// that no other line records to (inUse: a box may make the file only when it writes);
// the folders are made when missing.
QString BuildRecordingFileName(const QString &root, const QDate &day = workstationToday(),
                               const QStringList &inUse = {});

// One stored call, handed to the incoming-call desk.
struct IncomingCall {
    int channel = 0;
    QString number;
    bool incoming = true; // "呼入"; false: "呼出"
    QString recordingFile;
    qint64 recordId = 0;  // oa_teldetail id, 0 when the insert failed
};

class CallerIdPoller {
public:
    static constexpr int kMaxChannels = 16;
    // The width of the call record's number (oa_teldetail.telno).
    static constexpr int kMaxNumberLength = 50;
    struct Channel {
        QString recordingFile;
        QString number;
        QString direction; // "呼入", "呼出" or empty
        int recording = 0;
        // The call record of the incoming call stored as it rang, before its receiver was
        // lifted: the recording of the conversation that follows is its own.
        qint64 rangRecordId = 0;
    };

    CallerIdPoller(CallerIdDevice *device, DeviceSettings settings, QString programFolder);

    // StartCallerDevice: opens the box, tells it the line count, clears the channels.
    // False: no box (the timer stays off).
    bool start();
    bool started() const { return m_started; }
    // TelTMTimer: one poll of the recording box or the display box.
    void poll();
    void pollCallerId();
    void pollRecordingBox();
    // CallEvent: append dialled digits, or end a call event (store and hand over).
    void callEvent(int channel, const QString &digits, bool append);

    const Channel &channel(int c) const { return m_channels[size_t(c)]; }
    int channelCount() const { return m_channelCount; }
    const DeviceSettings &settings() const { return m_settings; }
    // New settings while the box runs: its line count stays the one it was opened with.
    void setSettings(const DeviceSettings &s)
    {
        const int lines = m_settings.lineIndex;
        m_settings = s;
        m_settings.lineIndex = lines;
    }

    // Hooks: the server check before a call is stored (false: nothing happens) and before
    // the insert whose answer was lost is sent again (false: not sent, the id 0), the
    // insert of the call record (answers the new id, 0 on failure), and the desk.
    std::function<bool()> checkConnection;
    std::function<qint64(const IncomingCall &, const QDateTime &)> storeCall;
    std::function<void(const IncomingCall &)> openDesk;

private:
    // A call the line still holds (not stored for want of the server) is stored before
    // the next call on the line begins, or else dropped: nothing of it (its number, its
    // recording) mixes into the next one.
    void finishEarlierCall(int channel);
    // On hook after a conversation on a line whose incoming call was stored as it rang
    // and no digits were dialled: the recording goes to that call's record.
    void giveRecordingToTheCallThatRang(int channel);
    QString recordingRoot() const;
    // The recording files the lines hold.
    QStringList filesInUse() const;
    CallerIdDevice *m_dev;
    DeviceSettings m_settings;
    QString m_programFolder;
    bool m_started = false;
    int m_channelCount = 0;
    std::array<Channel, kMaxChannels> m_channels{};
};

// The call record as AA_Insert1 stores it: the InsertRequest of table oa_teldetail.
QStringList CallRecordRequest(const IncomingCall &call, const QDateTime &at, qint64 staffId);
// Sends it through the client context's server as the save of the record whose key is
// `key` (kept while its answer is lost); the new id or 0. *lost: the request went out
// and its answer never came (the record may have been written).
qint64 InsertCallRecord(const IncomingCall &call, const QDateTime &at, net::NewRecordKey &key, bool *lost = nullptr);
// The AA_Update1 request that gives call record recordId its recording, and its send
// through the client context's server: whether the record took it.
QStringList CallRecordingRequest(qint64 recordId, const QString &file);
bool AttachCallRecording(qint64 recordId, const QString &file);

} // namespace vendrel::client
