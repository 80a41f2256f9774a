#include "common/packetreader.h"
#include "common/protocol.h"
#include "common/wire.h"

#include <QCborArray>
#include <QCborMap>
#include <QDateTime>
#include <QtEndian>
#include <gtest/gtest.h>
#include <limits>

using namespace vendrel;
using namespace vendrel::wire;

TEST(Protocol, MethodTableIsCompleteAndOrdered)
{
    const auto &t = methodTable();
    for (int i = 0; i < int(t.size()); ++i) {
        EXPECT_EQ(t[i].dispid, kFirstDispid + i) << t[i].name;
        EXPECT_EQ(methodInfo(t[i].dispid), &t[i]);
        EXPECT_EQ(methodInfo(QString::fromLatin1(t[i].name)), &t[i]);
        if (t[i].dispid != AA_CheckConn)
            EXPECT_GT(t[i].paramCount(), 0) << t[i].name;
    }
    EXPECT_EQ(methodInfo(300), nullptr);
    EXPECT_EQ(methodInfo(351), nullptr);
    EXPECT_EQ(methodInfo(u"nope"), nullptr);
    EXPECT_EQ(methodInfo(AA_CheckConn)->name, std::string("AA_CheckConn"));
}

TEST(Wire, VariantsSurviveTheRoundTrip)
{
    const QVariantList in{QVariant(), QString::fromUtf8("空调 KFR-35"), qint64(1) << 40, -7, 3.25, true, false,
                          QByteArray("\x00\x01\xff", 3), QVariantList{1, QString("a"), QVariantList{}}};
    const QVariantList out = cborToVariants(variantsToCbor(in));
    ASSERT_EQ(out.size(), in.size());
    EXPECT_TRUE(out[0].isNull());
    EXPECT_EQ(out[1].toString(), in[1].toString());
    EXPECT_EQ(out[2].toLongLong(), qint64(1) << 40);
    EXPECT_EQ(out[3].toLongLong(), -7);
    EXPECT_DOUBLE_EQ(out[4].toDouble(), 3.25);
    EXPECT_EQ(out[5].toBool(), true);
    EXPECT_EQ(out[6].toBool(), false);
    EXPECT_EQ(out[7].toByteArray(), in[7].toByteArray());
    EXPECT_EQ(out[8].toList().size(), 3);
    EXPECT_EQ(out[8].toList()[2].toList().size(), 0);
    // Dates travel as the client's text forms.
    EXPECT_EQ(variantToCbor(QDate(2026, 1, 2)).toString(), "2026-01-02");
    EXPECT_EQ(variantToCbor(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))).toString(), "2026-01-02 03:04:05");
}

// A caller that keeps what it sent gets back undefined for every argument the call left
// as it came, and the value for every other: one changed in place (detached), replaced
// by an equal value, or of another type.
TEST(Wire, AnAnswerSendsBackOnlyWhatTheCallChanged)
{
    const QVariantList sent{QVariant(),
                            QString::fromUtf8("明细"),
                            qint64(12),
                            2.5,
                            true,
                            QByteArray("ab"),
                            QVariantList{QString("a"), QString("b")},
                            QString("kept"),
                            QVariantList{1, 2},
                            7};
    QVariantList now = sent;
    QVariantList list = now[8].toList();
    list.append(3); // detached from what was sent
    now[8] = list;
    now[9] = qint64(7);                     // the same number as another type
    now[7] = QString("ke") + QString("pt"); // an equal text, but not the one sent
    now[2] = qint64(13);
    const QCborArray a = answerArguments(now, sent);
    ASSERT_EQ(a.size(), now.size());
    const std::vector<bool> undefined{true, true, false, true, true, true, true, false, false, false};
    for (int i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].isUndefined(), undefined[size_t(i)]) << "argument " << i;
    EXPECT_EQ(a[2].toInteger(), 13);
    EXPECT_EQ(a[7].toString(), "kept");
    EXPECT_EQ(a[8].toArray().size(), 3);
    // Without what was sent, every argument goes back.
    for (const QCborValue &v : answerArguments(now, {}))
        EXPECT_FALSE(v.isUndefined());
    // The answer's frame written straight is the frame of that message as a tree.
    for (const qint64 status : {qint64(0), qint64(-2147467259)}) {
        EXPECT_EQ(encodeAnswerFrame(status, now, &sent).toHex().toStdString(),
                  encodeFrame(QCborArray{int(MsgType::Invoke), status, a}).toHex().toStdString());
        EXPECT_EQ(encodeAnswerFrame(status, now, nullptr).toHex().toStdString(),
                  encodeFrame(QCborArray{int(MsgType::Invoke), status, variantsToCbor(now)}).toHex().toStdString());
    }
}

