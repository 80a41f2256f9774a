#include "rowsetmodel.h"

#include <QBrush>
#include <QFont>

namespace vendrel::client {

namespace {
bool isNumeric(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::Float || t == FieldType::Decimal;
}

// The type a column's values are shown as. A column that declares its places shows them
// also where its values came as whole numbers: SQLite answers a computed column of
// decimals whose values are all whole (a sum of 100 and 30) as integers, where
// PostgreSQL's numeric keeps its scale, and the grid shows both alike.
FieldType shownType(FieldType t, int places) { return t == FieldType::Integer && places >= 0 ? FieldType::Decimal : t; }
} // namespace

RowSetModel::RowSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void RowSetModel::setRowSet(RowSet *rs)
{
    beginResetModel();
    for (const auto &c : std::as_const(m_conns))
        disconnect(c);
    m_conns.clear();
    m_rs = rs;
    if (rs) {
        m_conns << connect(rs, &RowSet::aboutToReset, this, [this] { beginResetModel(); });
        m_conns << connect(rs, &RowSet::resetDone, this, [this] {
            if (!m_own)
                rebuildDefaultColumns();
            resolveFields();
            endResetModel();
            emit footersChanged();
        });
        m_conns << connect(rs, &RowSet::rowsAboutToBeInserted, this,
                           [this](int a, int b) { beginInsertRows({}, a, b); });
        m_conns << connect(rs, &RowSet::rowsInserted, this, [this] {
            endInsertRows();
            emit footersChanged();
        });
        m_conns << connect(rs, &RowSet::rowsAboutToBeRemoved, this,
                           [this](int a, int b) { beginRemoveRows({}, a, b); });
        m_conns << connect(rs, &RowSet::rowsRemoved, this, [this] {
            endRemoveRows();
            emit footersChanged();
        });
        m_conns << connect(rs, &RowSet::valueChanged, this, &RowSetModel::onValueChanged);
        m_conns << connect(rs, &QObject::destroyed, this, [this] { setRowSet(nullptr); });
    }
    if (!m_own)
        rebuildDefaultColumns();
    resolveFields();
    endResetModel();
    emit footersChanged();
}

void RowSetModel::rebuildDefaultColumns()
{
    m_cols.clear();
    if (!m_rs)
        return;
    for (int f = 0; f < m_rs->fieldCount(); ++f)
        m_cols.append(GridColumn::of(m_rs->field(f).name));
}

void RowSetModel::resolveFields()
{
    m_fieldOf.resize(m_cols.size());
    for (int c = 0; c < m_cols.size(); ++c)
        m_fieldOf[c] = m_rs ? m_rs->fieldIndex(m_cols[c].field) : -1;
}

void RowSetModel::setColumns(const QVector<GridColumn> &cols)
{
    beginResetModel();
    m_own = !cols.isEmpty();
    m_cols = cols;
    if (!m_own)
        rebuildDefaultColumns();
    resolveFields();
    endResetModel();
    emit footersChanged();
}

void RowSetModel::columnsChanged()
{
    resolveFields();
    if (!m_cols.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_cols.size()) - 1);
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit footersChanged();
}

int RowSetModel::fieldOfColumn(int c) const
{
    return c >= 0 && c < m_fieldOf.size() ? m_fieldOf[c] : -1;
}

void RowSetModel::setEvenRowColour(bool on)
{
    m_evenColour = on;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

void RowSetModel::onValueChanged(int row, int)
{
    if (columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit footersChanged();
}

int RowSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_rs ? 0 : m_rs->rowCount();
}

int RowSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cols.size());
}

QString RowSetModel::cellText(int row, int column) const
{
    const int f = fieldOfColumn(column);
    if (f < 0 || !m_rs || row < 0 || row >= m_rs->rowCount())
        return {};
    const GridColumn &c = m_cols[column];
    return valueText(m_rs->value(row, f), shownType(m_rs->field(f).type, c.decimals), c.decimals, c.thousands,
                     c.dateFormat);
}

bool RowSetModel::showsFigures(int column) const
{
    const int f = fieldOfColumn(column);
    return f >= 0 && m_rs && isNumeric(m_rs->field(f).type) && !isCheck(column, f) && m_cols[column].mark.isNull();
}

