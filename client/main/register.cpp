// Linked into VendrelClt: makes TForm_main the window the client opens after login.
#include "mainwindow.h"

namespace {
const bool registered = [] {
    vendrel::client::RegisterMainWindow();
    return true;
}();
} // namespace
