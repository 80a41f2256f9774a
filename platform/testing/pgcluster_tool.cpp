// vendrel_pgcluster start <dir>  -> starts a throwaway PostgreSQL cluster, prints host:port:user
// vendrel_pgcluster stop <dir>   -> stops it and removes the folder
#include "pgcluster.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 3 || (a[1] != "start" && a[1] != "stop")) {
        std::fprintf(stderr, "usage: vendrel_pgcluster start|stop <dir>\n");
        return 2;
    }
    if (a[1] == "stop") {
        vendrel::testing::PgCluster::stopAt(a[2]);
        return 0;
    }
    QString err;
    auto c = vendrel::testing::PgCluster::start(a[2], &err);
    if (!c) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    c->detach();
    const auto s = c->serverSettings();
    std::printf("%s:%d:%s\n", qPrintable(s.host), s.port, qPrintable(s.user));
    return 0;
}
