// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of one repair order changed by two sessions at almost the same moment, on both
// backends. The first save stops after its database commit, before its file is moved
// (the file store's test seam), while the second runs; the first goes on once the second
// waits for the file or has answered, so that the test needs no sleep whichever way the
// store orders them. At the end the order's rows and files agree: each row lies beside
// its file, holding the bytes saved under the row's name, and no file lies without a row.
// A new picture whose file cannot be put in place is not saved. A view in the move window
// answers a name with its own bytes.
#include "common/protocol.h"
#include "crew.h"
#include "server/core/storage.h"
#include "server/core/testing/jpegsample.h"
#include "server/core/testing/methodtest.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

using namespace vendrel;
using namespace vendrel::server;
using crewtest::Crew;
using vendrel::server::testing::jpegSample;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

constexpr auto kPatience = std::chrono::seconds(60);
constexpr qint64 kOrder = 41;

enum Action { Add = 0, Replace = 1, Delete = 2, DeleteAll = 3 };

// The first save that reaches its file move stops there until release(); the waiting of
// another save for one of its files releases it.
class StopAfterCommit {
public:
    StopAfterCommit()
    {
        storage::setHooksForTests(
            {.beforeMove = [this](const QStringList &) { stop(); }, .waiting = [this](const QString &) { release(); }});
    }
    ~StopAfterCommit() { storage::setHooksForTests({}); }
    StopAfterCommit(const StopAfterCommit &) = delete;
    StopAfterCommit &operator=(const StopAfterCommit &) = delete;

    bool waitUntilStopped()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [this] { return m_stopped; });
    }
    void release()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    void stop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_stopped)
            return;
        m_stopped = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, kPatience, [this] { return m_released; });
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopped = false, m_released = false;
};

class StoredPictureRaces : public MethodTest {
protected:
    void prepare() override
    {
        keepFilesInHome();
        acc().exec("insert into rp_repair (repairid, billcode) values (?, 'WX41')", {kOrder});
    }
    void TearDown() override { storage::setHooksForTests({}); }

    struct Edit {
        Action action;
        QString name; // the picture's name and the key of its bytes
    };
    Answer edit(Session &s, const Edit &e, qint64 picId)
    {
        const QByteArray bytes = e.action <= Replace ? jpegSample(e.name.toUtf8()) : QByteArray();
        return call(
            s, AA_EditPic,
            {texts({"0", QString::number(e.action), QString::number(kOrder), QString::number(picId), e.name, "1", ""}),
             QVariant(bytes), QVariant()},
            2);
    }
    QString folder() const
    {
        return QDir(fx->home()).filePath(QStringLiteral("files/") + fx->accountDbName() + QStringLiteral("/repairpic"));
    }
    // The order's pictures as rows and files say: "name" where the row's file holds the
    // bytes saved under its name, else what differs; joined by "|".
    std::string stored()
    {
        QStringList out;
        QStringList files = QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const auto &r :
             acc().query("select picid, name from aa_pic where repairid = ? order by picid", {kOrder}).rows) {
            const QString file = r.value(0).toString() + QStringLiteral(".jpg"), name = r.value(1).toString();
            QFile f(folder() + QLatin1Char('/') + file);
            if (!f.open(QIODevice::ReadOnly))
                out << name + QStringLiteral(": no file");
            else if (f.readAll() != jpegSample(name.toUtf8()))
                out << name + QStringLiteral(": another picture's bytes");
            else
                out << name;
            files.removeAll(file);
        }
        for (const QString &file : std::as_const(files))
            out << QStringLiteral("file without a row: ") + file;
        return out.join(QLatin1Char('|')).toStdString();
    }
    void clearOrder()
    {
        acc().exec("delete from aa_pic where repairid = ?", {kOrder});
        QDir(folder()).removeRecursively();
    }
};

