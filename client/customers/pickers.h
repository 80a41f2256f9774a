// SPDX-License-Identifier: GPL-3.0-or-later
// The customer pickers (TForm_AA_CustomerItem_Select1, _Select2): see pickers.cpp.
#pragma once

#include "client/frames/framecore.h"

class QLineEdit;
class QTabWidget;

namespace vendrel::client {
class DataGrid;
class RowSet;
} // namespace vendrel::client

namespace vendrel::client::frames {
class PagedList;
}

namespace vendrel::client::customers {

// The fuzzy search of the customer pickers and of the device search ("%1" the text).
QString customerSearchCondition();
QString deviceSearchCondition();
// The first list of Select2 for a preset customer name or initials, or device serial
// number (matched exactly; empty: no preset).
QString presetCustomerCondition(const QString &preset);
QString presetSerialCondition(const QString &preset);

class CustomerDevicePicker : public frames::FrameWindow {
    Q_OBJECT
public:
    CustomerDevicePicker(int startOnDevices, const QString &presetCustomer, const QString &presetSerial,
                         QWidget *owner);
    // Opened by class: StartOnDevices, PresetCustomer, PresetSerial.
    CustomerDevicePicker(const QVariantMap &args, QWidget *owner);

    // 0 nothing taken, 1 a customer (with his devices), 3 a device.
    int pickResult() const { return m_result; }
    RowSet &customers();
    RowSet &devices();
    RowSet &found();
    frames::PagedList *customerList() const;
    frames::PagedList *searchList() const;
    // The devices of the current customer, narrowed by the serial box when filtered
    // (moving to another customer lists all of his).
    void loadDevices(bool filtered = false);
    void finish();

protected:
    void showEvent(QShowEvent *e) override;

private:
    int m_startOnDevices;
    int m_result = 0;
    bool m_started = false;
    QTabWidget *m_pages;
    frames::PagedList *m_customers;
    frames::PagedList *m_search;
    QLineEdit *m_serial;
    RowSet *m_devices;
    DataGrid *m_deviceGrid;
};

} // namespace vendrel::client::customers
