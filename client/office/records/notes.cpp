// SPDX-License-Identifier: GPL-3.0-or-later
// 记事本: the operator's notes and the notes others shared, a modal list shown whole,
// with the current note's text beside it in the note's own display style, and its
// editor. The server shows an operator his own notes and the shared ones and lets only
// the author change or delete a note; the editor shows another author's note
// read-only. 字体样式 and 背景颜色 restyle the author's own note: only the style
// columns that changed are sent.
//
// Colours are stored as integers: an RGB colour is blue × 65536 + green × 256 + red, a
// system colour its index with the top bit set (the window-text colour -2147483640);
// 0 or an empty font is the default style.
#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/stylechoosers.h"
#include "client/common/textutil.h"
#include "client/frames/cataloguelist.h"
#include "client/frames/recordeditor.h"
#include "client/session/appsrvdisp.h"

#include <QAction>
#include <QPlainTextEdit>

namespace {

using namespace vendrel::client;
using namespace vendrel::client::frames;

const QString kNotAuthor = QStringLiteral("该记事信息不是由您所新增，不能设置！");
const QString kNotAuthorToChange = QStringLiteral("该记事信息不是由您所新增，不能修改！");
const QString kNotAuthorToDelete = QStringLiteral("该记事信息不是由您所新增，不能删除！");
const QString kFontStyle = QStringLiteral("N1");
const QString kBackground = QStringLiteral("N2");

constexpr qint64 kSystemColour = -2147483648LL; // the top bit of a 32-bit colour
constexpr qint64 kWindowText = kSystemColour + 8;
constexpr qint64 kDefaultBackground = 14215660; // RGB 236, 233, 216
const QString kDefaultFont = QStringLiteral("Tahoma");
constexpr int kDefaultSize = 9;

// The colour a stored value shows (0: none of its own).
QColor colourOf(qint64 v, const QPalette &p)
{
    if (v < 0) {
        switch (v - kSystemColour) {
        case 5: return p.color(QPalette::Base);
        case 15: return p.color(QPalette::Button);
        default: return p.color(QPalette::WindowText);
        }
    }
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// The value to store for a chosen colour: the stored one while it shows that colour,
// the window-text colour as the system colour, else the RGB value.
qint64 storedColour(const QColor &c, qint64 stored, const QPalette &p)
{
    if (stored != 0 && colourOf(stored, p) == c)
        return stored;
    if (c == p.color(QPalette::WindowText))
        return kWindowText;
    return c.red() + c.green() * 256LL + c.blue() * 65536LL;
}

// A note's display style as the rows hold it.
struct NoteStyle {
    QString font;
    qint64 colour = 0, background = 0;
    int size = 0;
    bool bold = false, italic = false, underline = false, strikeOut = false;
};

NoteStyle styleOf(const RowSet &rows, int row)
{
    auto v = [&](const char *f) { return rows.value(row, rows.fieldIndex(QString::fromLatin1(f))); };
    return {.font = v("font").toString(),
            .colour = v("color").toLongLong(),
            .background = v("background").toLongLong(),
            .size = v("fontsize").toInt(),
            .bold = v("bold").toLongLong() != 0,
            .italic = v("italic").toLongLong() != 0,
            .underline = v("underline").toLongLong() != 0,
            .strikeOut = v("strickout").toLongLong() != 0};
}

QString flag(bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); }

// The SET list of a chosen font against the note's style: the changed items only, in
// the order font, color, fontsize, bold, italic, underline, strickout.
QString fontSetList(const FontChoice &chosen, qint64 colour, const NoteStyle &s)
{
    QStringList set;
    const QFont &f = chosen.font;
    if (f.family() != s.font)
        set << QStringLiteral("font=") + SqlLiteral(f.family());
    if (colour != s.colour)
        set << QStringLiteral("color=") + QString::number(colour);
    if (f.pointSize() != s.size)
        set << QStringLiteral("fontsize=") + QString::number(f.pointSize());
    const std::pair<bool, bool> flags[] = {
        {f.bold(), s.bold}, {f.italic(), s.italic}, {f.underline(), s.underline}, {f.strikeOut(), s.strikeOut}};
    const char *names[] = {"bold", "italic", "underline", "strickout"};
    for (int i = 0; i < 4; ++i)
        if (flags[i].first != flags[i].second)
            set << QString::fromLatin1(names[i]) + QLatin1Char('=') + flag(flags[i].first);
    return set.join(QLatin1Char(','));
}

const CatalogueDecl &notesDeclaration();

// The list with the current note's text at its right, shown in the note's style.
class NotesWindow : public CatalogueList {
public:
    explicit NotesWindow(QWidget *owner) : CatalogueList(notesDeclaration(), owner)
    {
        m_text = new QPlainTextEdit(this);
        m_text->setObjectName(QStringLiteral("Memo1"));
        m_text->setReadOnly(true);
        m_text->setMinimumWidth(220);
        setContentPanel(m_text);
        connect(&rows(), &RowSet::currentChanged, this, [this] { showNote(); });
        connect(&rows(), &RowSet::resetDone, this, [this] { showNote(); });
        connect(&rows(), &RowSet::valueChanged, this, [this] { showNote(); });
        // The notepad has no 全部删除: notes go one at a time, each by its author.
        if (QAction *all = command(cmd::removeAll)) {
            all->setEnabled(false);
            all->setVisible(false);
        }
    }

