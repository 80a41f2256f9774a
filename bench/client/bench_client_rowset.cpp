// bench_client_rowset [rows] [repeats]: a provider's answer of 100,000 sales rows
// (Chinese goods names) read as the connection reads it for a row set (the frame taken
// and checked against the wire limits, the rows read straight from its CBOR bytes into
// typed columns), loaded into
// the client row set under a data grid, sorted by the text column (pinyin collation),
// its footer summed, and exported to .xlsx. Prints p50/p99/max of each step in
// milliseconds beside the targets: decode and load together under 60 ms, load under
// 150 ms, sort under 100 ms, export under 3 s. The same answer decoded through a tree
// of CBOR values (the frame reader's message, RowPacket::fromCbor) and into rows of
// QVariant cells (RowPacket, as the print library reads it) is measured beside it for
// comparison, and so is the server's encoding of the answer.
#include "client/common/datagrid.h"
#include "client/common/gridexport.h"
#include "client/common/gridsort.h"
#include "client/common/rowset.h"
#include "common/packetreader.h"
#include "common/rowbytes.h"
#include "common/wire.h"

#include <QApplication>
#include <QCborValue>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <random>

using namespace vendrel;
using namespace vendrel::client;

namespace {

RowPacket makePacket(int n)
{
    static const QString chars = QStringLiteral(
        "冰箱空调洗衣机彩电热水器油烟机燃气灶微波炉电饭煲豆浆机榨汁机吸尘器电风扇取暖器净水器消毒柜海尔美的格力"
        "海信长虹创维康佳志高奥克斯松下西门子三星索尼飞利浦双门对开变频定频挂机柜机滚筒波轮智能节能静音");
    std::mt19937 rng(20131113);
    RowPacket p;
    p.fields = {{"saledetailid", FieldType::Integer, 0}, {"goodscode", FieldType::String, 20},
                {"goodsname", FieldType::String, 50},    {"qty", FieldType::Integer, 0},
                {"price", FieldType::Decimal, 0},        {"amount", FieldType::Decimal, 0},
                {"billdate", FieldType::DateTime, 0},    {"remark", FieldType::String, 100}};
    p.rows.reserve(n);
    const QDateTime base(QDate(2013, 1, 1), QTime(8, 0));
    for (int i = 0; i < n; ++i) {
        QString name;
        const int len = 4 + int(rng() % 8);
        for (int k = 0; k < len; ++k)
            name += chars[int(rng() % chars.size())];
        const qint64 qty = 1 + rng() % 20;
        const double price = double(rng() % 1000000) / 100.0;
        p.rows.append({qint64(i + 1), QStringLiteral("SP%1").arg(rng() % 100000, 6, 10, QLatin1Char('0')), name, qty,
                       price, double(qty) * price, base.addSecs(qint64(rng() % 31536000)),
                       (i % 3) ? QVariant() : QVariant(QStringLiteral("送货上门"))});
    }
    return p;
}

struct Stats {
    const char *name;
    double target;
    std::vector<double> ms;
    void print() const
    {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        auto pct = [&](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))]; };
        std::printf("%-34s p50 %9.2f ms  p99 %9.2f ms  max %9.2f ms  (n=%zu)", name, pct(0.5), pct(0.99), v.back(),
                    v.size());
        if (target > 0)
            std::printf("  target < %.0f ms: %s", target, pct(0.5) < target ? "met" : "MISSED");
        std::printf("\n");
    }
};

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without TZ, glibc checks /etc/localtime on every local-time conversion, which
    // triples the packet decode (its date-times); the client programs should set it too.
    const bool tzWasUnset = qEnvironmentVariableIsEmpty("TZ");
    if (tzWasUnset)
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const int repeats = argc > 2 ? std::max(1, atoi(argv[2])) : 15;
    const int exportRepeats = std::max(1, std::min(repeats, 3));

    const RowPacket source = makePacket(n);
    const QByteArray frame =
        wire::encodeFrame(QCborArray{int(wire::MsgType::GetRecords), source.toCbor()});
    std::printf("rows %d, answer %.1f MB as CBOR, %d repeats%s\n", n, double(frame.size()) / 1e6, repeats,
                tzWasUnset ? " (TZ was unset: set to :/etc/localtime)" : "");

    Stats encode{"server: encode the answer", 0, {}};
    Stats treeEncode{"server: encode via CBOR tree (comp.)", 0, {}};
    Stats treeDecode{"decode via CBOR tree (comparison)", 0, {}};
    Stats rowDecode{"decode into QVariant rows (comp.)", 0, {}};
    Stats decode{"decode answer (bytes -> rows)", 0, {}};
    Stats load{"load into row set + grid model", 150, {}};
    Stats decodeLoad{"decode + load, 100,000 rows", 60, {}};
    Stats sortAsc{"sort by text column (pinyin)", 100, {}};
    Stats sortDesc{"sort again, descending", 100, {}};
    Stats sortNum{"sort by number column", 100, {}};
    Stats footer{"footer sum (amount)", 0, {}};
    Stats exportXlsx{"export to .xlsx", 3000, {}};

    RowSet rs;
    DataGrid grid;
    grid.resize(1000, 600);
    grid.setRowSet(&rs);
    QVector<GridColumn> cols{GridColumn::of("saledetailid", "编号", 60), GridColumn::of("goodscode", "商品编码", 90),
                             GridColumn::of("goodsname", "商品名称", 200), GridColumn::of("qty", "数量", 60),
                             GridColumn::of("price", "单价", 80),        GridColumn::of("amount", "金额", 90),
                             GridColumn::of("billdate", "日期", 150),    GridColumn::of("remark", "备注", 120)};
    cols[4].decimals = cols[5].decimals = 2;
    cols[5].footer = FooterKind::Sum;
    grid.setColumns(cols);
    grid.show();
    QCoreApplication::processEvents();

    QString sumText;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        // As the server answers a fetch: the packet written straight into its frame.
        {
            QByteArray bytes(4, '\0');
            bytes.append(char(0x82)); // [4, packet]
            bytes.append(char(int(wire::MsgType::GetRecords)));
            appendRowPacketCbor(source, bytes);
            qToBigEndian<quint32>(quint32(bytes.size() - 4), bytes.data());
            if (bytes != frame) {
                std::fprintf(stderr, "the answer did not encode as the tree does\n");
                return 1;
            }
        }
        encode.ms.push_back(msSince(t));
        t.restart();
        // The same through a tree of CBOR values, as the server wrote it before.
        if (wire::encodeFrame(QCborArray{int(wire::MsgType::GetRecords), source.toCbor()}).size() != frame.size()) {
            std::fprintf(stderr, "the answer did not encode\n");
            return 1;
        }
        treeEncode.ms.push_back(msSince(t));
        t.restart();
        {
            wire::FrameReader reader;
            reader.append(frame);
            QCborValue msg;
            QString err;
            if (reader.next(msg, err) != wire::FrameReader::Status::Message ||
                !RowPacket::fromCbor(msg.toArray().at(1))) {
                std::fprintf(stderr, "packet did not decode\n");
                return 1;
            }
        }
        treeDecode.ms.push_back(msSince(t));
        t.restart();
        {
            wire::FrameReader reader;
            reader.append(frame);
            QByteArray answer;
            QString err;
            if (reader.nextFrame(answer, err) != wire::FrameReader::Status::Message ||
                !ReadRowsAnswer(answer, wire::Limits{}).rows) {
                std::fprintf(stderr, "packet did not decode\n");
                return 1;
            }
        }
        rowDecode.ms.push_back(msSince(t));
        t.restart();
        std::optional<RowColumns> p;
        {
            wire::FrameReader reader;
            reader.append(frame);
            QByteArray answer;
            QString err;
            if (reader.nextFrame(answer, err) == wire::FrameReader::Status::Message)
                p = ReadRowColumnsAnswer(answer, wire::Limits{}).rows;
        }
        const double decoded = msSince(t);
        decode.ms.push_back(decoded);
        if (!p) {
            std::fprintf(stderr, "packet did not decode\n");
            return 1;
        }
        t.restart();
        rs.load(std::move(*p));
        load.ms.push_back(msSince(t));
        if (rs.rowCount() != n || grid.model()->rowCount() != n) {
            std::fprintf(stderr, "the grid shows %d rows of %d\n", grid.model()->rowCount(), n);
            return 1;
        }
        decodeLoad.ms.push_back(decoded + load.ms.back());

        t.restart();
        rs.sortBy(2, Qt::AscendingOrder);
        sortAsc.ms.push_back(msSince(t));
        t.restart();
        rs.sortBy(2, Qt::DescendingOrder);
        sortDesc.ms.push_back(msSince(t));
        t.restart();
        rs.sortBy(5, Qt::AscendingOrder);
        sortNum.ms.push_back(msSince(t));

        t.restart();
        sumText = grid.footerText(5);
        footer.ms.push_back(msSince(t));
        QCoreApplication::processEvents(); // the grid paints between runs
    }
    rs.sortBy(2, Qt::AscendingOrder);
    std::printf("first rows by pinyin: %s, %s, %s; footer sum %s\n", qPrintable(rs.value(0, 2).toString()),
                qPrintable(rs.value(1, 2).toString()), qPrintable(rs.value(2, 2).toString()), qPrintable(sumText));

    QTemporaryDir dir;
    for (int i = 0; i < exportRepeats; ++i) {
        ExportOptions o;
        o.folder = dir.path();
        o.openAfter = false;
        QElapsedTimer t;
        t.start();
        const ExportResult r = ExportGridToExcel(&grid, o);
        exportXlsx.ms.push_back(msSince(t));
        if (!r.ok || r.csv) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(r.error));
            return 1;
        }
        if (i == 0)
            std::printf("export: %s, %lld bytes\n", qPrintable(QFileInfo(r.path).fileName()),
                        QFileInfo(r.path).size());
    }

    encode.print();
    treeEncode.print();
    treeDecode.print();
    rowDecode.print();
    decode.print();
    load.print();
    decodeLoad.print();
    sortAsc.print();
    sortDesc.print();
    sortNum.print();
    footer.print();
    exportXlsx.print();
    return 0;
}
