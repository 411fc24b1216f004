#pragma once

#include <QString>
#include <QWidget>

#include "render/DisplayMode.h"

// The colour bar beside the view in the time-surface and count modes: the
// colour map from bottom (low) to top (high) with the values at both ends.
class ColourBar : public QWidget {
    Q_OBJECT

public:
    explicit ColourBar(QWidget* parent = nullptr);

    // The map and the scale: "1" to "0" for the time surface ("-1" at the
    // bottom when signed), the largest count to "0" for the counts.
    void setScale(render::ColourMap map, bool signedValues, const QString& top, const QString& bottom);
    QString topText() const { return top; }
    QString bottomText() const { return bottom; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    render::ColourMap map = render::ColourMap::Viridis;
    bool signedValues = false;
    QString top;
    QString bottom;
};
