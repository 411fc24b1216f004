// Helpers for tests that answer modal dialogs: a timer polls for the active
// modal widget and hands it to the test's code once it is the expected kind.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QSpontaneKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

namespace modal {

// The pollers still waiting for their dialog.
inline QList<QPointer<QTimer>>& pending()
{
    static QList<QPointer<QTimer>> timers;
    return timers;
}

// Stops every poller that is still waiting, so that none answers a dialog of
// a later test.
inline void cancelAll()
{
    for (const QPointer<QTimer>& timer : pending()) {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    }
    pending().clear();
}

// Calls `answer` with the first active modal widget of type T that shows up
// within timeoutMs, from the event loop. Returns a flag that tells whether
// `answer` ran. `answer` may return false to be called again on the next poll.
template <typename T>
std::shared_ptr<bool> whenShown(std::function<bool(T*)> answer, int timeoutMs = 60000)
{
    auto done = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, done, clock, timeoutMs]() {
        if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget())) {
            if (widget->isVisible() && answer(widget)) {
                *done = true;
                timer->stop();
                timer->deleteLater();
                return;
            }
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    pending().append(timer);
    timer->start();
    return done;
}

// Ends a question box the way a user would: "enter" or "cancel" clicks that
// button, "escape" presses Escape, anything else closes the window as the
// window system's close button does.
inline void answerQuestion(QMessageBox* box, const QString& how)
{
    if (how == "enter") {
        box->button(QMessageBox::Yes)->click();
    } else if (how == "cancel") {
        box->button(QMessageBox::No)->click();
    } else if (how == "escape") {
        QTest::keyClick(box, Qt::Key_Escape);
    } else {
        QCloseEvent closeRequest;
        QSpontaneKeyEvent::setSpontaneous(&closeRequest);
        QApplication::sendEvent(box->windowHandle(), &closeRequest);
    }
}

}  // namespace modal
