// SPDX-License-Identifier: GPL-3.0-or-later
// 共享文档: documents staff hand one another through the account set. The list searches
// file name, share list, share name, remark and the uploader's name and initials at
// once; 打开 fetches a document into the Tmp folder beside the program and opens it
// with the desktop's program for its type. The editor uploads a new document or
// changes the share name, the share list (names from the staff chooser joined by
// "、") and the remark of one the operator uploaded. The server keeps the files, the
// uploader and the upload time, and answers a document only to those it is shared with.
#include "sharedocs.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/fetchedfiles.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/sentfiles.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/pagedlist.h"
#include "client/main/mainwindow.h"
#include "client/session/appsrvdisp.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

namespace vendrel::client::office {

using namespace vendrel::client::frames;

namespace {
// A text as an SQL literal.
QString q(const QString &text)
{
    // An apostrophe inside the text is doubled, so it cannot end the literal early: O'Neil becomes
    // 'O''Neil'. An empty text becomes ''.
    return QStringLiteral("'") + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}
} // namespace

// Whole kilobytes, rounded down by the integer division: 1023 bytes give 0K, 1536 give 1K and 2048
// give 2K.
QString documentSizeText(qint64 bytes) { return QString::number(bytes / 1024) + QLatin1Char('K'); }

// Changes the letters a to z and leaves other characters as they are, so 报表v2.xlsx becomes
// 报表V2.XLSX. The length stays the same, which a full Unicode upper-casing does not promise (ß
// becomes SS).
QString upperAscii(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

// Builds the assignments of an update from the fields that differ. If just the remark goes from a
// to b the result is remark='b'; with a new name x as well it is sharename='x',remark='b'. Nothing
// changed gives an empty text, which save() takes as nothing to send.
QString sharedocChanges(const QString &oldName, const QString &oldUsers, const QString &oldRemark,
                        const QString &name, const QString &users, const QString &remark)
{
    QStringList parts;
    if (name != oldName)
        parts << QStringLiteral("sharename=") + q(name);
    if (users != oldUsers)
        parts << QStringLiteral("shareuser=") + q(users);
    if (remark != oldRemark)
        parts << QStringLiteral("remark=") + q(remark);
    return parts.join(QLatin1Char(','));
}

namespace {

// Must stay above the registrars at the end: they run sharedocList(), which reads this, during
// static initialisation, and objects of one source file are initialised in the order they are
// defined.
const QString kTable = QStringLiteral("oa_sharedoc");
const QString kDocumentWord = QStringLiteral("文档"); // as the refusal of a file too large names it

// The names ticked in the staff chooser, in row order, once it was left with 确定 ("picked").
QStringList tickedNames(QWidget *chooser)
{
    QStringList out;
    // A property that was not set reads as an invalid variant and so as false. A missing chooser,
    // or one left another way, thus gives no names, even if lines were ticked.
    if (!chooser || !chooser->property("picked").toBool())
        return out;
    const auto *rows = chooser->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    if (!rows)
        return out;
    for (int r = 0; r < rows->rowCount(); ++r)
        if (rows->value(r, u"selectflag").toBool())
            out << rows->value(r, u"name").toString();
    return out;
}

} // namespace

// ---------------------------------------------------------------- the editor

SharedocEditor::SharedocEditor(const QVariantMap &args, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TForm_OA_Sharedoc_Edit1"));
    setWindowTitle(QStringLiteral("编辑资料"));
    // A missing argument reads as 0, the upload of a new document.
    m_mode = args.value(QStringLiteral("editMode")).toInt();
    // The list's own row set, borrowed and not owned. It is null when the arguments carry none, so
    // later uses test it first.
    m_rows = qvariant_cast<RowSet *>(args.value(QStringLiteral("listRows")));

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Edit1"));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("Edit2"));
    m_users = new QLineEdit(this);
    m_users->setObjectName(QStringLiteral("Edit3"));
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("Edit4"));
    auto *chooseFile = new QPushButton(QStringLiteral("选择文档"), this);
    chooseFile->setObjectName(QStringLiteral("Panel2"));
    auto *chooseUsers = new QPushButton(QStringLiteral("共享对象"), this);
    chooseUsers->setObjectName(QStringLiteral("Panel3"));
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("BitBtn1"));
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit would
    // then click one. Here Enter has to walk from box to box through the returnPressed
    // connections.
    for (QPushButton *b : {chooseFile, chooseUsers, save, cancel})
        b->setAutoDefault(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("共享名称："), this), 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(chooseFile, 1, 0);
    grid->addWidget(m_path, 1, 1);
    grid->addWidget(chooseUsers, 2, 0);
    grid->addWidget(m_users, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("备注："), this), 3, 0);
    grid->addWidget(m_remark, 3, 1);
    grid->addWidget(save, 0, 2);
    grid->addWidget(cancel, 1, 2);
    grid->setColumnMinimumWidth(1, 300);

    InstallHintBalloon(chooseFile, QStringLiteral("点击选择文档"), this);
    InstallHintBalloon(chooseUsers, QStringLiteral("点击选择共享对象"), this);
    connect(chooseFile, &QPushButton::clicked, this, &SharedocEditor::chooseFile);
    connect(chooseUsers, &QPushButton::clicked, this, &SharedocEditor::chooseUsers);
    connect(save, &QPushButton::clicked, this, &SharedocEditor::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // setFocus has a second overload that takes a focus reason; the empty qOverload picks the slot
    // without arguments, the one returnPressed can be connected to.
    connect(m_name, &QLineEdit::returnPressed, m_path, qOverload<>(&QWidget::setFocus));
    connect(m_path, &QLineEdit::returnPressed, m_users, qOverload<>(&QWidget::setFocus));
    connect(m_users, &QLineEdit::returnPressed, m_remark, qOverload<>(&QWidget::setFocus));
    connect(m_remark, &QLineEdit::returnPressed, save, qOverload<>(&QWidget::setFocus));

    // Changing a document takes mode 1, a row set and a current row together. If one of them is
    // lacking the editor falls back to mode 0, so save() does not send a change without an id.
    if (m_mode == 1 && m_rows && m_rows->currentRow() >= 0) {
        const int r = m_rows->currentRow();
        m_id = m_rows->value(r, u"sharedocid").toLongLong();
        m_name->setText(m_rows->value(r, u"sharename").toString());
        m_users->setText(m_rows->value(r, u"shareuser").toString());
        m_remark->setText(m_rows->value(r, u"remark").toString());
        m_fileName = m_rows->value(r, u"filename").toString();
        m_fileType = m_rows->value(r, u"filetype").toString();
        m_fileSize = m_rows->value(r, u"filesize").toString();
        // For an existing document the box shows the stored file name, not a local path. It is
        // locked along with the file button because a change sends no file bytes.
        m_path->setText(m_fileName);
        m_path->setReadOnly(true);
        chooseFile->setEnabled(false);
    } else {
        m_mode = 0;
    }
    m_name->setFocus();
    // Puts the cursor behind the text without selecting it, so typing adds to the name instead of
    // replacing it.
    m_name->end(false);
}

