/*
 * Builds the widget tree of the image form. The top-level grid holds the caption bar in row 0 and
 * an empty vertical layout in row 1, which the form fills with its graphics view. The caption bar
 * is a rounded frame laid out as a fixed spacer, a title label, the source label, a second title,
 * the time label and an expanding spacer. setupUi must run once before any of the pointers is
 * used. retranslateUi then sets the initial texts.
 */
#pragma once

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

// Widget tree of the image view: the caption bar above the graphics view.
class Ui_ShowImageForm {
public:
    // Null until setupUi. The widgets are then owned by their Qt parents, and the layouts and
    // spacers by the layouts they were added to.
    QGridLayout* gridLayout_3;
    QHBoxLayout* horizontalLayout;
    QFrame* frame_show_play_info;
    QGridLayout* gridLayout_2;
    QSpacerItem* horizontalSpacer;
    QLabel* label_show_play_text;
    QLabel* label_show_camera_info;
    QLabel* label_show_play_text2;
    QLabel* label_show_timestamp_info;
    QSpacerItem* horizontalSpacer_2;
    QVBoxLayout* verticalLayout;

    void setupUi(QWidget* ShowImageForm)
    {
        // A name the caller already set is kept.
        if (ShowImageForm->objectName().isEmpty())
            ShowImageForm->setObjectName("ShowImageForm");
        ShowImageForm->resize(840, 429);
        ShowImageForm->setMinimumSize(QSize(0, 0));
        // The transparent, borderless sheet cascades to the children; the caption frame overrides
        // it with its own sheet.
        ShowImageForm->setStyleSheet("background-color: transparent; border: 0px;");

        gridLayout_3 = new QGridLayout(ShowImageForm);
        gridLayout_3->setObjectName("gridLayout_3");
        // No vertical spacing, so the caption bar sits directly on the view below it.
        gridLayout_3->setVerticalSpacing(0);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setSpacing(0);
        horizontalLayout->setObjectName("horizontalLayout");

        frame_show_play_info = new QFrame(ShowImageForm);
        frame_show_play_info->setObjectName("frame_show_play_info");
        // The Fixed vertical policy pins the bar's height. Its width is set at run time by
        // ShowImageForm::placeCaptionBar.
        QSizePolicy framePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        frame_show_play_info->setSizePolicy(framePolicy);
        // Only the top corners are rounded, so the bar reads as a tab on top of the image.
        frame_show_play_info->setStyleSheet(
            "background: #E3E3E3; border-top-left-radius:9px; border-top-right-radius:9px; "
            "border-bottom-left-radius:0px; border-bottom-right-radius:0px; font-size:16px; border: 0px;");
        frame_show_play_info->setFrameShape(QFrame::StyledPanel);
        frame_show_play_info->setFrameShadow(QFrame::Raised);

        gridLayout_2 = new QGridLayout(frame_show_play_info);
        gridLayout_2->setSpacing(0);
        gridLayout_2->setObjectName("gridLayout_2");
        gridLayout_2->setContentsMargins(0, 0, 0, 0);

        horizontalSpacer = new QSpacerItem(20, 10, QSizePolicy::Fixed, QSizePolicy::Minimum);
        // Every item sits in row 2, leaving column 4 empty. With zero spacing the empty rows and
        // column take no space.
        gridLayout_2->addItem(horizontalSpacer, 2, 2, 1, 1);

        const QSizePolicy labelPolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        const char* const titleStyle = "color:#004B6A; background-color: transparent;";
        const char* const valueStyle = "color: #808080; background-color: transparent;";

        label_show_play_text = makeLabel(frame_show_play_info, "label_show_play_text", QSize(80, 40),
                                         labelPolicy, titleStyle);
        gridLayout_2->addWidget(label_show_play_text, 2, 3, 1, 1);

        // The 100 px here equals ShowImageForm::kCameraLabelWidth; showCaptionName widens this
        // label for longer names.
        label_show_camera_info = makeLabel(frame_show_play_info, "label_show_camera_info", QSize(100, 40),
                                           labelPolicy, valueStyle);
        gridLayout_2->addWidget(label_show_camera_info, 2, 5, 1, 1);

        label_show_play_text2 = makeLabel(frame_show_play_info, "label_show_play_text2", QSize(70, 40),
                                          labelPolicy, titleStyle);
        gridLayout_2->addWidget(label_show_play_text2, 2, 6, 1, 1);

        label_show_timestamp_info = makeLabel(frame_show_play_info, "label_show_timestamp_info",
                                              QSize(100, 40), labelPolicy, valueStyle);
        gridLayout_2->addWidget(label_show_timestamp_info, 2, 7, 1, 1);

        // The expanding spacer takes the leftover width, so the labels stay packed after the 20 px
        // left spacer.
        horizontalSpacer_2 = new QSpacerItem(40, 10, QSizePolicy::Expanding, QSizePolicy::Minimum);
        gridLayout_2->addItem(horizontalSpacer_2, 2, 8, 1, 1);

        horizontalLayout->addWidget(frame_show_play_info);
        gridLayout_3->addLayout(horizontalLayout, 0, 0, 1, 1);

        verticalLayout = new QVBoxLayout();
        verticalLayout->setSpacing(0);
        verticalLayout->setObjectName("verticalLayout");
        // Left empty here; the ShowImageForm constructor adds the graphics view to it.
        gridLayout_3->addLayout(verticalLayout, 1, 0, 1, 1);

        retranslateUi(ShowImageForm);
        QMetaObject::connectSlotsByName(ShowImageForm);
    }

    void retranslateUi(QWidget* ShowImageForm)
    {
        ShowImageForm->setWindowTitle(QCoreApplication::translate("ShowImageForm", "ShowImageForm"));
        // Only the initial title. showSourceName replaces it with "Stream: " and showCameraSerial
        // sets "Camera: " again.
        label_show_play_text->setText(QCoreApplication::translate("ShowImageForm", "Camera: "));
        label_show_camera_info->setText(QString());
        label_show_play_text2->setText(QCoreApplication::translate("ShowImageForm", " | Time: "));
        label_show_timestamp_info->setText(QString());
    }

private:
    // Equal minimum and maximum sizes fix each label's size regardless of its size policy.
    static QLabel* makeLabel(QWidget* parent, const char* name, QSize size, const QSizePolicy& policy,
                             const char* styleSheet)
    {
        QLabel* label = new QLabel(parent);
        label->setObjectName(name);
        label->setSizePolicy(policy);
        label->setMinimumSize(size);
        label->setMaximumSize(size);
        label->setStyleSheet(styleSheet);
        return label;
    }
};

namespace Ui {
class ShowImageForm : public Ui_ShowImageForm {};
}
