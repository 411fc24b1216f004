#pragma once

#include <QObject>
#include <QString>

class QMimeData;
class QWidget;

// Makes a window the target of file drops. A drop whose data names a local
// file is accepted (the cursor shows it) and asks for that file to be
// opened; a drop of folders only, of remote URLs or of no URL at all is
// refused and changes nothing. Of several files the first is taken.
//
// The window becomes the one drop target: its children that take drops of
// their own (a graphics view does) leave them to it.
class RecordingDrop : public QObject {
    Q_OBJECT

public:
    explicit RecordingDrop(QWidget* window);

    // The file a drop of that data would open, or an empty string when the
    // drop is refused.
    static QString fileToOpen(const QMimeData* data);

Q_SIGNALS:
    // Emitted after the drop has ended (queued), so that the drag source is
    // not kept waiting while the file opens.
    void openRequested(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window;
};
