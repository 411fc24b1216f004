/*
 * Builds the start-up dialog's widgets in setupUi and fills in their texts in retranslateUi, which
 * setupUi calls once before connecting slots by object name. A fixed 500 by 360 frame sits in the
 * dialog's grid layout. Inside it, a vertical layout with no margins or spacing stacks the
 * 50-pixel header over the 310-pixel body, which together fill the 360 exactly. The close button,
 * the logo and the text are placed by fixed geometry rather than by layouts.
 */
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

// Widget tree of the start-up dialog: a light card with a dark blue header
// strip holding the close button, the product logo and the version text.
class Ui_InitDialog {
public:
    // Set only by setupUi, so none of these pointers may be read before it runs. The dialog owns
    // them through Qt's parent chain.
    QGridLayout* gridLayout;
    QFrame* frame;
    QVBoxLayout* verticalLayout;
    QWidget* widget;
    QToolButton* btn_close;
    QFrame* frame_2;
    QLabel* label_2;
    QLabel* label;

    void setupUi(QDialog* InitDialog)
    {
        if (InitDialog->objectName().isEmpty())
            InitDialog->setObjectName("InitDialog");
        // The starting size is the card's 500 by 360 plus 18 in each direction; the grid layout's
        // margins decide how the card fits inside it.
        InitDialog->resize(518, 378);
        InitDialog->setMinimumSize(QSize(0, 0));
        // The limits are left wide open, so only the layout bounds the dialog's size.
        InitDialog->setMaximumSize(QSize(999999, 999999));

        gridLayout = new QGridLayout(InitDialog);
        gridLayout->setObjectName("gridLayout");

        frame = new QFrame(InitDialog);
        frame->setObjectName("frame");
        frame->setMinimumSize(QSize(500, 360));
        frame->setMaximumSize(QSize(500, 360));
        frame->setStyleSheet(
            "width: 500px;\n"
            "height: 360px;\n"
            "background: #F2F2F2;\n"
            "border-radius: 9px;\n"
            "opacity: 1;");
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(QFrame::Raised);

        verticalLayout = new QVBoxLayout(frame);
        verticalLayout->setSpacing(0);
        verticalLayout->setObjectName("verticalLayout");
        // With zero margins and zero spacing, the 50-pixel header and the 310-pixel body fill the
        // 360-pixel card exactly, so the header's rounded top lines up with the card's top
        // corners.
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        widget = new QWidget(frame);
        widget->setObjectName("widget");
        widget->setMinimumSize(QSize(500, 50));
        widget->setMaximumSize(QSize(500, 50));
        widget->setStyleSheet(
            "QWidget#widget{\n"
            "background: #004B6A;\n"
            "border-top-left-radius:9px;\n"
            "border-top-right-radius:9px;\n"
            "border-bottom-left-radius:0px;\n"
            "border-bottom-right-radius:0px;\n"
            "}");

        btn_close = new QToolButton(widget);
        btn_close->setObjectName("btn_close");
        // The header has no layout, so the button is placed by hand. It spans x 450 to 480,
        // leaving 20 pixels to the header's right edge at 500. At y 10 it is centred in the
        // 50-pixel height (10 + 30 + 10).
        btn_close->setGeometry(QRect(450, 10, 30, 30));
        QSizePolicy closePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        closePolicy.setHorizontalStretch(0);
        closePolicy.setVerticalStretch(0);
        closePolicy.setHeightForWidth(btn_close->sizePolicy().hasHeightForWidth());
        btn_close->setSizePolicy(closePolicy);
        btn_close->setMinimumSize(QSize(30, 30));
        btn_close->setMaximumSize(QSize(30, 30));
        btn_close->setStyleSheet(
            "QToolButton{\n"
            "image:url(:/img/assets/btn_Nav_CloseWindow.svg);\n"
            "background-color:rgba(0,0,0,0);\n"
            "}\n"
            "QToolButton:hover{\n"
            "image:url(:/img/assets/btn_Nav_CloseWindow_Hover.svg);\n"
            "}\n"
            "QToolButton:pressed{\n"
            "image:url(:/img/assets/btn_Nav_CloseWindow_Pressed.svg);\n"
            "}");

        verticalLayout->addWidget(widget);

        frame_2 = new QFrame(frame);
        frame_2->setObjectName("frame_2");
        frame_2->setMinimumSize(QSize(500, 310));
        frame_2->setMaximumSize(QSize(500, 310));
        frame_2->setFrameShape(QFrame::StyledPanel);
        frame_2->setFrameShadow(QFrame::Raised);

        label_2 = new QLabel(frame_2);
        label_2->setObjectName("label_2");
        // Sits below the logo, whose bottom is at 44 + 150 = 194, leaving a 20-pixel gap above
        // this label's top at 214.
        label_2->setGeometry(QRect(96, 214, 319, 56));
        label_2->setMinimumSize(QSize(308, 56));
        label_2->setMaximumSize(QSize(16777215, 16777215));
        label_2->setStyleSheet(
            "top: 624px;\n"
            "left: 806px;\n"
            "width: 308px;\n"
            "height: 56px;\n"
            "text-align: center;\n"
            "font: normal normal normal 14px/25px Noto Sans Myanmar;\n"
            "letter-spacing: 0px;\n"
            "color: #7C7C7C;\n"
            "opacity: 1;\n"
            "border:0px;");
        label_2->setAlignment(Qt::AlignCenter);

        label = new QLabel(frame_2);
        label->setObjectName("label");
        // Horizontally centred in the 500-pixel body: (500 − 136) / 2 = 182.
        label->setGeometry(QRect(182, 44, 136, 150));
        QSizePolicy logoPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        logoPolicy.setHorizontalStretch(136);
        logoPolicy.setVerticalStretch(150);
        logoPolicy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
        label->setSizePolicy(logoPolicy);
        label->setMinimumSize(QSize(136, 150));
        // The image comes from the style sheet; retranslateUi sets the label's text empty, so only
        // the image shows.
        label->setStyleSheet("image:url(:/img/assets/Orvane logo_ system-version.png);");

        verticalLayout->addWidget(frame_2);

        gridLayout->addWidget(frame, 0, 0, 1, 1);

        retranslateUi(InitDialog);

        QMetaObject::connectSlotsByName(InitDialog);
    }

    // Every visible text goes through the InitDialog translation context; calling this again
    // refreshes the texts after a language change.
    void retranslateUi(QDialog* InitDialog)
    {
        InitDialog->setWindowTitle(QCoreApplication::translate("InitDialog", "Dialog", nullptr));
        btn_close->setText(QString());
        label_2->setText(QCoreApplication::translate(
            "InitDialog", "Version 1.0 \nCopyright \302\251 2024 Orvane. All rights reserved.", nullptr));
        label->setText(QString());
    }
};

namespace Ui {
// Exposes the tree under the name Ui::InitDialog and adds no members of its own.
class InitDialog : public Ui_InitDialog {};
}  // namespace Ui
