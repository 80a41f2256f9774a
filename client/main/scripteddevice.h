// A caller-ID box driven by a script, for tests and demonstrations: numbers, dialled
// digits and hook states are fed per channel, and every operation is logged.
#pragma once

#include "callerid.h"

#include <QQueue>
#include <QStringList>
#include <QVector>

namespace vendrel::client {

class ScriptedCallerIdDevice : public CallerIdDevice {
public:
    struct Line {
        QQueue<QByteArray> numbers;  // reported by callerNumber, one per poll
        QQueue<QByteArray> digits;   // reported by dialledDigits, one per poll
        int hook = 0;                // 0 on hook, 1 off hook, -1 error
        int busy = 0;
        int recording = 0;           // recordingState while a recording runs
        bool failStart = false;
        bool stopIdleFails = false;  // stopping a recording that has stopped answers -1
        QString file;                // the last recording's file
    };

    int openResult = 1;
    int lines = 0;         // what setLineCount was told
    int channels = 1;
    QVector<Line> line = QVector<Line>(16);
    QStringList log;       // "open", "lines 2", "count", "number 0", ...
    bool numberError = false;

    int open() override
    {
        log << QStringLiteral("open");
        return openResult;
    }
    void setLineCount(int n) override
    {
        lines = n;
        log << QStringLiteral("lines %1").arg(n);
    }
    int channelCount() override
    {
        log << QStringLiteral("count");
        return channels;
    }
    int channelBusy(int c) override
    {
        log << QStringLiteral("busy %1").arg(c);
        return line[c].busy;
    }
    int hookState(int c) override
    {
        log << QStringLiteral("hook %1").arg(c);
        return line[c].hook;
    }
    int startRecording(int c, const QString &file, int value) override
    {
        log << QStringLiteral("record %1 %2").arg(c).arg(value);
        if (line[c].failStart)
            return -1;
        line[c].file = file;
        line[c].recording = 1;
        return 1;
    }
    int recordingState(int c) override
    {
        log << QStringLiteral("state %1").arg(c);
        return line[c].recording;
    }
    int stopRecording(int c) override
    {
        log << QStringLiteral("stop %1").arg(c);
        if (line[c].recording == 0 && line[c].stopIdleFails)
            return -1;
        line[c].recording = 0;
        return 1;
    }
    int callerNumber(int c, QByteArray *number) override
    {
        log << QStringLiteral("number %1").arg(c);
        if (numberError)
            return -1;
        if (line[c].numbers.isEmpty())
            return 0;
        *number = line[c].numbers.dequeue();
        return 1;
    }
    int dialledDigits(int c, QByteArray *digits) override
    {
        log << QStringLiteral("digits %1").arg(c);
        if (line[c].digits.isEmpty())
            return 0;
        *digits = line[c].digits.dequeue();
        return 1;
    }
};

} // namespace vendrel::client