// A call's frame written straight from its arguments is the frame of the same message
// built as a tree, byte for byte, for every kind of argument.
TEST(Wire, ACallsFrameIsTheFrameOfItsMessage)
{
    const QString loneSurrogate(1, QChar(0xd800));
    const QVariantList args{QVariant(),
                            QString(),
                            QString(""),
                            QString::fromUtf8("海尔冰箱 BCD-215"),
                            loneSurrogate,
                            0,
                            -1,
                            23,
                            24,
                            qint64(1) << 40,
                            std::numeric_limits<qint64>::min(),
                            uint(4000000000u),
                            qulonglong(std::numeric_limits<quint64>::max()),
                            3.25,
                            -0.0,
                            1e300,
                            true,
                            false,
                            QByteArray(),
                            QByteArray("\x00\x01\xff", 3),
                            QStringList{"a", "空调"},
                            QDate(2026, 1, 2),
                            QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)),
                            QTime(1, 2, 3),
                            QVariantList{},
                            QVariantList{1, QString("x"), QVariantList{QVariant(), 2.5}},
                            QVariant(QMetaType::fromType<QString>())};
    for (const qint64 dispid : {qint64(1), qint64(64)})
        for (const qint64 flags : {qint64(0), qint64(KeepsUnchangedArguments)}) {
            const QByteArray tree = encodeFrame(QCborArray{int(MsgType::Invoke), dispid, variantsToCbor(args), flags});
            EXPECT_EQ(encodeInvokeFrame(dispid, args, flags).toHex().toStdString(), tree.toHex().toStdString());
        }
    EXPECT_EQ(encodeInvokeFrame(7, {}, 1), encodeFrame(QCborArray{int(MsgType::Invoke), 7, QCborArray{}, 1}));
    // A key is the fifth element, named by its flag.
    const QByteArray key(kRequestKeyBytes, char(0xa5));
    EXPECT_EQ(encodeInvokeFrame(7, args, 1, key),
              encodeFrame(QCborArray{int(MsgType::Invoke), 7, variantsToCbor(args), 1 | CarriesKey, key}));
    EXPECT_EQ(encodeInvokeFrame(7, {}, 1 | CarriesKey), encodeInvokeFrame(7, {}, 1));
}

TEST(Wire, FrameReaderReassemblesSplitAndJoinedFrames)
{
    const QByteArray a = encodeFrame(QCborArray{2, 339, QCborArray{1, "x"}});
    const QByteArray b = encodeFrame(QCborArray{3});
    const QByteArray stream = a + b;
    // Byte by byte.
    FrameReader r;
    int got = 0;
    QCborValue msg;
    QString err;
    for (char c : stream) {
        r.append(&c, 1);
        while (true) {
            auto st = r.next(msg, err);
            ASSERT_NE(st, FrameReader::Status::Error) << err.toStdString();
            if (st == FrameReader::Status::NeedMore)
                break;
            ++got;
        }
    }
    EXPECT_EQ(got, 2);
    EXPECT_EQ(msg.toArray().at(0).toInteger(), 3);
    EXPECT_EQ(r.buffered(), 0);

    // The same as bytes, for the readers that go straight from them.
    FrameReader raw;
    QList<QByteArray> frames;
    for (char c : stream) {
        raw.append(&c, 1);
        QByteArray bytes;
        while (raw.nextFrame(bytes, err) == FrameReader::Status::Message)
            frames << bytes;
    }
    EXPECT_EQ(frames, (QList<QByteArray>{a.mid(4), b.mid(4)}));
    EXPECT_EQ(raw.buffered(), 0);
}

