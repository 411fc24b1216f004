// The event-rate strip along the seek slider: a pass over each opened
// recording fills it, the slider's value moves its position mark, and a click
// on it seeks as a click on the slider's groove does.
#include "mainwindow/MainWidget.h"

#include <QSlider>

#include "mainwindow/ui_MainWidget.h"
#include "sources/PlaybackController.h"
#include "timeline/EventRateStrip.h"
#include "timeline/EventRateTimeline.h"

void MainWidget::initEventRateTimeline()
{
    eventRateTimeline = new EventRateTimeline(this);
    EventRateStrip* strip = ui->strip_event_rate;
    strip->alignWith(ui->slider_time);

    connect(this, &MainWidget::recordingOpened, eventRateTimeline,
            [this](const QString& path) { eventRateTimeline->start(path, playback->openOptions()); });
    connect(eventRateTimeline, &EventRateTimeline::binsChanged, strip,
            [this, strip] { strip->setBins(eventRateTimeline->bins()); });
    connect(ui->slider_time, &QSlider::valueChanged, strip, [this, strip](int value) {
        if (sourceMode == kRecording) strip->setPosition(sliderToTimestamp(value));
    });
    connect(strip, &EventRateStrip::seekRequested, this, [this](quint64 timestamp) {
        const int value = timestampToSlider(timestamp);
        ui->slider_time->setSliderPosition(value);
        seekFromSliderInput(value);
    });
}