void SharedocEditor::setFile(const QString &path)
{
    describeFile(path);
    m_path->setText(path);
    m_users->setFocus();
}

// Fills the name, type and size that go into the document's row, and remembers the path they
// belong to. save() compares that path with the box to see whether they still describe the file it
// will send.
void SharedocEditor::describeFile(const QString &path)
{
    const QFileInfo info(path);
    m_fileName = upperAscii(info.fileName());
    // suffix() is what follows the last dot, so report.v2.pdf has the type .PDF. A file without a
    // suffix gets an empty type, not a lone dot.
    m_fileType = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + upperAscii(info.suffix());
    QFile f(path);
    // A file that cannot be opened counts as 0K here without a message; save() opens it again and
    // refuses it there.
    m_fileSize = documentSizeText(f.open(QIODevice::ReadOnly) ? f.size() : 0);
    m_chosenPath = path;
}

void SharedocEditor::chooseFile()
{
    const QString path = GetOpenFileName(this, QStringLiteral("选择文档"));
    // An empty path means the file dialog was cancelled; the earlier choice then stays.
    if (!path.isEmpty())
        setFile(path);
}

void SharedocEditor::chooseUsers()
{
    // The chooser comes back after it has closed and is owned here, so its rows can still be read;
    // it is destroyed at the end of this method.
    const std::unique_ptr<QWidget> chooser =
        runRegisteredForm(this, QStringLiteral("TForm_AA_Staff_Select3"), {}, QStringLiteral("选择员工"));
    const QString joined = tickedNames(chooser.get()).join(QStringLiteral("、"));
    // No names, whether cancelled or none ticked, leave the box untouched. Names that were picked
    // replace its whole text and are not added to it.
    if (joined.isEmpty())
        return;
    m_users->setText(joined);
    m_remark->setFocus();
}

