/*
 * Builds the main window's widget tree inside a host widget and keeps a pointer to each widget,
 * layout and spacer so other code can reach them. setupUi must run once and first: it creates
 * widget_center inside the host, then the title bar, then the content frame (which builds the
 * control bar), adding them top to bottom, and only after that sets texts and auto-connects slots.
 * Each helper writes member pointers that later helpers read as parents, so their order is fixed.
 * Looks come from per-widget style sheets that select widgets by object name and load images from
 * the :/img/assets/ resource folder.
 */
#pragma once

#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

// Widget tree of the main window: the dark blue title bar (logo, the three
// menu buttons, minimise/maximise/close) above the content frame with the
// video area and the white control bar.
class Ui_MainWidget {
public:
    // Top-level grid of the host; its 1 px margins leave a thin edge around widget_center, its
    // only item.
    QGridLayout* gridLayout_board;
    QWidget* widget_center;
    QVBoxLayout* verticalLayout_2;
    // Fixed 40 px strip whose top corners are rounded to match widget_center's 9 px radius, while
    // its bottom corners stay square where it meets frame_down.
    QWidget* widget_title_bar;
    QGridLayout* gridLayout_4;
    QHBoxLayout* horizontalLayout;
    QSpacerItem* horizontalSpacer_5;
    QLabel* label_logo_2;
    QFrame* line_2;
    QPushButton* pb_menu_file;
    QSpacerItem* horizontalSpacer_6;
    QPushButton* pb_menu_device;
    QSpacerItem* horizontalSpacer_7;
    QPushButton* pb_menu_help;
    QSpacerItem* horizontalSpacer_3;
    QPushButton* pb_win_min;
    QPushButton* pb_win_max;
    QPushButton* pb_win_close;
    QSpacerItem* horizontalSpacer_4;
    // Holds the video area above the control bar.
    QFrame* frame_down;
    QGridLayout* gridLayout_3;
    // Vertical box above the control bar; nothing is put into it here.
    QVBoxLayout* layout_show_video;
    // White control bar, at most 152 px tall: a row of playback buttons above the time label and
    // seek slider.
    QWidget* widget_functiion;
    QGridLayout* gridLayout_2;
    QHBoxLayout* horizontalLayout_2;
    QSpacerItem* horizontalSpacer;
    QPushButton* pb_record;
    // Holder of the 2 px separator between the record button and the playback buttons.
    QWidget* widget;
    QHBoxLayout* horizontalLayout_4;
    QFrame* line;
    QPushButton* pb_prv;
    QPushButton* pb_play;
    QPushButton* pb_stop;
    QPushButton* pb_next;
    QPushButton* pb_loop;
    QSpacerItem* horizontalSpacer_2;
    // Two rows: spacers and label_time above, slider_time below.
    QGridLayout* gridLayout;
    QSpacerItem* horizontalSpacer_8;
    QSpacerItem* horizontalSpacer_9;
    QLabel* label_time;
    QSpacerItem* horizontalSpacer_10;
    // Horizontal, with range 0 to 100 and value 0 as built here.
    QSlider* slider_time;

    void setupUi(QWidget* Widget)
    {
        // A name the caller already gave the host is kept; only an unnamed host becomes "Widget".
        if (Widget->objectName().isEmpty())
            Widget->setObjectName("Widget");
        // Starts at 900 by 733 and cannot shrink below 900 by 700.
        Widget->resize(900, 733);
        Widget->setMinimumSize(QSize(900, 700));
        QFont font;
        // The family comes from an escaped UTF-8 name; this QFont is passed on to the title bar
        // and control bar, while the menu button fonts and the time label's style sheet override
        // it.
        font.setFamilies({QString::fromUtf8("\351\273\221\344\275\223")});
        Widget->setFont(font);
        // Mouse tracking is also turned on for widget_center, the title bar, frame_down, the
        // control bar and the separator holder, so these receive mouse moves with no button held.
        Widget->setMouseTracking(true);
        Widget->setStyleSheet(QString());

        gridLayout_board = new QGridLayout(Widget);
        gridLayout_board->setObjectName("gridLayout_board");
        gridLayout_board->setHorizontalSpacing(1);
        gridLayout_board->setVerticalSpacing(0);
        gridLayout_board->setContentsMargins(1, 1, 1, 1);

        widget_center = new QWidget(Widget);
        widget_center->setObjectName("widget_center");
        widget_center->setMinimumSize(QSize(0, 0));
        widget_center->setMouseTracking(true);
        // The ID selector styles widget_center only, not its children; renaming the object breaks
        // the match, and the same holds for every #name selector in this form.
        widget_center->setStyleSheet(
            "QWidget#widget_center{\n"
            "background: #F2F2F2;\n"
            "border-radius: 9px;\n"
            "}");

        verticalLayout_2 = new QVBoxLayout(widget_center);
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setObjectName("verticalLayout_2");
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);