namespace {

// What the tree gives for a call's bytes: the call as the dispatcher reads it, or nothing
// where decodeMessage refuses the frame or it is not a call of that form.
std::optional<InvokeCall> callOfTree(const QByteArray &body, const Limits &limits)
{
    QCborValue msg;
    if (decodeMessage(body, limits, msg))
        return std::nullopt;
    const QCborArray a = msg.toArray();
    if (!msg.isArray() || a.size() < 3 || a.size() > 5 || !a.at(0).isInteger() || a.at(0).toInteger() != 2 ||
        !a.at(1).isInteger() || !a.at(2).isArray() || (a.size() >= 4 && !a.at(3).isInteger()))
        return std::nullopt;
    const std::optional<QByteArray> key = callKey(a);
    // A fifth item the flags do not name is ignored by the tree; this reader leaves it.
    if (!key || (a.size() == 5) != !key->isEmpty())
        return std::nullopt;
    return InvokeCall{a.at(1).toInteger(), cborToVariants(a.at(2).toArray()), a.size() >= 4 ? a.at(3).toInteger() : 0,
                      *key};
}

void expectSameCall(const std::optional<InvokeCall> &fast, const std::optional<InvokeCall> &tree, const char *what)
{
    ASSERT_TRUE(tree) << what << ": read a frame the tree refuses or does not take for a call";
    EXPECT_EQ(fast->dispid, tree->dispid) << what;
    EXPECT_EQ(fast->flags, tree->flags) << what;
    EXPECT_EQ(fast->key, tree->key) << what;
    ASSERT_EQ(fast->args.size(), tree->args.size()) << what;
    for (qsizetype i = 0; i < fast->args.size(); ++i) {
        EXPECT_EQ(fast->args[i].metaType(), tree->args[i].metaType()) << what << " argument " << i;
        EXPECT_EQ(fast->args[i], tree->args[i]) << what << " argument " << i;
        // Null and empty alike: an empty text or byte string is null in both.
        if (fast->args[i].typeId() == QMetaType::QString)
            EXPECT_EQ(fast->args[i].toString().isNull(), tree->args[i].toString().isNull())
                << what << " argument " << i;
        if (fast->args[i].typeId() == QMetaType::QByteArray)
            EXPECT_EQ(fast->args[i].toByteArray().isNull(), tree->args[i].toByteArray().isNull())
                << what << " argument " << i;
    }
}

} // namespace

