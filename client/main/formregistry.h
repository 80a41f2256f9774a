// The forms that menu commands, the navigation page and the caller-ID desk open, by
// form class (TForm_AA_CustomerItem ...) or, for one command only, by item name.
// Each business area registers its forms here when it is built; a command whose form
// is not registered yet tells the operator that the function is not available yet.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QWidget;

namespace vendrel::client {

class TForm_main;

struct FormRequest {
    QString command;   // item name of the menu command, empty when not opened by one
    QString formClass; // TForm_...
    QString caption;   // the caption the window must bear (child and single windows)
    QVariantMap args;  // arguments of the command (tree kind, cash form kind ...)
    TForm_main *main = nullptr;
};

// Makes the form with the given owner. A modal command expects a QDialog (its
// exec() is the modal run; a bool property "saved" is read back where the command
// needs the result); child and other windows are plain widgets.
using FormFactory = std::function<QWidget *(const FormRequest &request, QWidget *owner)>;

class FormRegistry {
public:
    static void registerForm(const QString &formClass, FormFactory factory);
    static void registerCommand(const QString &itemName, FormFactory factory);
    static void unregisterForm(const QString &formClass);
    static void unregisterCommand(const QString &itemName);
    // The command's own factory first, then the form class's; empty when neither.
    static FormFactory find(const QString &itemName, const QString &formClass);
    static bool has(const QString &itemName, const QString &formClass)
    {
        return bool(find(itemName, formClass));
    }
    // Every form class registered so far, sorted.
    static QStringList formClasses();
};

// The text shown when a function's form is not built yet.
QString NotAvailableText(const QString &caption);

// CashFormKind: 0 receipt, 1 payment; the cash form copies it when it is created.
int &CashFormKind();

} // namespace vendrel::client
