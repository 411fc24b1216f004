#pragma once

class QWidget;

// Makes `widget` a frameless window; optionally a tool window, kept on top,
// and with the system menu and the minimise/maximise hints.
void applyFramelessFlags(QWidget* widget, bool asTool, bool stayOnTop, bool withSystemMenu);
