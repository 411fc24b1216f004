#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "network/Endpoint.h"

class QComboBox;
class QLabel;

// File > Open Network Stream: where the stream is, as "host:port" or the
// path of a Unix socket, typed or chosen from the streams opened last.
class NetworkStreamDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kMaxRecent = 5;

    NetworkStreamDialog(const QStringList& recent, QWidget* parent = nullptr);

    // The stream chosen (once accepted) and its text as typed.
    const orvane::network::Endpoint& endpoint() const { return chosen; }
    QString text() const;

    // "host:port" ("[v6 address]:port"), or a path (starting with / or ./)
    // of a Unix socket; false with the reason when the text is neither.
    static bool endpointFromText(const QString& text, orvane::network::Endpoint& endpoint, QString& error);
    // The list with text first (once), at most kMaxRecent long.
    static QStringList withRecent(const QStringList& recent, const QString& text);

public Q_SLOTS:
    void accept() override;

private:
    QComboBox* combo;
    QLabel* errorLabel;
    orvane::network::Endpoint chosen;
};