    void chooseFont()
    {
        const int row = authorsRow();
        if (row < 0)
            return;
        const std::optional<FontChoice> chosen =
            ChooseFont(this, {m_text->font(), m_text->palette().color(QPalette::Text)});
        if (!chosen)
            return;
        applyFont(*chosen);
        const NoteStyle s = styleOf(rows(), row);
        const qint64 colour = storedColour(chosen->colour, s.colour, palette());
        const QString set = fontSetList(*chosen, colour, s);
        if (set.isEmpty())
            return;
        if (!update(row, set)) {
            showNote();
            return;
        }
        const QFont &f = chosen->font;
        const QVariant values[] = {f.family(), colour, f.pointSize(), f.bold() ? 1 : 0, f.italic() ? 1 : 0,
                                   f.underline() ? 1 : 0, f.strikeOut() ? 1 : 0};
        const char *fields[] = {"font", "color", "fontsize", "bold", "italic", "underline", "strickout"};
        for (int i = 0; i < 7; ++i)
            rows().setValue(row, QString::fromLatin1(fields[i]), values[i]);
    }

    void chooseBackground()
    {
        const int row = authorsRow();
        if (row < 0)
            return;
        const std::optional<QColor> chosen = ChooseColour(this, m_text->palette().color(QPalette::Base));
        if (!chosen)
            return;
        QPalette p = m_text->palette();
        p.setColor(QPalette::Base, *chosen);
        m_text->setPalette(p);
        const qint64 stored = styleOf(rows(), row).background;
        const qint64 value = storedColour(*chosen, stored, palette());
        if (value == stored)
            return;
        if (!update(row, QStringLiteral("background=") + QString::number(value))) {
            showNote();
            return;
        }
        rows().setValue(row, QStringLiteral("background"), value);
    }

private:
    // The current row when the operator wrote it; else the refusal, and -1.
    int authorsRow()
    {
        const int row = rows().currentRow();
        if (row < 0)
            return -1;
        if (rows().value(row, rows().fieldIndex(u"opid")).toLongLong() != clientContext().currentStaffId()) {
            ShowMessage(this, kNotAuthor);
            return -1;
        }
        return row;
    }

