/*
 * Keeps two process-wide tables of form factories, one by form class and one by command item name,
 * which registration fills and lookup reads. No lock guards them.
 */
#include "formregistry.h"

#include <QHash>

namespace vendrel::client {

namespace {
// Built on first call, so registration during static initialisation of another source file finds a
// live table.
QHash<QString, FormFactory> &byForm()
{
    static QHash<QString, FormFactory> h;
    return h;
}
QHash<QString, FormFactory> &byCommand()
{
    static QHash<QString, FormFactory> h;
    return h;
}
} // namespace

void FormRegistry::registerForm(const QString &formClass, FormFactory factory)
{
    // A repeated name replaces the earlier factory.
    byForm().emplace(formClass, std::move(factory));
}

void FormRegistry::registerCommand(const QString &itemName, FormFactory factory)
{
    byCommand().emplace(itemName, std::move(factory));
}

void FormRegistry::unregisterForm(const QString &formClass) { byForm().remove(formClass); }

void FormRegistry::unregisterCommand(const QString &itemName) { byCommand().remove(itemName); }

FormFactory FormRegistry::find(const QString &itemName, const QString &formClass)
{
    // An empty factory counts as none, so the search falls through to the form class.
    if (!itemName.isEmpty())
        if (auto it = byCommand().constFind(itemName); it != byCommand().constEnd() && *it)
            return *it;
    if (!formClass.isEmpty())
        if (auto it = byForm().constFind(formClass); it != byForm().constEnd() && *it)
            return *it;
    return {};
}

QStringList FormRegistry::formClasses()
{
    // Hash order is arbitrary, hence the sort; forms registered only by command are absent.
    QStringList out = byForm().keys();
    out.sort();
    return out;
}

QString NotAvailableText(const QString &caption)
{
    return QStringLiteral("【%1】功能尚未开放，敬请期待！").arg(caption);
}

int &CashFormKind()
{
    static int kind = 0;
    return kind;
}

} // namespace vendrel::client
