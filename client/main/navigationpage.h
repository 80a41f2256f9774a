// "业务导航": the client's start page, an MDI child of the main window. The left column
// lists eight sections (the reminders and seven business areas); each business
// section shows the steps of its workflow and its report links, which run the main
// menu's commands while their menu items are visible. The reminders section shows
// twenty counts of due and overdue work, fetched each time it is shown, and the
// provider's news as plain text.
#pragma once

#include "client/common/servercalls.h"

#include <QHash>
#include <QPointer>
#include <QVector>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace vendrel::client {

class TForm_main;

class TForm_Welcome : public QWidget {
    Q_OBJECT
public:
    explicit TForm_Welcome(TForm_main *main, QWidget *parent = nullptr);

    // Sections 1 (系统提醒) to 8; hidden sections (by the operator's area-26 rights)
    // have no entry in the left column.
    bool sectionShown(int section) const;
    void showSection(int section);
    int currentSection() const { return m_current; }
    // The sections and their steps again by the rights read anew (an unlock's).
    void applyRights();

    // An anchor of a section ("#WXDJ") or of the reminders ("#jryywx"): runs its command
    // when the menu item is visible, opens a reminder list, or does nothing.
    void activateCode(const QString &code);

    // The reminders: RE_AllReport family 100 and the twenty counts. Answers whether the
    // row was read.
    bool refreshReminders();
    // The reminders' read as refreshReminders makes it (for a ReadAhead).
    static ListRead remindersRead();
    int reminderCalls() const { return m_reminderCalls; }
    // The shown text of a reminder link ("今日预约维修(3)").
    QString reminderText(const QString &code) const;
    QString newsText() const;

    // The condition of a reminder list for N days ahead (the conditions of the lists
    // that take one; empty for others).
    static QString ReminderCondition(const QString &code, int days);

    // The news column's text of a reply: its body read in the character set its
    // Content-Type header names, else the one its page declares, else UTF-8 (the
    // provider's pages are GBK: gb2312, gbk and gb18030 read as GBK); scripts and styles
    // dropped, the mark-up shown as plain text.
    static QString NewsText(const QByteArray &contentType, const QByteArray &body);

    // Closing is refused unless the main window tears the page down.
    void allowClose() { m_mayClose = true; }

protected:
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void showSectionsByRights();
    QWidget *buildReminders();
    QWidget *buildSection(int section);
    void openReminder(const QString &code);
    void fetchNews();

    TForm_main *m_main;
    QTabWidget *m_tabs;
    QStackedWidget *m_stack;
    QVector<QToolButton *> m_navButtons; // by section - 1
    QHash<QString, QLabel *> m_reminderLinks;
    QLabel *m_news = nullptr;
    QLabel *m_reminderNote = nullptr; // the server's refusal of the counts, shown in their place
    QNetworkAccessManager *m_net = nullptr;
    // The news request in flight: a new visit drops it, so that requests do not pile up
    // and a late answer to an older visit never overwrites the newer one's.
    QPointer<QNetworkReply> m_newsReply;
    int m_current = 0;
    int m_reminderCalls = 0;
    bool m_mayClose = false;
};

} // namespace vendrel::client
