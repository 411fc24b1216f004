/*
 * Builds the busy indicator from its widget tree and plays the animation in a transparent label.
 * Each time it is shown, it centres itself over the anchor. It refuses Escape and window-system
 * close requests, so only a close() from the program ends its modal loop.
 */
#include "dialogs/WaitingWin.h"

#include "widgets/screenUtils.h"

#include "dialogs/ui_WaitingWin.h"

#include <QCloseEvent>
#include <QDebug>
#include <QKeyEvent>
#include <QMovie>
#include <QShowEvent>

// The dialog has no parent, so it is a top-level window; the anchor is only used for placement.
WaitingWin::WaitingWin(QWidget* anchor)
    : QDialog(nullptr), ui(new Ui::WaitingWin), movie(nullptr), anchorWidget(anchor)
{
    ui->setupUi(this);

    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint);

    movie = new QMovie(":/img/icon/waiting.gif", QByteArray());

    ui->label_waiting->setScaledContents(true);
    ui->label_waiting->setMovie(movie);
    ui->label_waiting->setAttribute(Qt::WA_TranslucentBackground);
    ui->label_waiting->setStyleSheet("background: transparent;");
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet("background: transparent;");

    if (movie->isValid()) {
        // Set again on purpose: the label is given the movie whether or not
        // it is valid (above), and once more right before it starts.
        ui->label_waiting->setMovie(movie);
        movie->start();
    } else {
        qDebug() << "GIF is not valid or not found";
    }
}

WaitingWin::~WaitingWin()
{
    delete ui;
    movie->stop();
    delete movie;
}

void WaitingWin::showEvent(QShowEvent* event)
{
    if (anchorWidget == nullptr) {
        return;
    }
    Q_UNUSED(event);
    // Centring on each show uses the dialog's current size; with no anchor the window system alone
    // places it.
    centerOverWidget(this, anchorWidget);
}

void WaitingWin::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void WaitingWin::closeEvent(QCloseEvent* event)
{
    // Close requests from the window system arrive spontaneous and are refused; close() called by
    // the program arrives non-spontaneous and goes through.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