TEST_P(StoredPictureRaces, TwoChangesOfOnePictureLeaveItsRowAndFileInAgreement)
{
    struct Case {
        const char *what;
        Edit first, second;
        qint32 secondStatus;
        const char *stored;
    };
    const Case cases[] = {
        {"两次替换", {Replace, "甲.jpg"}, {Replace, "乙.jpg"}, S_OK_, "乙.jpg"},
        {"替换遇删除", {Replace, "甲.jpg"}, {Delete, ""}, S_OK_, ""},
        {"删除遇替换", {Delete, ""}, {Replace, "乙.jpg"}, E_FAIL_, ""},
        {"新增遇全部删除", {Add, "甲.jpg"}, {DeleteAll, ""}, S_OK_, ""},
        {"全部删除遇替换", {DeleteAll, ""}, {Replace, "乙.jpg"}, E_FAIL_, ""},
    };
    Crew<Answer> crew(*fx, 2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clearOrder();
        const Answer seeded = edit(fx->session(), {Add, QStringLiteral("原图.jpg")}, 0);
        ASSERT_EQ(seeded.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const qint64 pic = seeded.result.value(1).toLongLong();
        const int logBefore = logLines();

        StopAfterCommit stop;
        const std::vector<Answer> a = crew.run({[&](Session &s) { return edit(s, c.first, pic); },
                                                [&](Session &s) {
                                                    EXPECT_TRUE(stop.waitUntilStopped());
                                                    const Answer second = edit(s, c.second, pic);
                                                    stop.release();
                                                    return second;
                                                }});
        EXPECT_EQ(a[0].status, S_OK_) << a[0].result.join('|').toStdString();
        EXPECT_EQ(a[1].status, c.secondStatus) << a[1].result.join('|').toStdString();
        EXPECT_EQ(stored(), std::string(c.stored));
        EXPECT_EQ(logLines(), logBefore) << fx->errorLogLines().join('\n').toStdString();
    }
}

// A view of the picture while its replacement stands between the commit of the new row
// and the move of its file waits for the file: it answers the new name with the new
// bytes, never the new name with the older picture's bytes.
TEST_P(StoredPictureRaces, AViewDuringAReplacementAnswersTheNameWithItsOwnBytes)
{
    const Answer seeded = edit(fx->session(), {Add, QStringLiteral("原图.jpg")}, 0);
    ASSERT_EQ(seeded.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const qint64 pic = seeded.result.value(1).toLongLong();
    const int logBefore = logLines();
    auto view = [&](Session &s) {
        return call(s, AA_ViewPic, {texts({"0", QString::number(pic)}), QVariant(), QVariant()}, 2);
    };

    Crew<Answer> crew(*fx, 2);
    StopAfterCommit stop;
    const std::vector<Answer> a = crew.run({[&](Session &s) {
                                                return edit(s, {Replace, QStringLiteral("乙.jpg")}, pic);
                                            },
                                            [&](Session &s) {
                                                EXPECT_TRUE(stop.waitUntilStopped());
                                                const Answer seen = view(s);
                                                stop.release();
                                                return seen;
                                            }});
    EXPECT_EQ(a[0].status, S_OK_) << a[0].result.join('|').toStdString();
    ASSERT_EQ(a[1].status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(a[1].result.mid(0, 3), QStringList({"1", QString::number(pic), QStringLiteral("乙.jpg")}));
    EXPECT_TRUE(a[1].args.value(1).toByteArray() == jpegSample(QByteArray("乙.jpg")))
        << "the new name with the older picture's bytes";
    EXPECT_EQ(stored(), "乙.jpg");
    EXPECT_EQ(logLines(), logBefore) << fx->errorLogLines().join('\n').toStdString();
}

// The name of the next picture is taken by a folder: the picture's file cannot take it,
// so the row is not kept either; one error-log line, no temporary file left.
TEST_P(StoredPictureRaces, ANewPictureWhoseFileCannotBePutInPlaceIsNotSaved)
{
    const Answer seeded = edit(fx->session(), {Add, QStringLiteral("原图.jpg")}, 0);
    ASSERT_EQ(seeded.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const QString blocked = folder() + QStringLiteral("/%1.jpg").arg(seeded.result.value(1).toLongLong() + 1);
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    const int logBefore = logLines();

    const Answer a = edit(fx->session(), {Add, QStringLiteral("新图.jpg")}, 0);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("更新【图片】失败！"));
    EXPECT_EQ(count("select count(*) from aa_pic where repairid = ?", {kOrder}), 1);
    EXPECT_EQ(logLines(), logBefore + 1);
    EXPECT_TRUE(QDir(blocked + QStringLiteral("/inside")).exists());
    QDir(blocked).removeRecursively();
    EXPECT_EQ(stored(), "原图.jpg");

    // Once the name is free the picture is saved.
    EXPECT_EQ(edit(fx->session(), {Add, QStringLiteral("新图.jpg")}, 0).status, S_OK_);
    EXPECT_EQ(stored(), "原图.jpg|新图.jpg");
}

INSTANTIATE_TEST_SUITE_P(Backends, StoredPictureRaces, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });

} // namespace
