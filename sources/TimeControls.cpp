/*
 * Fills the two boxes from render's tables and reads their indices back as render values. A change
 * to either box emits changed. slower() and faster() move the speed box's index, so they emit
 * changed as well.
 */
#include "sources/TimeControls.h"

#include <QComboBox>

TimeControls::TimeControls(QComboBox* speedBox_, QComboBox* accumulationBox_, uint64_t framePeriodUs,
                           QObject* parent)
    : QObject(parent), speedBox(speedBox_), accumulationBox(accumulationBox_), periodUs(framePeriodUs)
{
    speedBox->clear();
    for (const render::Speed& s : render::kSpeeds) {
        speedBox->addItem(QString::fromStdString(render::speedLabel(s)));
    }
    // Items follow kSpeeds' order, so index kNormalSpeed is the normal speed, and speedSuffix()
    // relies on this.
    speedBox->setCurrentIndex(render::kNormalSpeed);
    accumulationBox->clear();
    for (uint64_t a : render::kAccumulations) {
        accumulationBox->addItem(QString::fromStdString(render::accumulationLabel(a)),
                                 QVariant::fromValue(a));
    }
    accumulationBox->setCurrentIndex(0);
    speedBox->setToolTip("Playback speed ([ slower, ] faster)");
    accumulationBox->setToolTip(
        "Accumulation time: each frame shows the events of this span up to its time\n"
        "(auto: the frame's own span, and 33 ms above 1x)");
    connect(speedBox, &QComboBox::currentIndexChanged, this, &TimeControls::changed);
    connect(accumulationBox, &QComboBox::currentIndexChanged, this, &TimeControls::changed);
}

render::Speed TimeControls::speed() const
{
    const int i = speedBox->currentIndex();
    // An empty box reports index -1, which falls back to the normal speed.
    return i >= 0 && i < static_cast<int>(render::kSpeeds.size()) ? render::kSpeeds[i]
                                                                  : render::kSpeeds[render::kNormalSpeed];
}

uint64_t TimeControls::accumulationSetting() const
{
    const int i = accumulationBox->currentIndex();
    // The setting is read by index, not from the item's stored value.
    return i >= 0 && i < static_cast<int>(render::kAccumulations.size()) ? render::kAccumulations[i]
                                                                         : render::kAutoAccumulation;
}

uint64_t TimeControls::frameSpanUs() const
{
    return render::frameSpanUs(periodUs, speed());
}

uint64_t TimeControls::accumulationUs() const
{
    return render::accumulationUs(accumulationSetting(), periodUs, speed());
}

QString TimeControls::speedSuffix() const
{
    return speedBox->currentIndex() == render::kNormalSpeed ? QString() : "  " + speedBox->currentText();
}

void TimeControls::setEnabled(bool enabled)
{
    speedBox->setEnabled(enabled);
    accumulationBox->setEnabled(enabled);
}

void TimeControls::slower()
{
    step(-1);
}

void TimeControls::faster()
{
    step(1);
}

void TimeControls::step(int by)
{
    const int next = speedBox->currentIndex() + by;
    // Example: at index 0, step(-1) gives -1 and is ignored. Disabled boxes (live cameras) ignore
    // the keys too.
    if (speedBox->isEnabled() && next >= 0 && next < speedBox->count()) {
        speedBox->setCurrentIndex(next);
    }
}
