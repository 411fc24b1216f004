// Runs one blocking task on a WorkerThread while the busy indicator is shown
// modally over a widget.
#pragma once

#include <functional>

class QWidget;

// Returns once the task has returned and its thread has finished; the task
// may therefore use the caller's local data.
void runWithBusyIndicator(QWidget* anchor, std::function<void()> task);