// Runs the checks first, then makes one server call, and touches the list's rows only after the
// server has accepted. Each refusal leaves the dialog open with the focus in the box to correct.
void SharedocEditor::save()
{
    auto refuse = [this](const QString &text, QWidget *focus) {
        ShowMessage(this, text);
        focus->setFocus();
    };
    const QString name = m_name->text();
    // The limit is compared with the size in code-page bytes, not with the number of characters.
    // Exactly 50 passes and 51 is refused.
    if (codePageBytes(name) > 50)
        return refuse(QStringLiteral("共享名称太长，请重新输入！"), m_name);
    QByteArray bytes;
    if (m_mode == 0) {
        QFile f(m_path->text());
        // isFile() is false for a folder as well as for a path that does not exist, so both get
        // this message.
        if (m_path->text().isEmpty() || !QFileInfo(f).isFile())
            return refuse(QStringLiteral("文档不存在，请重新选择！"), m_path);
        // The file whose bytes go is the one the box names, chosen or typed.
        if (m_fileName.isEmpty() || m_path->text() != m_chosenPath)
            describeFile(m_path->text());
        // The checks on name, type and size have to follow describeFile, which may just have
        // replaced all three for a typed path.
        if (codePageBytes(m_fileName) > 50)
            return refuse(QStringLiteral("共享的文件名称太长，请修改文件名称！"), m_path);
        if (codePageBytes(m_fileType) > 50)
            return refuse(QStringLiteral("共享的文件类型太长！"), m_path);
        if (codePageBytes(m_fileSize) > 50)
            return refuse(QStringLiteral("共享的文件大小太长！"), m_path);
        // Tested before the file is read, so that one over the limit is not loaded into memory
        // first.
        if (const std::optional<QString> tooLarge = tooLargeToSend(m_path->text(), kDocumentWord))
            return refuse(*tooLarge, m_path);
        if (!f.open(QIODevice::ReadOnly))
            return refuse(QStringLiteral("文档不存在，请重新选择！"), m_path);
        bytes = f.readAll();
    }
    if (codePageBytes(m_users->text()) > 500)
        return refuse(QStringLiteral("共享对象太长，请重新输入！"), m_users);
    if (codePageBytes(m_remark->text()) > 100)
        return refuse(QStringLiteral("备注太长，请重新输入！"), m_remark);

    const QString users = m_users->text(), remark = m_remark->text();
    WriteAnswer a;
    if (m_mode == 0) {
        const QString columns = QStringLiteral("filename,filetype,filesize,sharename,shareuser,remark");
        // Must list the values in the same order as the names in columns; the two texts are
        // matched by position.
        const QString values = QStringList{q(m_fileName), q(m_fileType), q(m_fileSize), q(name), q(users), q(remark)}
                                   .join(QLatin1Char(','));
        // The upload passes m_newKey and the change below does not: repeating a change sets the
        // same values again, while repeating an insert would add a second document.
        a = callServer(m_newKey, [&](AppSrvDisp &d, QVariant &res) {
            // The first element selects the action: 0 uploads, 1 changes, 2 deletes. The last is
            // the document's id, here 0 because a new document has none yet.
            QVariant in = requestOf({QStringLiteral("0"), columns, values, m_fileName, QStringLiteral("0")});
            QVariant doc = bytes;
            return d.OA_ShareDoc(in, doc, res);
        });
    } else {
        const QString set = sharedocChanges(m_rows ? m_rows->value(m_rows->currentRow(), u"sharename").toString() : QString(),
                                            m_rows ? m_rows->value(m_rows->currentRow(), u"shareuser").toString() : QString(),
                                            m_rows ? m_rows->value(m_rows->currentRow(), u"remark").toString() : QString(),
                                            name, users, remark);
        // Nothing to write: the dialog closes as accepted without a server call, and the "saved"
        // property stays unset.
        if (set.isEmpty()) {
            accept();
            return;
        }
        a = callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = requestOf({QStringLiteral("1"), QString(), set, QString(), QString::number(m_id)});
            QVariant doc = QByteArray();
            return d.OA_ShareDoc(in, doc, res);
        });
    }
    // On failure the dialog stays open with its input and the rows are unchanged, so the operator
    // can try again.
    if (!reportWrite(this, a, QStringLiteral("保存失败！"))) {
        m_name->setFocus();
        return;
    }
    // Brings the list in line with the server without querying again. An upload appends a row and
    // fills the fields of the file and the uploader; the three editable fields below are set for
    // both modes.
    if (m_rows) {
        int r = m_rows->currentRow();
        if (m_mode == 0) {
            r = m_rows->appendRow();
            // The server's answer carries the new document's id in element 1; later changes,
            // deletions and openings of this row send it.
            m_rows->setValue(r, u"sharedocid", a.number(1));
            m_rows->setValue(r, u"opid", clientContext().currentStaffId());
            m_rows->setValue(r, u"by_op", clientContext().op().name);
            // The server stamps the upload with its own moment.
            m_rows->setValue(r, u"opdate", serverNow().value_or(workstationNow()));
            m_rows->setValue(r, u"filename", m_fileName);
            m_rows->setValue(r, u"filetype", m_fileType);
            m_rows->setValue(r, u"filesize", m_fileSize);
        }
        if (r >= 0) {
            m_rows->setValue(r, u"sharename", name);
            m_rows->setValue(r, u"shareuser", users);
            m_rows->setValue(r, u"remark", remark);
            m_rows->acceptChanges();
        }
    }
    // Tells a real write apart from the accept() above that closes an unchanged document.
    setProperty("saved", true);
    accept();
}

