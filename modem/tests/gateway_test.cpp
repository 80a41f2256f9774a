// SPDX-License-Identifier: GPL-3.0-or-later
// The web gateway against a local HTTP server: the request's form (GBK text, 70-character pieces), the
// four answers, a hang and an answer too long to keep, and a suspended channel that asks the gateway again
// after its wait.
#include "modemcore/gateway.h"

#include "tinyhttp.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <gtest/gtest.h>

using modem::Gateway;
using modem::GatewayOptions;
using modem::SendOutcome;
using modem::testing::TinyHttp;

namespace {

GatewayOptions optionsFor(const TinyHttp &http, qint64 *clock)
{
    GatewayOptions o;
    o.host = http.host();
    o.user = QStringLiteral("shop&1");
    o.password = QStringLiteral("p w");
    o.timeoutMs = 300;
    o.steadyMs = [clock] { return *clock; };
    return o;
}

TEST(Gateway, AnswersMeanSentSuspendedRefusedOrTryAgain)
{
    using K = SendOutcome::Kind;
    struct Case {
        QString body;
        K kind;
        QString reason;
        bool down;
    };
    const QList<Case> cases = {
        {"return value is:1", K::Sent, "", false},
        {"return value is:0", K::Retry, "账户无效", true},
        {"return value is:2", K::Retry, "余额不足", true},
        {"return value is:3", K::Refused, "网关拒绝", false},
        {QString::fromLatin1("\xEF\xBB\xBFreturn value is:1\r\n"), K::Sent, "", false},
        {"<html>maintenance</html>", K::Retry, "网关应答：<html>maintenance</html>", false},
        {"Error line:1", K::Retry, "网关应答：Error line:1", false},
        {"<b>Quota:0</b> return value is:1", K::Retry, "网关应答：<b>Quota:0</b> return value is:1", false},
        // Silent after the request: the gateway may have sent it, so it is given up, never sent again, and the
        // channel waits for the gateway to answer again.
        {"", K::Refused, "网关无应答" + modem::kMaybeSent, true},
        // Taken and dropped without an answer: the same, and the request is not written again on a new connection
        // (the gateway would send the message twice).
        {TinyHttp::kClose, K::Refused, "网关无应答" + modem::kMaybeSent, true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\nreturn value", K::Refused, "网关无应答" + modem::kMaybeSent,
         true},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7\r\nreturn \r\na\r\nvalue is:1\r\n0\r\n\r\n", K::Sent,
         "", false},
        {"HTTP/1.1 200 OK\r\n\r\nreturn value is:3", K::Refused, "网关拒绝", false},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7FFFFFFFFFFFFFFF\r\nreturn value is:1\r\n0\r\n\r\n",
         K::Refused, "网关无应答" + modem::kMaybeSent, true},
        {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 17\r\n\r\nreturn value is:1", K::Retry,
         "网关请求失败（HTTP 500）", false},
        // A number past any int is no answer of the gateway's (never its 0 of an invalid account).
        {"return value is:4294967296", K::Retry, "网关应答：return value is:4294967296", false},
        // A host streaming more than a gateway's line is cut off, not kept in memory to its end.
        {QString(4 * 1024 * 1024, QLatin1Char('x')) + "return value is:1", K::Retry, "网关应答过长", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.left(40).toStdString());
        TinyHttp http({c.body});
        qint64 clock = 0;
        Gateway g(optionsFor(http, &clock));
        const SendOutcome o = g.send(QStringLiteral("13912345678"), QStringLiteral("你好"));
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_EQ(o.reason, c.reason);
        EXPECT_EQ(o.channelDown, c.down);
        EXPECT_EQ(g.ready(), !c.down);
        ASSERT_EQ(http.targets.size(), 1);
        EXPECT_EQ(http.targets[0], QStringLiteral("/API/smsAPI.aspx?User=shop%261&PWD=p%20w&Tel=13912345678&"
                                                  "Body=%C4%E3%BA%C3&Msg=smsSnd&enc=1&longrev=0&gb=1"));
    }
}

