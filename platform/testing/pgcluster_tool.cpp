// vendrel_pgcluster start [--owner PID] <dir>  -> starts a throwaway PostgreSQL cluster, prints host:port:user
// vendrel_pgcluster stop <dir>                 -> stops it and removes the folder
// The cluster outlives this tool; with --owner it is stopped and its folder removed once
// process PID ends (test.sh names itself, so that a killed run leaves no server behind).
#include "pgcluster.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

using vendrel::testing::PgCluster;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList a = app.arguments();
    qint64 owner = 0;
    if (a.size() == 5 && a[1] == "start" && a[2] == "--owner") {
        bool ok = false;
        owner = a[3].toLongLong(&ok);
        if (!ok || owner <= 0)
            a.clear();
        else
            a.remove(2, 2);
    }
    if (a.size() != 3 || (a[1] != "start" && a[1] != "stop")) {
        std::fprintf(stderr, "usage: vendrel_pgcluster start [--owner PID] <dir> | stop <dir>\n");
        return 2;
    }
    if (a[1] == "stop") {
        PgCluster::stopAt(a[2]);
        return 0;
    }
    PgCluster::sweepAbandoned(QDir::tempPath());
    QString err;
    auto c =
        PgCluster::start(a[2], &err, owner > 0 ? PgCluster::EndsWith::OwnerPid : PgCluster::EndsWith::Nothing, owner);
    if (!c) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    c->detach();
    const auto s = c->serverSettings();
    std::printf("%s:%d:%s\n", qPrintable(s.host), s.port, qPrintable(s.user));
    return 0;
}