// ---------------------------------------------------------------- the list

namespace {

// Whether the document list still holds the document.
bool documentListed(const QString &id)
{
    RowSet found;
    // Uses the list's own query number, 128. The id goes through a number, so text that is not
    // numeric becomes 0 and cannot alter the condition. A failed query answers false, and the
    // caller then shows no message.
    return OpenQuery(found,
                     queryRequest(0, 0, 128, 1, QStringLiteral(" a.sharedocid=") + QString::number(id.toLongLong()))) &&
           found.rowCount() > 0;
}

} // namespace

// Answers the path of the local copy, or an empty text if there is no such row, the server gave no
// document or the copy could not be written.
QString openSharedDocument(QWidget *parent, const RowSet &rows, int row, const QString &folder)
{
    if (row < 0 || row >= rows.rowCount())
        return QString();
    QVariant bytes;
    const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant in = requestOf({QStringLiteral("4"), rows.value(row, u"sharedocid").toString()});
        return d.AA_ViewPic(in, bytes, res);
    });
    if (!a.ok || a.text(0).toInt() == 0) {
        // The server names the document (element 1) only to those it is shared with, and
        // names none that is gone; a document named without its file, or deleted since
        // the list was read, stays silent.
        if (a.ok && a.number(1) == 0 && documentListed(rows.value(row, u"sharedocid").toString()))
            ShowMessage(parent, QStringLiteral("该文档您没有查看权限！"));
        return QString();
    }
    const QString target = writeFetchedDocument(folder, rows.value(row, u"filename").toString(), bytes.toByteArray());
    if (!target.isEmpty())
        OpenDesktopUrl(QUrl::fromLocalFile(target));
    return target;
}