QStringList RowSetModel::widestFigureTexts(int column) const
{
    if (!showsFigures(column))
        return {};
    const int f = fieldOfColumn(column);
    const GridColumn &c = m_cols[column];
    const FieldType t = shownType(m_rs->field(f).type, c.decimals);
    const bool shortest = c.decimals < 0 && t != FieldType::Integer;
    const RowSet::Spread s = m_rs->spread(f, shortest);
    if (s.count == 0)
        return {};
    QStringList out;
    for (const double x : {s.low, s.high}) {
        QString text = valueText(x, t, c.decimals, c.thousands);
        // The extremes may show fewer places than another line: the widest has as many
        // whole digits as one of them and as many places as the most precise line.
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        const qsizetype places = point < 0 ? 0 : text.size() - point - 1;
        if (shortest && s.places > places)
            text += (point < 0 ? QStringLiteral(".") : QString()) + QString(s.places - places, QLatin1Char('0'));
        out << text;
    }
    return out;
}

bool RowSetModel::isCheck(int column, int f) const
{
    return f >= 0 && m_rs && (m_rs->field(f).type == FieldType::Boolean || m_cols[column].check);
}

QVariant RowSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_rs)
        return {};
    const int f = fieldOfColumn(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        if (isCheck(index.column(), f))
            return {};
        if (!m_cols[index.column()].mark.isNull())
            return {};
        return cellText(index.row(), index.column());
    }
    case Qt::DecorationRole:
        if (f >= 0 && !m_cols[index.column()].mark.isNull() && m_rs->value(index.row(), f).toDouble() > 0)
            return m_cols[index.column()].mark;
        return {};
    case Qt::EditRole: {
        if (f < 0)
            return {};
        const QVariant v = m_rs->value(index.row(), f);
        // A number's editor is a text box, as an empty cell's is, holding every digit: the
        // editor made for a double kept two decimals, so that a 4-decimal price changed on
        // being opened and left, and a rate of 0.955 could not be typed over a number.
        // A figure is given as its decimal, every cent of 14 whole digits with it: 15
        // significant digits made 12345678901234.56 into ...234.6 once the cell was left.
        const FieldType t = m_rs->field(f).type;
        if ((t == FieldType::Float || t == FieldType::Decimal) && v.isValid() && !v.isNull()) {
            if (const std::optional<Decimal> d = shownDecimal(v.toDouble(), -1))
                return d->toString();
            return QString::number(v.toDouble(), 'g', 15);
        }
        return v;
    }
    case Qt::CheckStateRole:
        if (isCheck(index.column(), f)) {
            const QVariant v = m_rs->value(index.row(), f);
            return (m_rs->field(f).type == FieldType::Boolean ? v.toBool() : v.toDouble() != 0) ? Qt::Checked
                                                                                                  : Qt::Unchecked;
        }
        return {};
    case Qt::TextAlignmentRole: {
        const Qt::Alignment a = m_cols[index.column()].alignment;
        if (a)
            return int(a | Qt::AlignVCenter);
        if (f >= 0 && isNumeric(m_rs->field(f).type))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
        // Record numbers are 1-based: even record numbers are odd rows.
        if (m_evenColour && (index.row() % 2) == 1)
            return QBrush(evenRowColour());
        return {};
    default: return {};
    }
}

bool RowSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !m_rs)
        return false;
    const int f = fieldOfColumn(index.column());
    if (f < 0)
        return false;
    if (role == Qt::CheckStateRole && isCheck(index.column(), f)) {
        const bool on = value.toInt() == Qt::Checked;
        return m_rs->setValue(index.row(), f,
                              m_rs->field(f).type == FieldType::Boolean ? QVariant(on) : QVariant(on ? 1 : 0));
    }
    if (role != Qt::EditRole)
        return false;
    // An editor left as it was opened hands back the very text it was given: nothing was
    // typed. A figure's text holds fifteen or so digits of it (0.30000000000000004 shows as
    // 0.3), so that taking it would change a loaded row the clerk only walked through.
    if (value.typeId() == QMetaType::QString) {
        const QVariant shown = data(index, Qt::EditRole);
        if (shown.isValid() && !shown.isNull() && shown.typeId() == QMetaType::QString &&
            shown.toString() == value.toString() && isNumeric(m_rs->field(f).type))
            return true;
    }
    return m_rs->setValue(index.row(), f, value);
}

QVariant RowSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section + 1;
        return {};
    }
    if (section < 0 || section >= m_cols.size())
        return {};
    const GridColumn &c = m_cols[section];
    if (role == Qt::DisplayRole)
        return c.title.isEmpty() ? c.field : c.title;
    if (role == Qt::TextAlignmentRole)
        return int(c.titleAlignment | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole && c.titleColour.isValid())
        return c.titleColour;
    return {};
}