    // The chosen style is on screen already; on a refusal (the server's message shown)
    // the caller shows the note's stored style again.
    bool update(int row, const QString &set)
    {
        const QString own = QStringLiteral("noteid=") + rows().value(row, rows().fieldIndex(u"noteid")).toString();
        QVariant in = requestOf({"oa_note", set, own, "noteid<0", own, "0", ""});
        const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) { return d.AA_Update1(in, res); });
        return reportWrite(this, a, kSaveFailed);
    }

    void applyFont(const FontChoice &c)
    {
        m_text->setFont(c.font);
        QPalette p = m_text->palette();
        p.setColor(QPalette::Text, c.colour);
        m_text->setPalette(p);
    }

    void showNote()
    {
        const int row = rows().currentRow();
        if (row < 0) {
            m_text->clear();
            return;
        }
        const NoteStyle s = styleOf(rows(), row);
        QFont f(s.font.isEmpty() ? kDefaultFont : s.font);
        f.setPointSize(s.size == 0 ? kDefaultSize : s.size);
        f.setBold(s.bold);
        f.setItalic(s.italic);
        f.setUnderline(s.underline);
        f.setStrikeOut(s.strikeOut);
        applyFont({f, s.colour == 0 ? palette().color(QPalette::WindowText) : colourOf(s.colour, palette())});
        QPalette p = m_text->palette();
        p.setColor(QPalette::Base, colourOf(s.background == 0 ? kDefaultBackground : s.background, palette()));
        m_text->setPalette(p);
        m_text->setPlainText(rows().value(row, rows().fieldIndex(u"content")).toString());
    }

    QPlainTextEdit *m_text;
};

NotesWindow &notesOf(FrameWindow &w) { return static_cast<NotesWindow &>(w); }

const CatalogueDecl &notesDeclaration()
{
    static const CatalogueDecl d{
        .formClass = "TForm_OA_Note",
        .caption = "记事本",
        .query = 118,
        .table = "oa_note",
        .key = "noteid",
        .rightItem = "24023",
        .columns = {{.field = "opdate", .title = "记事时间", .width = 130},
                    {.field = "by_op", .title = "记事人", .width = 80},
                    {.field = "by_flag", .title = "属性", .width = 50, .sortable = false},
                    {.field = "title", .title = "标题", .width = 200}},
        .author = {"opid", kNotAuthorToChange, kNotAuthorToDelete},
        .commands = {{.name = kFontStyle,
                      .caption = "字体样式",
                      .run = [](FrameWindow &w) { notesOf(w).chooseFont(); }},
                     {.name = kBackground,
                      .caption = "背景颜色",
                      .run = [](FrameWindow &w) { notesOf(w).chooseBackground(); }}},
        .editor = {.formClass = "TForm_OA_Note_Edit",
                   .caption = "记事本",
                   .fields = {{.field = "title",
                               .label = "标题：",
                               .maxBytes = 50,
                               .required = true,
                               .emptyText = "标题内容不能为空！",
                               .tooLongText = "标题内容太长，请重新输入！"},
                              {.field = "flag",
                               .label = "属性：",
                               .kind = FieldKind::Choice,
                               .choices = {{"私有", 0}, {"共享", 1}},
                               .initial = "私有"},
                              {.field = "content",
                               .label = "内容：",
                               .kind = FieldKind::Memo,
                               .maxBytes = 3600,
                               .required = true,
                               .emptyText = "内容不能为空！",
                               .tooLongText = "内容太长！"}},
                   // A note just added is the operator's own while the editor stays open.
                   .newRowStamp = {.opField = "opid", .nameField = "by_op", .timeField = "opdate"}},
        // The server stamps a note's author and time: the list reads a saved note back.
        .reloadAfterEditor = true,
        .exportRight = "2402309", // the office area's 06 is 打印, 09 导出
        .calculated = {namedValues("by_flag", "flag", {"私有", "共享"})},
    };
    return d;
}

// Registered by hand: the frame's list with the note's text beside it.
const struct NotesRegistrar {
    NotesRegistrar()
    {
        FormInfo info = formInfoOf(notesDeclaration(), QStringLiteral("catalogue"));
        info.factory = [](const FormRequest &, QWidget *owner) -> QWidget * { return new NotesWindow(owner); };
        registerDeclaredForm(info);
    }
} notes;

} // namespace
