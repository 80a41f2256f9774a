// SPDX-License-Identifier: GPL-3.0-or-later
// The process's time zone while the guard lives, given as the TZ variable gives it to
// the C library and to Qt: a test of local times around a clock change stands in a zone
// that has one, whatever zone the machine is in.
#pragma once

#include <QByteArray>
#include <ctime>

namespace vendrel::testing {

class ProcessZone {
public:
    explicit ProcessZone(const char *zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ProcessZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ProcessZone(const ProcessZone &) = delete;
    ProcessZone &operator=(const ProcessZone &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

} // namespace vendrel::testing