// A call read straight from its bytes gives what the tree gives, for every kind of
// value; whatever the tree refuses, or leaves to others, it leaves too; and of every
// one-byte change and every cut of a call's bytes it reads only what the tree reads
// alike.
TEST(Wire, ACallReadFromItsBytesIsTheCallOfItsTree)
{
    const QVariantList rows{
        QStringLiteral("counteractid,amount"), QStringLiteral("12,1"),    QString(), QString::fromUtf8("明细"),
        QString::fromUtf8("\xef\xbb\xbf备注"), QString(400, QChar(u'码'))};
    const QVariantList args{QVariantList{QStringLiteral("3"), QStringLiteral("0")},
                            rows,
                            QVariant(),
                            7,
                            -7,
                            2.5,
                            true,
                            false,
                            QByteArray("\x00\xff", 2),
                            QByteArray(),
                            QStringLiteral(""),
                            QVariantList{QVariantList{QVariantList{}}},
                            std::numeric_limits<qint64>::min(),
                            std::numeric_limits<qint64>::max()};
    const Limits limits;
    const QByteArray key = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    for (const QByteArray &k : {QByteArray(), key})
        for (const qint64 flags : {qint64(0), qint64(1), qint64(-5)}) {
            const QByteArray body = encodeInvokeFrame(64, args, flags, k).mid(4);
            const std::optional<InvokeCall> fast = readInvoke(body, limits);
            ASSERT_TRUE(fast) << flags;
            expectSameCall(fast, callOfTree(body, limits), "a call");
            EXPECT_EQ(fast->key, k);
            EXPECT_EQ((fast->flags & CarriesKey) != 0, !k.isEmpty()) << flags;
        }
    // Without flags, chunked texts, single and half floats, undefined and other simple values.
    const QByteArray odd = QByteArray::fromHex("83021840"       // [2, 64, [ ... ]] without flags
                                               "87"             // seven arguments:
                                               "7f616162c3a9ff" // a text in two chunks
                                               "5f4100ff"       // bytes in one chunk
                                               "fa3fc00000"     // a single float
                                               "f93c00"         // a half float
                                               "f7"
                                               "f0"                   // undefined, simple value 16
                                               "3b7fffffffffffffff"); // the least 64-bit integer
    ASSERT_TRUE(readInvoke(odd, limits));
    expectSameCall(readInvoke(odd, limits), callOfTree(odd, limits), "odd values");

    struct Case {
        const char *what;
        QByteArray body;
        Limits limits;
    };
    QByteArray deep = encodeFrame(QCborArray{2, 1, QCborArray{}}).mid(4);
    deep.chop(1);
    for (int i = 0; i < 20; ++i)
        deep.append(char(0x81));
    deep.append(char(0x00));
    deep[3] = char(0x81);
    const QByteArray call = encodeInvokeFrame(5, args, 1).mid(4);
    const QByteArray keyed = encodeInvokeFrame(5, args, 1, key).mid(4);
    // The key is an item of the message: the fewest items the call without it needs
    // are one too few for the call with it.
    qint64 fewest = 1;
    while (!readInvoke(call, Limits{limits.maxFrame, limits.maxDepth, fewest}))
        ++fewest;
    const Case left[] = {
        {"a map", encodeFrame(QCborArray{2, 1, QCborArray{QCborMap{{1, 2}}}}).mid(4), limits},
        {"a tag", QByteArray("\x83\x02\x01\x81\xc1\x00", 6), limits},
        {"an integer beyond 64 bits", QByteArray("\x83\x02\x01\x81\x3b\xff\xff\xff\xff\xff\xff\xff\xff", 13), limits},
        {"too deep", deep, limits},
        {"too many items", call, Limits{limits.maxFrame, limits.maxDepth, 10}},
        {"trailing bytes", call + QByteArray(1, char(0)), limits},
        {"another message", encodeFrame(QCborArray{4, QStringLiteral("DSPClt")}).mid(4), limits},
        {"a dispid that is text", encodeFrame(QCborArray{2, QStringLiteral("1"), QCborArray{}}).mid(4), limits},
        {"flags that are text", encodeFrame(QCborArray{2, 1, QCborArray{}, QStringLiteral("1")}).mid(4), limits},
        {"five items", encodeFrame(QCborArray{2, 1, QCborArray{}, 1, 1}).mid(4), limits},
        {"a key the flags do not name", encodeFrame(QCborArray{2, 1, QCborArray{}, 1, key}).mid(4), limits},
        {"flags naming a key not there", encodeFrame(QCborArray{2, 1, QCborArray{}, 5}).mid(4), limits},
        {"a key too short", encodeFrame(QCborArray{2, 1, QCborArray{}, 5, key.left(15)}).mid(4), limits},
        {"a key too long", encodeFrame(QCborArray{2, 1, QCborArray{}, 5, key + 'x'}).mid(4), limits},
        {"a key that is text", encodeFrame(QCborArray{2, 1, QCborArray{}, 5, QString::fromLatin1(key.toHex())}).mid(4),
         limits},
        {"a keyed call of too many items", keyed, Limits{limits.maxFrame, limits.maxDepth, fewest}},
        {"six items", encodeFrame(QCborArray{2, 1, QCborArray{}, 5, key, 1}).mid(4), limits},
        {"bad utf8", QByteArray("\x83\x02\x01\x81\x62\xff\xfe", 7), limits},
        {"empty", QByteArray(), limits},
    };
    for (const Case &c : left)
        EXPECT_FALSE(readInvoke(c.body, c.limits)) << c.what;
    for (const QByteArray &whole : {call, keyed})
        for (qsizetype at = 0; at < whole.size(); ++at) {
            EXPECT_FALSE(readInvoke(whole.left(at), limits)) << "cut at " << at;
            for (const char b : {char(0x00), char(0x05), char(0x18), char(0x4f), char(0x50), char(0x51), char(0x5f),
                                 char(0x7f), char(0x85), char(0x9f), char(0xbf), char(0xff)}) {
                QByteArray changed = whole;
                changed[at] = b;
                if (const std::optional<InvokeCall> fast = readInvoke(changed, limits))
                    expectSameCall(fast, callOfTree(changed, limits), "a changed byte");
            }
        }
    // The tree refuses a key its flags name but that is not one, and keeps an old
    // caller's call without one.
    for (const QCborArray &bad : {QCborArray{2, 1, QCborArray{}, 5}, QCborArray{2, 1, QCborArray{}, 5, key.left(15)},
                                  QCborArray{2, 1, QCborArray{}, 5, QString::fromLatin1(key.toHex())}})
        EXPECT_FALSE(callKey(bad));
    EXPECT_EQ(callKey(QCborArray{2, 1, QCborArray{}, 1}), QByteArray());
    EXPECT_EQ(callKey(QCborArray{2, 1, QCborArray{}}), QByteArray());
    EXPECT_EQ(callKey(QCborArray{2, 1, QCborArray{}, 5, key}), key);
}

