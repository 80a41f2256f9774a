// The About box "关于" and the release history "升级日志" of the Help menu.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace vendrel::client {

class TForm_About : public QDialog {
    Q_OBJECT
public:
    // programFolder: where "sysimages/4.jpg" may replace the built-in picture;
    // webHost: the provider's web address shown and opened by the link.
    TForm_About(const QString &programFolder, const QString &webHost, QWidget *parent = nullptr);
    QLabel *versionLabel() const { return m_version; } // Label7
    QLabel *webLabel() const { return m_web; }         // Label9
    bool customPicture() const { return m_customPicture; }

    // "3.2.0.167(2013111301-93)": the file version (or "3.2.0.1" when there is none),
    // the client version and the schema version the client is built for.
    static QString VersionText(const QString &fileVersion);

protected:
    void showEvent(QShowEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    QString m_folder;
    QString m_webHost;
    QPixmap m_picture;
    bool m_customPicture = false;
    QLabel *m_version;
    QLabel *m_web;
};

class TForm_UpdateLog : public QDialog {
    Q_OBJECT
public:
    explicit TForm_UpdateLog(QWidget *parent = nullptr);
    QPlainTextEdit *memo() const { return m_memo; } // Memo1
    static QString ReleaseHistory();

private:
    QPlainTextEdit *m_memo;
};

} // namespace vendrel::client
