// SPDX-License-Identifier: GPL-3.0-or-later
// 来电设置 (TForm_OA_Telconfig): the caller-ID box's settings, section [Device] of
// config.ini beside the program. The dialog shows the file's values; OK (right 2400504)
// writes Start, Type, Line, Path and Head and hands them to the running main window,
// whose poll takes the type, the folder and the cut digits at once (the box itself is
// opened only at the next start). Keys it does not show (Port, Baud, Player) stay as
// they are. Written by hand: a small settings dialog over an ini file.
#include "client/office/desk/desk.h"

#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/framecore.h"
#include "client/main/callerid.h"
#include "client/main/mainwindow.h"
#include "client/print/printreport.h"
#include "common/inifile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>

namespace vendrel::client::office {

namespace {

const QString kPathEmpty = QStringLiteral("路径不能为空，请重新选择！");
const QString kPathTooLong = QStringLiteral("路径太长，请重新选择！");

QString iniPath()
{
    const QString folder = MainWindow() ? MainWindow()->programFolder() : printDataFolder();
    return QDir(folder).filePath(QStringLiteral("config.ini"));
}

class CallerIdSettings : public QDialog {
public:
    explicit CallerIdSettings(QWidget *owner) : QDialog(owner)
    {
        setObjectName(QStringLiteral("TForm_OA_Telconfig"));
        setWindowTitle(QStringLiteral("来电设置"));
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        m_start = new QCheckBox(QStringLiteral("启用来电模块标志"), this);
        m_start->setObjectName(QStringLiteral("CheckBox1"));
        m_type = new QComboBox(this);
        m_type->setObjectName(QStringLiteral("ComboBox3"));
        m_type->addItems({QStringLiteral("录音盒"), QStringLiteral("显示盒")});
        m_lines = new QComboBox(this);
        m_lines->setObjectName(QStringLiteral("ComboBox1"));
        m_lines->addItems({QStringLiteral("一路"), QStringLiteral("二路")});
        m_path = new QLineEdit(this);
        m_path->setObjectName(QStringLiteral("Edit5"));
        auto *choose = new QToolButton(this);
        choose->setObjectName(QStringLiteral("SpeedButton1"));
        choose->setText(QStringLiteral("..."));
        choose->setToolTip(QStringLiteral("选择路径"));
        connect(choose, &QToolButton::clicked, this, [this] { chooseFolder(); });
        m_head = new QLineEdit(this);
        m_head->setObjectName(QStringLiteral("Edit1"));
        auto *ok = new QPushButton(QStringLiteral("确定(&O)"), this);
        ok->setObjectName(QStringLiteral("BitBtn4"));
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, [this] { save(); });
        auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
        cancel->setObjectName(QStringLiteral("BitBtn1"));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto *help = new QPushButton(QStringLiteral("在线帮助？"), this);
        help->setObjectName(QStringLiteral("Label5"));
        help->setFlat(true);
        connect(help, &QPushButton::clicked, this, [this] { ShowKnowledgeRetrieval(windowTitle()); });

        auto *grid = new QGridLayout(this);
        grid->addWidget(m_start, 0, 0, 1, 3);
        grid->addWidget(new QLabel(QStringLiteral("设备类型："), this), 1, 0);
        grid->addWidget(m_type, 1, 1, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("设备线路："), this), 2, 0);
        grid->addWidget(m_lines, 2, 1, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("录音路径："), this), 3, 0);
        grid->addWidget(m_path, 3, 1);
        grid->addWidget(choose, 3, 2);
        auto *head = new QHBoxLayout;
        head->addWidget(new QLabel(QStringLiteral("号码去掉："), this));
        head->addWidget(m_head);
        head->addWidget(new QLabel(QStringLiteral("位头后匹配"), this));
        grid->addLayout(head, 4, 0, 1, 3);
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(help);
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        grid->addLayout(buttons, 5, 0, 1, 3);
        // Enter moves on (设备类型 → 设备线路 → 录音路径 → 号码去掉 → 确定) instead of saving.
        const QList<QWidget *> order = {m_type, m_lines, m_path, m_head, ok};
        (new EnterChain(this))->chain(order);
        load();
    }

private:
    void load()
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        const DeviceSettings s = ReadDeviceSettings(ini);
        m_start->setChecked(s.enabled);
        m_type->setCurrentIndex(qBound(0, s.type, 1));
        m_lines->setCurrentIndex(qBound(0, s.lineIndex, 1));
        m_path->setText(s.recordingFolder);
        m_head->setText(QString::number(s.prefixDigits));
    }

    void chooseFolder()
    {
        QString path = GetExistingDirectory(this, QStringLiteral("请选择一个文件夹:"), m_path->text());
        if (path.isEmpty())
            return; // cancelled
        if (path.trimmed().isEmpty()) {
            ShowMessage(this, kPathEmpty);
            return;
        }
        if (toGbk(path).size() > 100) {
            ShowMessage(this, kPathTooLong);
            return;
        }
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        m_path->setText(path);
    }

    void save()
    {
        if (!CheckRight(QStringLiteral("2400504"), this))
            return;
        bool number = false;
        const int head = m_head->text().trimmed().toInt(&number);
        if (!number || head < 0)
            m_head->setText(QStringLiteral("0"));
        DeviceSettings s;
        {
            QSettings ini(iniPath(), QSettings::IniFormat);
            s = ReadDeviceSettings(ini); // keeps the port and its speed
        }
        s.enabled = m_start->isChecked();
        s.type = m_type->currentIndex();
        s.lineIndex = m_lines->currentIndex();
        s.recordingFolder = m_path->text();
        s.prefixDigits = m_head->text().toInt();
        // Written whole or not at all: a file the disk took only in part (or could not
        // take) is told, and the settings in use stay as they were.
        if (!saveIniValues(iniPath(), {{QStringLiteral("Device/Start"), s.enabled},
                                       {QStringLiteral("Device/Type"), s.type},
                                       {QStringLiteral("Device/Line"), s.lineIndex},
                                       {QStringLiteral("Device/Path"), s.recordingFolder},
                                       {QStringLiteral("Device/Head"), s.prefixDigits}})) {
            ShowMessage(this, frames::kSaveFailed);
            return;
        }
        if (TForm_main *m = MainWindow())
            m->setDeviceSettings(s);
        accept();
    }

    QCheckBox *m_start;
    QComboBox *m_type, *m_lines;
    QLineEdit *m_path, *m_head;
};

const frames::DialogRegistrar<CallerIdSettings> registration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_OA_Telconfig");
    info.caption = QStringLiteral("来电设置");
    return info;
}());

} // namespace

} // namespace vendrel::client::office