Qt::ItemFlags RowSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int f = fieldOfColumn(index.column());
    if (m_editable && f >= 0 && m_rs && !m_rs->isCalculated(f) && !m_cols[index.column()].readOnly) {
        fl |= Qt::ItemIsEditable;
        if (isCheck(index.column(), f))
            fl |= Qt::ItemIsUserCheckable;
    }
    return fl;
}

QVariant RowSetModel::footerValue(int column) const
{
    if (column < 0 || column >= m_cols.size() || !m_rs)
        return {};
    const int f = fieldOfColumn(column);
    if (f < 0)
        return {};
    switch (m_cols[column].footer) {
    case FooterKind::Sum: {
        const auto given = m_footerSums.constFind(m_cols[column].field.toLower());
        if (given != m_footerSums.constEnd())
            return *given;
        return m_rs->aggregate(f, Aggregate::Sum,
                               m_cols[column].footerOncePer.isEmpty() ? -1
                                                                      : m_rs->fieldIndex(m_cols[column].footerOncePer));
    }
    case FooterKind::Count: return m_rs->aggregate(f, Aggregate::Count);
    case FooterKind::Avg: return m_rs->aggregate(f, Aggregate::Avg);
    case FooterKind::Min: return m_rs->aggregate(f, Aggregate::Min);
    case FooterKind::Max: return m_rs->aggregate(f, Aggregate::Max);
    default: return {};
    }
}

void RowSetModel::setFooterSums(const QVariantMap &byField)
{
    m_footerSums.clear();
    for (auto it = byField.begin(); it != byField.end(); ++it)
        m_footerSums.insert(it.key().toLower(), it.value());
    emit footersChanged();
}

QString RowSetModel::footerText(int column) const
{
    if (column < 0 || column >= m_cols.size())
        return {};
    const GridColumn &c = m_cols[column];
    switch (c.footer) {
    case FooterKind::None: return {};
    case FooterKind::Text: return c.footerText;
    case FooterKind::Count: {
        const QVariant v = footerValue(column);
        return QString::number(v.toLongLong());
    }
    default: break;
    }
    const int f = fieldOfColumn(column);
    if (f < 0 || !m_rs)
        return {};
    const FieldType t = m_rs->field(f).type;
    if ((c.footer == FooterKind::Min || c.footer == FooterKind::Max) && !isNumeric(t)) {
        const QVariant v = footerValue(column);
        return valueText(v, t, c.decimals, c.thousands, c.dateFormat);
    }
    const int declared = c.footerDecimals >= 0 ? c.footerDecimals : c.decimals;
    if (shownType(t, declared) == FieldType::Integer && c.footer != FooterKind::Avg) {
        const QVariant v = footerValue(column);
        return v.isValid() && !v.isNull() ? valueText(v, FieldType::Integer, -1, c.thousands) : QString();
    }
    const auto given =
        c.footer == FooterKind::Sum ? m_footerSums.constFind(c.field.toLower()) : m_footerSums.constEnd();
    if (given != m_footerSums.constEnd()) {
        if (!given->isValid() || given->isNull())
            return {};
        return valueText(given->toDouble(), FieldType::Float, declared >= 0 ? declared : 2, c.thousands);
    }
    const int oncePer =
        c.footer == FooterKind::Sum && !c.footerOncePer.isEmpty() ? m_rs->fieldIndex(c.footerOncePer) : -1;
    // A sum adds the figures as they are held, exactly in decimal, and is rounded once to
    // the footer's places (two for a column of no places of its own): the total of a bill's
    // lines of four places, which is what the bill comes to, not a sum of roundings.
    const RowSet::Figures figs = m_rs->figures(f, -1, oncePer);
    const int places = declared >= 0 ? declared : 2;
    if (!figs.exact) {
        const QVariant v = footerValue(column);
        return v.isValid() && !v.isNull() ? valueText(v.toDouble(), FieldType::Float, places, c.thousands) : QString();
    }
    std::optional<Decimal> shown;
    switch (c.footer) {
    case FooterKind::Sum:
        shown = figs.sum;
        break;
    case FooterKind::Avg:
        if (figs.count > 0)
            shown = figs.sum.divided(Decimal::fromInt(figs.count), places);
        break;
    case FooterKind::Min:
    case FooterKind::Max:
        if (const QVariant v = footerValue(column); v.isValid() && !v.isNull())
            shown = shownDecimal(v.toDouble(), c.decimals);
        break;
    default:
        break;
    }
    if (!shown)
        return {};
    const QString s = shown->toFixed(places);
    return c.thousands ? withThousands(s) : s;
}

} // namespace vendrel::client
