#include "dialogs/InitDialog.h"

#include <QTimer>

#include "dialogs/ShadowFrame.h"

#include "dialogs/ui_InitDialog.h"

InitDialog::InitDialog(QWidget* parent) : QDialog(parent), ui(new Ui::InitDialog)
{
    ui->setupUi(this);

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    // Shadow, its 10 px margin and the card's rounded corners where the
    // desktop composites.
    new ShadowFrame(this, {ui->gridLayout}, QMargins(10, 10, 10, 10), {ui->frame, ui->widget});
    // Its close button in the header takes no keyboard focus.
    ui->btn_close->setFocusPolicy(Qt::NoFocus);

    auto* autoClose = new QTimer(this);
    autoClose->setObjectName("timer_auto_close");
    autoClose->setSingleShot(true);
    connect(autoClose, &QTimer::timeout, this, &QWidget::close);
    autoClose->start(2000);
}

InitDialog::~InitDialog()
{
    delete ui;
}

void InitDialog::on_btn_close_clicked()
{
    close();
}
