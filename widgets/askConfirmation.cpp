/*
 * Asks a modal question with relabelled Yes/No buttons and returns the one chosen.
 */
#include "widgets/askConfirmation.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QString>

int askConfirmation(const QString& text)
{
    QMessageBox box(QMessageBox::Question, "Tips", text, QMessageBox::NoButton, nullptr);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText("Enter");
    box.button(QMessageBox::No)->setText("Cancel");
    // exec returns the StandardButton value, not a dialog code.
    return box.exec();
}