TEST(Wire, HostileFramesAreRefused)
{
    struct Case {
        const char *what;
        QByteArray body;
    };
    QByteArray deep;
    for (int i = 0; i < 40; ++i)
        deep.append(char(0x81)); // array of one, nested
    deep.append(char(0x00));
    QByteArray hugeLen("\x9b\xff\xff\xff\xff\xff\xff\xff\xff", 9); // array of 2^64-1 items
    QByteArray tagged("\xc1\x00", 2);
    QByteArray trailing("\x80\x80", 2);
    QByteArray truncated("\x82\x01", 2);
    QByteArray badUtf8("\x62\xff\xfe", 3);
    const Case cases[] = {
        {"deep", deep}, {"huge length", hugeLen}, {"tag", tagged},
        {"trailing", trailing}, {"truncated", truncated}, {"bad utf8", badUtf8}, {"empty", QByteArray()},
    };
    for (const auto &c : cases) {
        QByteArray frame(4, 0);
        qToBigEndian<quint32>(quint32(c.body.size()), frame.data());
        frame += c.body;
        FrameReader r;
        r.append(frame);
        QCborValue msg;
        QString err;
        EXPECT_EQ(r.next(msg, err), FrameReader::Status::Error) << c.what;
        EXPECT_FALSE(err.isEmpty()) << c.what;
        // Read as a rows answer straight from the bytes, the frame is just as broken.
        const RowsAnswer answer = ReadRowsAnswer(c.body, Limits{});
        EXPECT_TRUE(answer.broken) << c.what;
        EXPECT_FALSE(answer.rows.has_value()) << c.what;
    }
    // A length prefix past the limit fails at once, before the body arrives.
    FrameReader r(Limits{1024, 16, 1000});
    QByteArray big(4, 0);
    qToBigEndian<quint32>(2048, big.data());
    r.append(big);
    QCborValue msg;
    QString err;
    EXPECT_EQ(r.next(msg, err), FrameReader::Status::Error);
    QByteArray bytes;
    EXPECT_EQ(r.nextFrame(bytes, err), FrameReader::Status::Error);
}
