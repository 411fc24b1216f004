/*
 * Builds an editable combo box of recent stream addresses, a hidden error label and Open/Cancel
 * buttons. Open runs accept, which parses the trimmed text through endpointFromText and keeps the
 * dialog open, showing the reason, when the text is neither a socket path nor host:port;
 * withRecent gives the caller the list to store next time.
 */
#include "dialogs/NetworkStreamDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

NetworkStreamDialog::NetworkStreamDialog(const QStringList& recent, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Open Network Stream"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("AEDAT 4 stream: host:port, or the path of a Unix socket"), this);
    combo = new QComboBox(this);
    combo->setObjectName("networkStreamAddress");
    combo->setEditable(true);
    // Typed text is never added to the combo's own list; the list to keep is built by withRecent
    // instead.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(recent);
    combo->setMinimumWidth(320);
    combo->lineEdit()->setPlaceholderText("127.0.0.1:7777");
    label->setBuddy(combo);
    errorLabel = new QLabel(this);
    errorLabel->setObjectName("networkStreamError");
    errorLabel->setStyleSheet("color: #B00020;");
    errorLabel->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &NetworkStreamDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &NetworkStreamDialog::reject);
    layout->addWidget(label);
    layout->addWidget(combo);
    layout->addWidget(errorLabel);
    layout->addWidget(buttons);
    combo->setFocus();
}

QString NetworkStreamDialog::text() const
{
    return combo->currentText().trimmed();
}

bool NetworkStreamDialog::endpointFromText(const QString& text, orvane::network::Endpoint& endpoint,
                                           QString& error)
{
    const QString t = text.trimmed();
    // Only a leading / or ./ makes a socket path, so "sockets/a" goes to the host:port parser and
    // fails there.
    if (t.startsWith('/') || t.startsWith("./")) {
        endpoint = orvane::network::Endpoint{{}, 0, t.toStdString()};
        return true;
    }
    std::string why;
    if (!orvane::network::parseHostPort(t.toStdString(), endpoint, why)) {
        // The parser's reason gets " nor a socket path" appended, because the text was tried as a
        // path first.
        error = QString::fromStdString(why) + tr(" nor a socket path");
        return false;
    }
    return true;
}

QStringList NetworkStreamDialog::withRecent(const QStringList& recent, const QString& text)
{
    QStringList list = recent;
    // Removing before prepending keeps each entry once, e.g. recent [a, b, c] with text b gives
    // [b, a, c], then trimmed to kMaxRecent (5).
    list.removeAll(text);
    list.prepend(text);
    while (list.size() > kMaxRecent) list.removeLast();
    return list;
}

void NetworkStreamDialog::accept()
{
    QString error;
    if (!endpointFromText(text(), chosen, error)) {
        errorLabel->setText(error);
        errorLabel->show();
        return;
    }
    QDialog::accept();
}