namespace {

// The cast is unchecked. It holds because these functions are reached through the commands of a
// PagedListDecl, whose window is a PagedList.
PagedList &listOf(FrameWindow &w) { return static_cast<PagedList &>(w); }

void openEditor(FrameWindow &w, int mode)
{
    PagedList &list = listOf(w);
    // The editor gets a pointer to the list's rows, not a copy, so what save() writes there
    // appears in this list.
    SharedocEditor editor({{QStringLiteral("editMode"), mode}, {QStringLiteral("listRows"), QVariant::fromValue(&list.rows())}},
                          &w);
    RunDialog(&editor);
}

// Compares staff ids and not the by_op name, since two members of staff may share a name.
bool uploadedByMe(FrameWindow &w)
{
    const RowSet &rows = listOf(w).rows();
    return rows.value(rows.currentRow(), u"opid").toLongLong() == clientContext().currentStaffId();
}

PagedListDecl sharedocList()
{
    const QString t = QStringLiteral("%1");
    // One piece serves all the searched fields. With ab typed it reads like '%ab%' escape '\'; the
    // doubled backslash is C++ spelling for one. The clause belongs with likeEscape below, so
    // change the two together.
    const QString like = QStringLiteral(" like '%%1%' escape '\\'");
    PagedListDecl d;
    d.formClass = QStringLiteral("TForm_OA_Sharedoc");
    d.caption = QStringLiteral("共享文档");
    d.query = 128;
    d.table = kTable;
    d.key = QStringLiteral("sharedocid");
    d.codeField = QStringLiteral("filename");
    d.rightItem = QStringLiteral("24021");
    d.exportRight = QStringLiteral("2402109"); // the office area's 06 is 打印, 09 导出
    d.readOnly = true;
    d.markField = QString();
    d.modeBox = false;
    d.likeEscape = true;
    // The outer brackets keep the or terms together when the condition is joined to others with
    // and.
    d.searchModes = {{.caption = "查询",
                      .condition = QStringLiteral(" (a.filename") + like + QStringLiteral(" or a.shareuser") + like +
                                   QStringLiteral(" or a.sharename") + like + QStringLiteral(" or a.remark") + like +
                                   QStringLiteral(" or b.name") + like + QStringLiteral(" or b.namecode") + like +
                                   QLatin1Char(')')}};
    // save() fills these same fields in the row it appends. A column added here needs a value
    // there too, or a fresh upload shows it blank until the list is queried again.
    d.columns = {{.field = "opdate", .title = "上传时间", .width = 130},
                 {.field = "by_op", .title = "上传人", .width = 70},
                 {.field = "sharename", .title = "共享名称", .width = 150},
                 {.field = "shareuser", .title = "共享对象", .width = 150},
                 {.field = "filename", .title = "文件名称", .width = 150},
                 {.field = "filetype", .title = "文件类型", .width = 60},
                 {.field = "filesize", .title = "文件大小", .width = 60},
                 {.field = "remark", .title = "备注", .width = 150}};
    d.gridHint = QStringLiteral("双击打开文档");
    d.doubleClicked = [](PagedList &list) {
        openSharedDocument(&list, list.rows(), list.rows().currentRow(), clientTmpFolder());
    };
    d.commands = {
        {.name = "SpBtAdd", .caption = "新增", .right = "2402103", .needsRow = false,
         .run = [](FrameWindow &w) { openEditor(w, 0); }},
        {.name = "SpBtEdit",
         .caption = "修改",
         .right = "2402104",
         .run =
             [](FrameWindow &w) {
                 if (!uploadedByMe(w))
                     return ShowMessage(&w, QStringLiteral("该文档不是由您上传，不能修改！"));
                 openEditor(w, 1);
             }},
        {.name = "SpBtDelete",
         .caption = "删除",
         .right = "2402105",
         .run =
             [](FrameWindow &w) {
                 // Asked before the confirmation, so nobody confirms a deletion that is then
                 // refused.
                 if (!uploadedByMe(w))
                     return ShowMessage(&w, QStringLiteral("该文档不是由您上传，不能删除！"));
                 if (!AskYesNo(&w, QStringLiteral("是否确定删除数据？")))
                     return;
                 RowSet &rows = listOf(w).rows();
                 // The row number is kept, so the row removed below is the one whose id was sent.
                 const int r = rows.currentRow();
                 const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
                     QVariant in = requestOf({QStringLiteral("2"), QString(), QString(),
                                              rows.value(r, u"filename").toString(),
                                              rows.value(r, u"sharedocid").toString()});
                     QVariant doc;
                     return d.OA_ShareDoc(in, doc, res);
                 });
                 if (!reportWrite(&w, a, QStringLiteral("删除失败！")))
                     return;
                 // Reached once the server has deleted the document; after a failure the row stays
                 // in the list.
                 rows.deleteRow(r);
                 rows.acceptChanges();
             }},
        {.name = "SpBtOpen",
         .caption = "打开",
         .run =
             [](FrameWindow &w) {
                 PagedList &list = listOf(w);
                 openSharedDocument(&w, list.rows(), list.rows().currentRow(), clientTmpFolder());
             }},
    };
    return d;
}

const PagedListRegistrar sharedocs(sharedocList());

const DialogRegistrar<SharedocEditor> sharedocEditor([] {
    FormInfo info;
    info.formClass = QStringLiteral("TForm_OA_Sharedoc_Edit1");
    info.caption = QStringLiteral("编辑资料");
    info.query = 128;
    // Has to match the formClass set in sharedocList(), as the form class above matches the object
    // name the editor gives itself.
    info.reachedFrom = QStringLiteral("TForm_OA_Sharedoc");
    return info;
}());

} // namespace
} // namespace vendrel::client::office
