#include "dialogs/InitDialog.h"

#include <QGraphicsDropShadowEffect>
#include <QTimer>

#include "dialogs/ui_InitDialog.h"

InitDialog::InitDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::InitDialog)
{
    ui->setupUi(this);

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor("#444444"));
    shadow->setBlurRadius(30);
    setGraphicsEffect(shadow);
    setContentsMargins(10, 10, 10, 10);

    QTimer::singleShot(2000, this, [this]() { close(); });
}

InitDialog::~InitDialog()
{
    delete ui;
}

void InitDialog::on_btn_close_clicked()
{
    close();
}
