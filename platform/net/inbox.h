// SPDX-License-Identifier: GPL-3.0-or-later
// Work handed to the thread of an event loop: post() runs a function there later, call()
// runs it there and waits. What QMetaObject::invokeMethod does, with one difference: the
// hand-over is told to ThreadSanitizer. Qt's library is not built with the sanitizer, so
// the locks of its event queue are unseen by it, and everything one thread made before it
// posted would look unguarded to the thread that runs the call (the call's own captures
// among them); every such false report would hide the real ones. Elsewhere the marks cost
// nothing.
//
//   Inbox *inbox = new Inbox(server);      // a child of an object of the loop's thread
//   inbox->post([server, id] { server->pull(id); });
//   Inbox ctx; ctx.moveToThread(network);
//   ctx.call([&] { port = server->port(); });   // from another thread: returns once it ran
#pragma once

#include <QObject>
#include <functional>

namespace vendrel::net {

class Inbox : public QObject {
public:
    using QObject::QObject;

    // Any thread: fn runs on the inbox's thread, after what was posted before. Dropped
    // when the inbox is destroyed first.
    void post(std::function<void()> fn);
    // Any thread but the inbox's: runs fn there and waits until it returned (or was
    // dropped with the inbox).
    void call(const std::function<void()> &fn);

    // The marks themselves, for a hand-over through Qt of another kind: what a thread did
    // before handedOver(token) is seen by the sanitizer to come before what another does
    // after takenOver(token).
    static void handedOver(const void *token);
    static void takenOver(const void *token);

protected:
    bool event(QEvent *e) override;
};

} // namespace vendrel::net