        // Both helpers parent their widgets to widget_center, and the vertical layout stacks them
        // in the order added, so the title bar ends up on top.
        setupTitleBar(font);
        verticalLayout_2->addWidget(widget_title_bar);

        setupContentFrame(font);
        verticalLayout_2->addWidget(frame_down);

        gridLayout_board->addWidget(widget_center, 0, 0, 1, 1);

        // Runs after every widget exists, since it writes into them.
        retranslateUi(Widget);

        // Connects any host slot named on_<objectName>_<signal>, so the object names set here are
        // also part of how signals reach the host.
        QMetaObject::connectSlotsByName(Widget);
    }

    void retranslateUi(QWidget* Widget)
    {
        // Only the window title, the three menu labels and the time placeholder get visible text;
        // the other buttons are cleared so their style-sheet images are all they show.
        Widget->setWindowTitle(QCoreApplication::translate("Widget", "Widget", nullptr));
        label_logo_2->setText(QString());
        pb_menu_file->setText(QCoreApplication::translate("Widget", "File", nullptr));
        pb_menu_device->setText(QCoreApplication::translate("Widget", "Device", nullptr));
        pb_menu_help->setText(QCoreApplication::translate("Widget", "Help", nullptr));
        pb_win_min->setText(QString());
        pb_win_max->setText(QString());
        pb_win_close->setText(QString());
        pb_record->setToolTip(QString());
        pb_record->setText(QString());
        pb_prv->setToolTip(QString());
        pb_prv->setText(QString());
        pb_play->setToolTip(QString());
        pb_play->setText(QString());
        pb_stop->setToolTip(QString());
        pb_stop->setText(QString());
        pb_next->setToolTip(QString());
        pb_next->setText(QString());
        pb_loop->setToolTip(QString());
        pb_loop->setText(QString());
        // The placeholder stays until other code sets the label.
        label_time->setText(QCoreApplication::translate("Widget", "--/ --", nullptr));
    }