// A text GBK cannot carry whole would reach the phone with "?" in place of what it lacks, reported sent: it is
// refused for good, naming the character, before any request; Chinese, full-width forms and the euro sign go.
TEST(Gateway, ATextWithACharacterGbkHasNotIsRefusedUnsent)
{
    struct Case {
        QString text, refused;
    };
    const QList<Case> cases = {
        {QStringLiteral("王先生您好\U0001F600"), QStringLiteral("\U0001F600")},
        {QStringLiteral("\U00020BB7老师：您的空调已修好"), QStringLiteral("\U00020BB7")},
        {QStringLiteral("您好，ＡＢＣ１２３，收费€50"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TinyHttp http({"return value is:1"});
        qint64 clock = 0;
        Gateway g(optionsFor(http, &clock));
        const SendOutcome o = g.send(QStringLiteral("13912345678"), c.text);
        if (c.refused.isEmpty()) {
            EXPECT_EQ(o.kind, SendOutcome::Kind::Sent) << o.reason.toStdString();
            EXPECT_EQ(http.targets.size(), 1);
            continue;
        }
        EXPECT_EQ(o.kind, SendOutcome::Kind::Refused);
        EXPECT_EQ(o.reason, modem::kGatewayUnencodable.arg(c.refused));
        EXPECT_FALSE(o.channelDown);
        EXPECT_TRUE(g.ready());
        EXPECT_TRUE(http.targets.isEmpty()) << "nothing asked of the gateway";
    }
}

// A message with no text is one message all the same: reported sent, it must have been asked for, and a refusal
// of it is told as such.
TEST(Gateway, AnEmptyTextIsOneRequestNotSentUnasked)
{
    for (const QString &answer : {QStringLiteral("return value is:1"), QStringLiteral("return value is:3")}) {
        SCOPED_TRACE(answer.toStdString());
        TinyHttp http({answer});
        qint64 clock = 0;
        Gateway g(optionsFor(http, &clock));
        const SendOutcome o = g.send(QStringLiteral("13912345678"), QString());
        EXPECT_EQ(o.kind, answer.endsWith('1') ? SendOutcome::Kind::Sent : SendOutcome::Kind::Refused);
        ASSERT_EQ(http.targets.size(), 1);
        EXPECT_TRUE(http.targets[0].contains(QLatin1String("&Tel=13912345678&Body=&Msg=smsSnd&")));
    }
}

TEST(Gateway, ALongTextCutOffAfterAPieceIsSentWithTheFailureNoted)
{
    using K = SendOutcome::Kind;
    struct Case {
        QStringList bodies;
        K kind;
        QString references, reason;
        bool down;
        int requests;
    };
    const QList<Case> cases = {
        {{"return value is:3"}, K::Refused, "", "网关拒绝", false, 1},
        {{"return value is:1", "return value is:3"}, K::Sent, "1", "仅发出1/3条：网关拒绝", false, 2},
        {{"return value is:1", "return value is:1", "return value is:2"},
         K::Sent,
         "2",
         "仅发出2/3条：余额不足",
         true,
         3},
        {{"return value is:1", "busy"}, K::Sent, "1", "仅发出1/3条：网关应答：busy", false, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bodies.join('/').toStdString());
        TinyHttp http(c.bodies);
        qint64 clock = 0;
        Gateway g(optionsFor(http, &clock));
        const SendOutcome o = g.send(QStringLiteral("13912345678"), QString(150, QChar(0x77ED)));
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_EQ(o.references, c.references);
        EXPECT_EQ(o.reason, c.reason);
        EXPECT_EQ(o.channelDown, c.down);
        EXPECT_EQ(http.targets.size(), c.requests) << "no piece twice, none after the failure";
    }
}

TEST(Gateway, LongTextsGoInPiecesAndASuspendedChannelAsksAgainAfterItsWait)
{
    TinyHttp http({"return value is:1", "return value is:1", "return value is:1", "return value is:2",
                   "return value is:2", "return value is:1"});
    qint64 clock = 0;
    Gateway g(optionsFor(http, &clock));
    const SendOutcome sent = g.send(QStringLiteral("13912345678"), QString(150, QChar(0x77ED)));
    EXPECT_EQ(sent.kind, SendOutcome::Kind::Sent);
    EXPECT_EQ(http.targets.size(), 3);
    EXPECT_TRUE(g.send(QStringLiteral("13912345678"), QStringLiteral("x")).channelDown);
    EXPECT_FALSE(g.ready());
    EXPECT_EQ(http.targets.size(), 4) << "no request while it waits";
    clock += 10 * 60 * 1000;
    EXPECT_FALSE(g.ready()) << "still no balance";
    EXPECT_TRUE(http.targets.last().endsWith(QLatin1String("&Msg=smsAU&enc=1&longrev=0&gb=1")));
    clock += 10 * 60 * 1000;
    EXPECT_TRUE(g.ready());
    EXPECT_EQ(http.targets.size(), 6);
}

TEST(Gateway, ASuspendedChannelSendsAgainUnlessTheCheckAnswersNoAccountOrNoBalance)
{
    const struct {
        QString check;
        bool ready;
    } cases[] = {{"return value is:1", true},  {"return value is:5", true}, {"12.50", true}, {"", false},
                 {"return value is:0", false}, {"return value is:2", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.check.toStdString());
        TinyHttp http({"return value is:0", c.check});
        qint64 clock = 0;
        Gateway g(optionsFor(http, &clock));
        EXPECT_TRUE(g.send(QStringLiteral("13912345678"), QStringLiteral("x")).channelDown);
        clock += 10 * 60 * 1000;
        EXPECT_EQ(g.ready(), c.ready);
        ASSERT_EQ(http.targets.size(), 2);
        EXPECT_TRUE(http.targets.last().endsWith(QLatin1String("&Msg=smsAU&enc=1&longrev=0&gb=1")));
    }
}

// Settings without a gateway account (user or password left empty, or the user blank) or without its host send
// nothing: each request would carry the empty account, or go nowhere, and the first message fail on it. The channel
// stays suspended, the gateway never asked, however long it waits; a whole account sends.
TEST(Gateway, WithoutAnAccountNothingIsAsked)
{
    const struct {
        const char *user, *password;
        bool sends;
    } cases[] = {{"", "pw", false}, {"shop", "", false}, {" ", "pw", false}, {"", "", false}, {"shop", "pw", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        TinyHttp http({"return value is:1"});
        qint64 clock = 0;
        GatewayOptions o = optionsFor(http, &clock);
        o.user = QString::fromUtf8(c.user);
        o.password = QString::fromUtf8(c.password);
        Gateway g(o);
        EXPECT_EQ(g.ready(), c.sends);
        const SendOutcome out = g.send(QStringLiteral("13912345678"), QStringLiteral("你好"));
        clock += 60 * 60 * 1000;
        EXPECT_EQ(g.ready(), c.sends) << "still without an account after any wait";
        if (c.sends) {
            EXPECT_EQ(out.kind, SendOutcome::Kind::Sent);
            EXPECT_EQ(http.targets.size(), 1);
            continue;
        }
        EXPECT_EQ(out.kind, SendOutcome::Kind::Retry);
        EXPECT_EQ(out.reason, modem::kGatewayAccountEmpty);
        EXPECT_TRUE(out.channelDown);
        EXPECT_EQ(g.suspendedWhy(), modem::kGatewayAccountEmpty);
        EXPECT_TRUE(http.targets.isEmpty()) << "the gateway was asked with an empty account";
    }

    // No host at all (or only a scheme): nowhere to send to, said as such instead of as a gateway out of reach.
    for (const char *host : {"", "  ", "http://", "https:///"}) {
        SCOPED_TRACE(host);
        qint64 clock = 0;
        GatewayOptions o;
        o.host = QString::fromLatin1(host);
        o.user = QStringLiteral("shop");
        o.password = QStringLiteral("pw");
        o.timeoutMs = 300;
        o.steadyMs = [&clock] { return clock; };
        Gateway g(o);
        EXPECT_FALSE(g.ready());
        EXPECT_EQ(g.suspendedWhy(), modem::kGatewayHostEmpty);
        const SendOutcome out = g.send(QStringLiteral("13912345678"), QStringLiteral("你好"));
        EXPECT_EQ(out.kind, SendOutcome::Kind::Retry);
        EXPECT_EQ(out.reason, modem::kGatewayHostEmpty);
        EXPECT_TRUE(out.channelDown);
    }
}

// A gateway out of reach (no network, a host that refuses) cannot have sent anything: the message fails for now and
// the channel waits until the gateway answers again, instead of failing every queued message in turn.
TEST(Gateway, AGatewayOutOfReachSuspendsTheChannelUntilItAnswersAgain)
{
    quint16 port = 0;
    {
        QTcpServer reserve;
        ASSERT_TRUE(reserve.listen(QHostAddress::LocalHost));
        port = reserve.serverPort();
    }
    qint64 clock = 0;
    GatewayOptions o;
    o.host = QStringLiteral("127.0.0.1:%1").arg(port);
    o.user = QStringLiteral("shop");
    o.password = QStringLiteral("pw");
    o.timeoutMs = 2000;
    o.steadyMs = [&clock] { return clock; };
    Gateway g(o);
    const SendOutcome failed = g.send(QStringLiteral("13912345678"), QStringLiteral("你好"));
    EXPECT_EQ(failed.kind, SendOutcome::Kind::Retry);
    EXPECT_TRUE(failed.channelDown);
    EXPECT_FALSE(g.ready()) << "no further message is taken";
    EXPECT_EQ(g.suspendedWhy(), modem::kGatewayUnreachable);
    clock += 60 * 1000;
    EXPECT_FALSE(g.ready()) << "still out of reach";

    TinyHttp http({"return value is:1"}, port);
    ASSERT_EQ(QString::number(port), http.host().section(QLatin1Char(':'), 1));
    EXPECT_FALSE(g.ready()) << "asked again only after its wait";
    EXPECT_TRUE(http.targets.isEmpty());
    clock += 60 * 1000;
    EXPECT_TRUE(g.ready());
    ASSERT_EQ(http.targets.size(), 1);
    EXPECT_TRUE(http.targets.last().endsWith(QLatin1String("&Msg=smsAU&enc=1&longrev=0&gb=1")));
}

// A gateway silent after a request may have sent the message: it is given up as maybe sent, whichever piece it was,
// and nothing more is sent until the gateway answers its account check again. A connection never made within the
// time-out (here the encryption never agreed) reached nothing: the message fails for now.
TEST(Gateway, SilenceAfterTheRequestGivesTheMessageUpAndTheChannelWaitsForAnAnswer)
{
    TinyHttp http({"return value is:1", "", "", "return value is:1"});
    qint64 clock = 0;
    GatewayOptions options = optionsFor(http, &clock);
    options.timeoutMs = 1500; // the answers that come are not cut off on a busy machine
    Gateway g(options);
    const SendOutcome cut = g.send(QStringLiteral("13912345678"), QString(150, QChar(0x77ED)));
    EXPECT_EQ(cut.kind, SendOutcome::Kind::Sent) << "a piece went out";
    EXPECT_EQ(cut.reason, QStringLiteral("仅发出1/3条：网关无应答") + modem::kMaybeSent);
    EXPECT_EQ(http.targets.size(), 2) << "no piece after the silent one";
    EXPECT_FALSE(g.ready());
    EXPECT_EQ(g.suspendedWhy(), modem::kGatewaySilent);
    clock += 60 * 1000;
    EXPECT_FALSE(g.ready()) << "the check is not answered either";
    EXPECT_EQ(http.targets.size(), 3);
    clock += 60 * 1000;
    EXPECT_TRUE(g.ready());
    EXPECT_EQ(http.targets.size(), 4);

    TinyHttp tlsSilent({"return value is:1"});
    GatewayOptions o = optionsFor(tlsSilent, &clock);
    o.timeoutMs = 1500;
    o.host.prepend(QStringLiteral("https://"));
    Gateway secure(o);
    const SendOutcome never = secure.send(QStringLiteral("13912345678"), QStringLiteral("你好"));
    EXPECT_EQ(never.kind, SendOutcome::Kind::Retry);
    EXPECT_TRUE(never.channelDown);
    EXPECT_EQ(secure.suspendedWhy(), modem::kGatewayUnreachable);
    EXPECT_TRUE(tlsSilent.targets.isEmpty());
}

} // namespace

namespace {

// A gateway that moved answers with a redirect: followed, the request written once at each address.
TEST(Gateway, ARedirectIsFollowedAndEachAddressAskedOnce)
{
    TinyHttp http({"HTTP/1.1 302 Found\r\nLocation: /moved/smsAPI.aspx?User=shop\r\nContent-Length: 0\r\n\r\n",
                   "return value is:1"});
    qint64 clock = 0;
    Gateway g(optionsFor(http, &clock));
    const SendOutcome o = g.send(QStringLiteral("13912345678"), QStringLiteral("你好"));
    EXPECT_EQ(o.kind, SendOutcome::Kind::Sent) << o.reason.toStdString();
    ASSERT_EQ(http.targets.size(), 2);
    EXPECT_EQ(http.targets[1], QStringLiteral("/moved/smsAPI.aspx?User=shop"));
}

} // namespace

namespace {

// The caller is asked before each piece's request is written (it notes the message as maybe sent): told no, nothing
// reaches the gateway, and the message fails for now without holding the channel.
TEST(Gateway, APiecesRequestIsWrittenOnlyOnceTheCallerAgrees)
{
    TinyHttp http({"return value is:1"});
    qint64 clock = 0;
    Gateway g(optionsFor(http, &clock));
    const SendOutcome withheld = g.send(QStringLiteral("13912345678"), QStringLiteral("你好"), [] { return false; });
    EXPECT_EQ(withheld.kind, SendOutcome::Kind::Retry);
    EXPECT_EQ(withheld.reason, QStringLiteral("未发送"));
    EXPECT_FALSE(withheld.channelDown);
    EXPECT_TRUE(g.ready());
    EXPECT_TRUE(http.targets.isEmpty());

    int asked = 0;
    const SendOutcome sent = g.send(QStringLiteral("13912345678"), QString(150, QChar(0x77ED)), [&] {
        ++asked;
        return true;
    });
    EXPECT_EQ(sent.kind, SendOutcome::Kind::Sent);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(http.targets.size(), 3);
}

} // namespace
