// The viewer's yes/no question box.
#pragma once

class QString;

// Shows text in a modal "Tips" box with the buttons "Enter" and "Cancel" and
// returns QMessageBox::Yes for "Enter", QMessageBox::No for "Cancel", Escape
// or the close button.
int askConfirmation(const QString& text);