private:
    // Style of the three title-bar menu buttons.
    static const char* menuButtonStyle()
    {
        // The zero-width menu-indicator rule hides the arrow Qt draws on a push button that has a
        // menu; hover and pressed share one highlight colour.
        return "QPushButton{\n"
               "text-align: center;\n"
               "font: normal normal normal 16px/35px Noto Sans Myanmar;\n"
               "padding-left:10px;\n"
               "color: #FFFFFF;\n"
               "border:0px;\n"
               "}\n"
               "QPushButton:hover{\n"
               "text-align: center;\n"
               "font: normal normal normal 16px/35px Noto Sans Myanmar;\n"
               "letter-spacing: 0px;\n"
               "color: #FFFFFF;\n"
               "background-color: #3B80A1;\n"
               "border:0px;\n"
               "}\n"
               "QPushButton:pressed{\n"
               "text-align: center;\n"
               "font: normal normal normal 16px/35px Noto Sans Myanmar;\n"
               "letter-spacing: 0px;\n"
               "color: #FFFFFF;\n"
               "background-color: #3B80A1;\n"
               "border:0px;\n"
               "}\n"
               "QPushButton::menu-indicator{\n"
               "width:0px;\n"
               "}";
    }

    // Style of a title-bar window button from its image base name.
    static QString windowButtonStyle(const char* image)
    {
        // QString::arg fills every %1 with the image name: "btn_Nav_CloseWindow" gives
        // btn_Nav_CloseWindow.svg normally, btn_Nav_CloseWindow_Hover.svg on hover and
        // btn_Nav_CloseWindow_Pressed.svg while pressed; the transparent background lets the title
        // bar colour show through.
        return QStringLiteral(
                   "QPushButton{\n"
                   "image:url(:/img/assets/%1.svg);\n"
                   "background-color:rgba(0,0,0,0);\n"
                   "}\n"
                   "QPushButton:hover{\n"
                   "image:url(:/img/assets/%1_Hover.svg);\n"
                   "}\n"
                   "QPushButton:pressed{\n"
                   "image:url(:/img/assets/%1_Pressed.svg);\n"
                   "}")
            .arg(QLatin1String(image));
    }

    // Style of a plain control-bar button (base, hover, pressed, disabled).
    static QString controlButtonStyle(const char* image)
    {
        // As windowButtonStyle but with rounded corners and a fourth image, %1_Disable.svg, for
        // the disabled state; "btn_playbar_stop" therefore needs four image files.
        return QStringLiteral(
                   "QPushButton{\n"
                   "border-radius:5px;\n"
                   "image:url(:/img/assets/%1.svg);\n"
                   "}\n"
                   "QPushButton:hover{\n"
                   "image:url(:/img/assets/%1_Hover.svg);\n"
                   "}\n"
                   "QPushButton:pressed{\n"
                   "image:url(:/img/assets/%1_Pressed.svg);\n"
                   "}\n"
                   "QPushButton:disabled{\n"
                   "image:url(:/img/assets/%1_Disable.svg);\n"
                   "}")
            .arg(QLatin1String(image));
    }

    // Equal minimum and maximum pin each control button at 50 by 50 whatever the layout offers;
    // the caller sets its style.
    static QPushButton* makeControlButton(QWidget* parent, const char* name)
    {
        auto* button = new QPushButton(parent);
        button->setObjectName(name);
        button->setMinimumSize(QSize(50, 50));
        button->setMaximumSize(QSize(50, 50));
        return button;
    }

    // Fixed 30 by 30 and flat, with its style built from the image base name.
    static QPushButton* makeWindowButton(QWidget* parent, const char* name, const char* image)
    {
        auto* button = new QPushButton(parent);
        button->setObjectName(name);
        button->setMinimumSize(QSize(30, 30));
        button->setMaximumSize(QSize(30, 30));
        button->setStyleSheet(windowButtonStyle(image));
        button->setFlat(true);
        return button;
    }

    void setupTitleBar(const QFont& font)
    {
        widget_title_bar = new QWidget(widget_center);
        widget_title_bar->setObjectName("widget_title_bar");
        widget_title_bar->setMinimumSize(QSize(0, 40));
        // 16777215 is Qt's largest widget size, so only the height is capped; with the equal
        // minimum the bar stays exactly 40 px tall.
        widget_title_bar->setMaximumSize(QSize(16777215, 40));
        widget_title_bar->setFont(font);
        widget_title_bar->setMouseTracking(true);
        widget_title_bar->setStyleSheet(
            "QWidget#widget_title_bar{\n"
            "background: #004B6A;\n"
            "border-top-left-radius:9px;\n"
            "border-top-right-radius:9px;\n"
            "border-bottom-left-radius:0px;\n"
            "border-bottom-right-radius:0px;\n"
            "opacity: 1;\n"
            "}");

        gridLayout_4 = new QGridLayout(widget_title_bar);
        gridLayout_4->setObjectName("gridLayout_4");
        gridLayout_4->setHorizontalSpacing(0);
        // No margins and no horizontal spacing: item sizes and spacers set every gap.
        gridLayout_4->setContentsMargins(0, 0, 0, 0);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setSpacing(0);
        horizontalLayout->setObjectName("horizontalLayout");

        // The 6 px spacer here and the 8 px one at the end keep the logo and close button off the
        // bar's edges.
        horizontalSpacer_5 = new QSpacerItem(6, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer_5);

        label_logo_2 = new QLabel(widget_title_bar);
        label_logo_2->setObjectName("label_logo_2");
        label_logo_2->setMinimumSize(QSize(30, 30));
        label_logo_2->setStyleSheet("image:url(:/img/assets/Orvane logo_navigate.png);\nborder:0px;");
        label_logo_2->setScaledContents(false);
        label_logo_2->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
        horizontalLayout->addWidget(label_logo_2);

        line_2 = new QFrame(widget_title_bar);
        line_2->setObjectName("line_2");
        line_2->setMinimumSize(QSize(1, 30));
        line_2->setMaximumSize(QSize(16777215, 27));
        line_2->setStyleSheet("color:#9E9E9E");
        line_2->setFrameShadow(QFrame::Plain);
        line_2->setLineWidth(1);
        line_2->setFrameShape(QFrame::VLine);
        horizontalLayout->addWidget(line_2);

        pb_menu_file = new QPushButton(widget_title_bar);
        pb_menu_file->setObjectName("pb_menu_file");
        // Minimum horizontally and Expanding vertically, so the button keeps its hint width and
        // fills the bar's height; the same policy is reused for pb_menu_help.
        QSizePolicy minimumExpanding(QSizePolicy::Minimum, QSizePolicy::Expanding);
        minimumExpanding.setHorizontalStretch(0);
        minimumExpanding.setVerticalStretch(0);
        minimumExpanding.setHeightForWidth(pb_menu_file->sizePolicy().hasHeightForWidth());
        pb_menu_file->setSizePolicy(minimumExpanding);
        pb_menu_file->setMinimumSize(QSize(50, 35));
        // A separate font at weight 400, not italic, replaces the window font on this button only.
        QFont menuFont;
        menuFont.setWeight(QFont::Weight(400));
        menuFont.setItalic(false);
        pb_menu_file->setFont(menuFont);
        pb_menu_file->setStyleSheet(menuButtonStyle());
        pb_menu_file->setCheckable(false);
        pb_menu_file->setFlat(true);
        horizontalLayout->addWidget(pb_menu_file);

        // Fixed 10 px gaps separate the menu buttons.
        horizontalSpacer_6 = new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer_6);

        pb_menu_device = new QPushButton(widget_title_bar);
        pb_menu_device->setObjectName("pb_menu_device");
        QSizePolicy preferredExpanding(QSizePolicy::Preferred, QSizePolicy::Expanding);
        preferredExpanding.setHorizontalStretch(0);
        preferredExpanding.setVerticalStretch(0);
        preferredExpanding.setHeightForWidth(pb_menu_device->sizePolicy().hasHeightForWidth());
        pb_menu_device->setSizePolicy(preferredExpanding);
        pb_menu_device->setMinimumSize(QSize(60, 35));
        pb_menu_device->setStyleSheet(menuButtonStyle());
        pb_menu_device->setCheckable(false);
        pb_menu_device->setFlat(true);
        horizontalLayout->addWidget(pb_menu_device);

        horizontalSpacer_7 = new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer_7);

        pb_menu_help = new QPushButton(widget_title_bar);
        pb_menu_help->setObjectName("pb_menu_help");
        minimumExpanding.setHeightForWidth(pb_menu_help->sizePolicy().hasHeightForWidth());
        pb_menu_help->setSizePolicy(minimumExpanding);
        pb_menu_help->setMinimumSize(QSize(60, 35));
        pb_menu_help->setStyleSheet(menuButtonStyle());
        pb_menu_help->setCheckable(false);
        pb_menu_help->setFlat(false);
        horizontalLayout->addWidget(pb_menu_help);

        // The only expanding item in the row: it pushes the window buttons to the right edge and
        // leaves the logo and menus at the left.
        horizontalSpacer_3 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer_3);

        pb_win_min = makeWindowButton(widget_title_bar, "pb_win_min", "btn_Nav_MinimizeWindow");
        horizontalLayout->addWidget(pb_win_min);

        pb_win_max = makeWindowButton(widget_title_bar, "pb_win_max", "btn_Nav_MaximizeWindow");
        // Checkable, so it carries an on/off state, unlike the other two window buttons.
        pb_win_max->setCheckable(true);
        horizontalLayout->addWidget(pb_win_max);

        pb_win_close = makeWindowButton(widget_title_bar, "pb_win_close", "btn_Nav_CloseWindow");
        horizontalLayout->addWidget(pb_win_close);

        horizontalSpacer_4 = new QSpacerItem(8, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer_4);

        gridLayout_4->addLayout(horizontalLayout, 0, 0, 1, 1);
    }

    void setupContentFrame(const QFont& font)
    {
        frame_down = new QFrame(widget_center);
        frame_down->setObjectName("frame_down");
        frame_down->setMouseTracking(true);
        frame_down->setAutoFillBackground(false);
        // Same background and 9 px radius as widget_center.
        frame_down->setStyleSheet(
            "QFrame#frame_down{\n"
            "background-color: #F2F2F2;\n"
            "border: 0px;\n"
            "border-radius: 9px;\n"
            "}");
        frame_down->setFrameShape(QFrame::StyledPanel);
        frame_down->setFrameShadow(QFrame::Raised);

        gridLayout_3 = new QGridLayout(frame_down);
        gridLayout_3->setObjectName("gridLayout_3");
        // -1 keeps the style's default top margin; left and right are 30 px and bottom 15 px.
        gridLayout_3->setContentsMargins(30, -1, 30, 15);

        layout_show_video = new QVBoxLayout();
        layout_show_video->setSpacing(0);
        layout_show_video->setObjectName("layout_show_video");
        layout_show_video->setContentsMargins(-1, -1, -1, 0);
        gridLayout_3->addLayout(layout_show_video, 0, 0, 1, 1);

        setupControlBar(font);
        // Row 1, under the video layout in row 0.
        gridLayout_3->addWidget(widget_functiion, 1, 0, 1, 1);
    }

    void setupControlBar(const QFont& font)
    {
        widget_functiion = new QWidget(frame_down);
        widget_functiion->setObjectName("widget_functiion");
        QSizePolicy preferred(QSizePolicy::Preferred, QSizePolicy::Preferred);
        preferred.setHorizontalStretch(0);
        preferred.setVerticalStretch(0);
        preferred.setHeightForWidth(widget_functiion->sizePolicy().hasHeightForWidth());
        widget_functiion->setSizePolicy(preferred);
        widget_functiion->setMinimumSize(QSize(0, 0));
        // Capped at 152 px tall; the width is uncapped.
        widget_functiion->setMaximumSize(QSize(16777215, 152));
        widget_functiion->setFont(font);
        widget_functiion->setMouseTracking(true);
        widget_functiion->setStyleSheet(
            "QWidget#widget_functiion{\n"
            "width: 1080px;\n"
            "height: 160px;\n"
            "background: #FFFFFF;\n"
            "border-radius: 15px;\n"
            "opacity: 1;\n"
            "}");

        gridLayout_2 = new QGridLayout(widget_functiion);
        gridLayout_2->setObjectName("gridLayout_2");

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setSpacing(10);
        horizontalLayout_2->setObjectName("horizontalLayout_2");

        // Expanding spacers at both ends of the row keep the buttons centred.
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer);

        pb_record = makeControlButton(widget_functiion, "pb_record");
        // While checked the recording image shows with no hover or pressed variant, since those
        // rules apply only when unchecked; the disabled image has its own rule.
        pb_record->setStyleSheet(
            "QPushButton{\n"
            "border-radius:5px;\n"
            "}\n"
            "QPushButton:checked{\n"
            "image:url(:/img/assets/btn_playbar_record_ing.svg);\n"
            "}\n"
            "QPushButton:!checked{\n"
            "image:url(:/img/assets/btn_playbar_record.svg);\n"
            "}\n"
            "QPushButton:!checked:hover{\n"
            "image:url(:/img/assets/btn_playbar_record_Hover.svg);\n"
            "}\n"
            "QPushButton:!checked:pressed{\n"
            "image:url(:/img/assets/btn_playbar_record_Pressed.svg);\n"
            "}\n"
            "QPushButton:disabled{\n"
            "image:url(:/img/assets/btn_playbar_record_Disable.svg);\n"
            "}");
        // Checkable so the style sheet can tell its two states apart.
        pb_record->setCheckable(true);
        horizontalLayout_2->addWidget(pb_record);

        widget = new QWidget(widget_functiion);
        widget->setObjectName("widget");
        // At least 18 px wide, leaving room around the 2 px line, and 50 px tall like the buttons.
        widget->setMinimumSize(QSize(18, 50));
        widget->setMaximumSize(QSize(16777215, 50));
        widget->setMouseTracking(true);

        horizontalLayout_4 = new QHBoxLayout(widget);
        horizontalLayout_4->setObjectName("horizontalLayout_4");
        horizontalLayout_4->setContentsMargins(-1, 0, -1, 0);

        line = new QFrame(widget);
        line->setObjectName("line");
        line->setMinimumSize(QSize(2, 50));
        line->setMaximumSize(QSize(2, 50));
        line->setStyleSheet("background-color:#919CA0;\ncolor:#919CA0;");
        line->setFrameShadow(QFrame::Plain);
        line->setLineWidth(1);
        line->setMidLineWidth(0);
        line->setFrameShape(QFrame::VLine);
        horizontalLayout_4->addWidget(line);

        horizontalLayout_2->addWidget(widget);

        pb_prv = makeControlButton(widget_functiion, "pb_prv");
        pb_prv->setStyleSheet(controlButtonStyle("btn_playbar_backward"));
        horizontalLayout_2->addWidget(pb_prv);

        pb_play = makeControlButton(widget_functiion, "pb_play");
        // Checked shows the pause images and unchecked the play images, each with its own hover
        // and pressed variants.
        pb_play->setStyleSheet(
            "QPushButton{\n"
            "border-radius: 5px;\n"
            "}\n"
            "QPushButton:checked{\n"
            "image:url(:/img/assets/btn_playbar_pause.svg);\n"
            "}\n"
            "QPushButton:checked:hover{\n"
            "image:url(:/img/assets/btn_playbar_pause_Hover.svg);\n"
            "}\n"
            "QPushButton:checked:pressed{\n"
            "image:url(:/img/assets/btn_playbar_pause_Pressed.svg);\n"
            "}\n"
            "QPushButton:!checked{\n"
            "image:url(:/img/assets/btn_playbar_play.svg);\n"
            "}\n"
            "QPushButton:!checked:hover{\n"
            "image:url(:/img/assets/btn_playbar_play_Hover.svg);\n"
            "}\n"
            "QPushButton:!checked:pressed{\n"
            "image:url(:/img/assets/btn_playbar_play_Pressed.svg);\n"
            "}\n"
            "QPushButton:disabled{\n"
            "image:url(:/img/assets/btn_playbar_play_Disable.svg);\n"
            "}");
        // Starts unchecked, so the play image shows first; with auto-repeat off, holding it down
        // gives a single click.
        pb_play->setCheckable(true);
        pb_play->setChecked(false);
        pb_play->setAutoRepeat(false);
        horizontalLayout_2->addWidget(pb_play);

        pb_stop = makeControlButton(widget_functiion, "pb_stop");
        pb_stop->setStyleSheet(controlButtonStyle("btn_playbar_stop"));
        horizontalLayout_2->addWidget(pb_stop);

        pb_next = makeControlButton(widget_functiion, "pb_next");
        pb_next->setStyleSheet(controlButtonStyle("btn_playbar_forward"));
        horizontalLayout_2->addWidget(pb_next);

        pb_loop = makeControlButton(widget_functiion, "pb_loop");
        // The checked rules use the _Selected images, so a switched-on loop button looks different
        // from an idle one in normal, hover and pressed states.
        pb_loop->setStyleSheet(
            "QPushButton{\n"
            "border-radius:5px;\n"
            "image:url(:/img/assets/btn_playbar_loop.svg);\n"
            "}\n"
            "QPushButton:hover{\n"
            "image:url(:/img/assets/btn_playbar_loop_Hover.svg);\n"
            "}\n"
            "QPushButton:pressed{\n"
            "image:url(:/img/assets/btn_playbar_loop_Pressed.svg);\n"
            "}\n"
            "QPushButton:checked{\n"
            "image:url(:/img/assets/btn_playbar_loop_Selected.svg);\n"
            "}\n"
            "QPushButton:checked:hover{\n"
            "image:url(:/img/assets/btn_playbar_loop_Selected_Hover.svg);\n"
            "}\n"
            "QPushButton:checked:pressed{\n"
            "image:url(:/img/assets/btn_playbar_loop_Selected_Pressed.svg);\n"
            "}\n"
            "QPushButton:disabled{\n"
            "image:url(:/img/assets/btn_playbar_loop_Disable.svg);\n"
            "}");
        pb_loop->setCheckable(true);
        horizontalLayout_2->addWidget(pb_loop);

        horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer_2);

        gridLayout_2->addLayout(horizontalLayout_2, 0, 0, 1, 1);

        gridLayout = new QGridLayout();
        gridLayout->setSpacing(0);
        gridLayout->setObjectName("gridLayout");

        // Fixed 40 px spacers at columns 0 and 3 inset the row, and the expanding one at column 1
        // pushes label_time to the right.
        horizontalSpacer_8 = new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
        gridLayout->addItem(horizontalSpacer_8, 0, 0, 1, 1);

        horizontalSpacer_9 = new QSpacerItem(388, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        gridLayout->addItem(horizontalSpacer_9, 0, 1, 1, 1);

        label_time = new QLabel(widget_functiion);
        label_time->setObjectName("label_time");
        label_time->setMinimumSize(QSize(0, 15));
        // Height fixed at 15 px; its text style comes from the sheet, not the window font.
        label_time->setMaximumSize(QSize(16777215, 15));
        label_time->setStyleSheet(
            "text-align: center;\n"
            "font: normal normal normal 15px/20px Noto Sans Myanmar;\n"
            "letter-spacing: 0px;\n"
            "color: #909090;");
        gridLayout->addWidget(label_time, 0, 2, 1, 1);

        horizontalSpacer_10 = new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
        gridLayout->addItem(horizontalSpacer_10, 0, 3, 1, 1);

        slider_time = new QSlider(widget_functiion);
        slider_time->setObjectName("slider_time");
        slider_time->setMinimumSize(QSize(520, 35));
        slider_time->setMaximumSize(QSize(16777215, 16777215));
        // The 40 px handle image overhangs the 8 px groove through negative top and bottom
        // margins; sub-page paints the groove left of the handle in the title bar colour.
        slider_time->setStyleSheet(
            "QSlider::groove:horizontal {\n"
            "border: 1px solid #C7C7C7;\n"
            "height: 8px;\n"
            "border-radius:5px;\n"
            "background: #C7C7C7;\n"
            "margin: 2px 0;\n"
            "}\n"
            "QSlider::handle:horizontal {\n"
            "border: none;\n"
            "width: 10px;\n"
            "height:40px;\n"
            "min-height:34px;\n"
            "margin-top: -22px;\n"
            "margin-left: 0px;\n"
            "margin-bottom: -22px;\n"
            "margin-right: 0px;\n"
            "image:url(:/img/assets/btn_playbar_SelectionPoint.svg);\n"
            "}\n"
            "QSlider::sub-page:horizontal {\n"
            "background: #004B6A;\n"
            "height: 8px;\n"
            "border-radius:5px;\n"
            "margin: 2px 0;\n"
            "}\n"
            "QSlider::handle:horizontal:disabled {\n"
            "image:url(:/img/assets/btn_playbar_thumbs_disable.svg);\n"
            "}");
        slider_time->setMaximum(100);
        slider_time->setValue(0);
        slider_time->setOrientation(Qt::Horizontal);
        // Row 1, columns 1 and 2: the slider spans from the expanding spacer's column to
        // label_time's, so the time sits over the slider's right end and both keep the 40 px
        // insets.
        gridLayout->addWidget(slider_time, 1, 1, 1, 2);

        gridLayout_2->addLayout(gridLayout, 1, 0, 1, 1);
    }
};

namespace Ui {
// Empty subclass that lets code name the form Ui::MainWidget; it adds nothing to Ui_MainWidget.
class MainWidget : public Ui_MainWidget {};
}  // namespace Ui
