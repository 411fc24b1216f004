// Widget tree of the camera selection dialog.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QSizePolicy>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

namespace Ui {

class CamerasList {
public:
    // Every pointer is null until setupUi creates it. Widgets are owned through Qt's parent chain
    // by the dialog, and layouts and spacers by what holds them.
    QGridLayout* gridLayout_3 = nullptr;
    QFrame* frame = nullptr;
    QGridLayout* gridLayout_4 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QWidget* widget_title_bar = nullptr;
    QGridLayout* gridLayout = nullptr;
    QSpacerItem* horizontalSpacer_title = nullptr;
    QLabel* label = nullptr;
    QPushButton* pb_win_close = nullptr;
    QFrame* frame_2 = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QLineEdit* le_search_camera_serial = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QLabel* label_2 = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QListWidget* listWidget_cameras = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QSpacerItem* horizontalSpacer_left = nullptr;
    QPushButton* pb_close = nullptr;
    QSpacerItem* horizontalSpacer_middle = nullptr;
    QPushButton* pb_open = nullptr;
    QSpacerItem* verticalSpacer_bottom = nullptr;

    // Builds the tree from the outside in. The dialog holds gridLayout_3, then frame, then
    // gridLayout_4, then verticalLayout, which stacks the title bar over frame_2. The grid in
    // frame_2 has four rows: the search box, the list with its caption, the button row and a
    // bottom spacer.
    void setupUi(QDialog* dialog) {
        // A name set by the caller is kept; the style rule below matches only a dialog named
        // CamerasList, so any other name leaves the dialog unstyled.
        if (dialog->objectName().isEmpty()) {
            dialog->setObjectName("CamerasList");
        }
        dialog->resize(538, 675);
        dialog->setStyleSheet(
            "QWidget#CamerasList{background: #E8EBEC; border-bottom-left-radius: 5px; "
            "border-bottom-right-radius: 5px; border:none;}");

        // One family name, shared by the title, caption, list and button fonts, and written as the
        // same bytes into the list's style sheet.
        const QString heiti = QString::fromUtf8("\xe9\xbb\x91\xe4\xbd\x93");

        gridLayout_3 = new QGridLayout(dialog);
        gridLayout_3->setObjectName("gridLayout_3");

        frame = new QFrame(dialog);
        frame->setObjectName("frame");
        frame->setStyleSheet(
            "QFrame:frame{background: #E8EBEC; border-top-left-radius:9px; "
            "border-top-right-radius:9px; border-bottom-left-radius: 5px; "
            "border-bottom-right-radius: 5px; border:none;}");

        gridLayout_4 = new QGridLayout(frame);
        gridLayout_4->setObjectName("gridLayout_4");
        // Created without a parent; it gets its owner only when gridLayout_4 adds it near the end
        // of setupUi.
        verticalLayout = new QVBoxLayout();
        verticalLayout->setSpacing(0);
        verticalLayout->setObjectName("verticalLayout");

        widget_title_bar = new QWidget(frame);
        widget_title_bar->setObjectName("widget_title_bar");
        // Equal minimum and maximum fix the title bar at 500 by 50 whatever size the dialog takes.
        widget_title_bar->setMinimumSize(QSize(500, 50));
        widget_title_bar->setMaximumSize(QSize(500, 50));
        QFont titleFont;
        titleFont.setFamilies({heiti});
        widget_title_bar->setFont(titleFont);
        widget_title_bar->setStyleSheet(
            "QWidget#widget_title_bar{background: #004B6A; border-top-left-radius:9px; "
            "border-top-right-radius:9px; border-bottom-left-radius:0px; "
            "border-bottom-right-radius:0px; opacity: 1;}");

        gridLayout = new QGridLayout(widget_title_bar);
        gridLayout->setObjectName("gridLayout");
        // A fixed 5-pixel gap left of the title text, in column 0 of the bar's grid.
        horizontalSpacer_title = new QSpacerItem(5, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
        gridLayout->addItem(horizontalSpacer_title, 0, 0, 1, 1);

        label = new QLabel(widget_title_bar);
        label->setObjectName("label");
        QFont labelFont;
        labelFont.setPointSize(20);
        label->setFont(labelFont);
        label->setStyleSheet("color: #FFFFFF;");
        label->setTextFormat(Qt::AutoText);
        // Columns are spacer, title, close button. The spacer and button are fixed in size, so
        // only the title's column can take spare width, which keeps the button at the right edge.
        gridLayout->addWidget(label, 0, 1, 1, 1);

        pb_win_close = new QPushButton(widget_title_bar);
        pb_win_close->setObjectName("pb_win_close");
        pb_win_close->setMinimumSize(QSize(30, 30));
        pb_win_close->setMaximumSize(QSize(30, 30));
        pb_win_close->setStyleSheet(
            "QPushButton{image:url(:/img/assets/btn_Nav_CloseWindow.svg); "
            "background-color:rgba(0,0,0,0);}\n"
            "QPushButton:hover{image:url(:/img/assets/btn_Nav_CloseWindow_Hover.svg);}\n"
            "QPushButton:pressed{image:url(:/img/assets/btn_Nav_CloseWindow_Pressed.svg);}");
        // Flat with a transparent background, so only the style sheet's image shows; it switches
        // image on hover and on press.
        pb_win_close->setFlat(true);
        gridLayout->addWidget(pb_win_close, 0, 2, 1, 1);

        verticalLayout->addWidget(widget_title_bar);

        // The body under the title bar. Its 3-pixel border matches the title bar's colour and its
        // bottom corners are rounded, so the card continues below the header.
        frame_2 = new QFrame(frame);
        frame_2->setObjectName("frame_2");
        frame_2->setStyleSheet(
            "QFrame#frame_2{background: #E8EBEC; border-bottom-left-radius:6px; "
            "border-bottom-right-radius:6px; border: 3px solid #004B6A; font-size:16px;}");
        frame_2->setFrameShape(QFrame::StyledPanel);
        frame_2->setFrameShadow(QFrame::Raised);

        gridLayout_2 = new QGridLayout(frame_2);
        gridLayout_2->setObjectName("gridLayout_2");

        horizontalLayout_3 = new QHBoxLayout();
        horizontalLayout_3->setSpacing(0);
        horizontalLayout_3->setObjectName("horizontalLayout_3");
        le_search_camera_serial = new QLineEdit(frame_2);
        le_search_camera_serial->setObjectName("le_search_camera_serial");
        // Fixed at 450 wide, which matches the list's and caption's 450-pixel maximum, so the
        // search box and the list line up.
        le_search_camera_serial->setMinimumSize(QSize(450, 50));
        le_search_camera_serial->setMaximumSize(QSize(450, 50));
        le_search_camera_serial->setLayoutDirection(Qt::LeftToRight);
        le_search_camera_serial->setStyleSheet("background: #FFFFFF; font: 16px ; border-radius: 6px;");
        le_search_camera_serial->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
        horizontalLayout_3->addWidget(le_search_camera_serial);
        // Row 0 of the body grid.
        gridLayout_2->addLayout(horizontalLayout_3, 0, 0, 1, 1);

        verticalLayout_2 = new QVBoxLayout();
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setObjectName("verticalLayout_2");
        horizontalLayout_5 = new QHBoxLayout();
        horizontalLayout_5->setSpacing(0);
        horizontalLayout_5->setObjectName("horizontalLayout_5");
        label_2 = new QLabel(frame_2);
        label_2->setObjectName("label_2");
        QSizePolicy fixedHeight(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Keeps the label's existing height-for-width flag while the policy becomes Preferred
        // width and Fixed height.
        fixedHeight.setHeightForWidth(label_2->sizePolicy().hasHeightForWidth());
        label_2->setSizePolicy(fixedHeight);
        // With the next line, the height is fixed at 30 by equal minimum and maximum, and the
        // width may range from 0 to 450.
        label_2->setMinimumSize(QSize(0, 30));
        label_2->setMaximumSize(QSize(450, 30));
        QFont listLabelFont;
        listLabelFont.setFamilies({heiti});
        label_2->setFont(listLabelFont);
        // The caption has rounded top corners and square bottom ones, and the list below has the
        // opposite, so the two read as one box.
        label_2->setStyleSheet(
            "background-color: rgb(255, 255, 255); border-top-left-radius:6px; "
            "border-top-right-radius:6px; border-bottom-left-radius:0px; "
            "border-bottom-right-radius:0px; color:#004B6A; font-size:16px");
        horizontalLayout_5->addWidget(label_2);
        verticalLayout_2->addLayout(horizontalLayout_5);

        horizontalLayout_4 = new QHBoxLayout();
        horizontalLayout_4->setSpacing(0);
        horizontalLayout_4->setObjectName("horizontalLayout_4");
        listWidget_cameras = new QListWidget(frame_2);
        listWidget_cameras->setObjectName("listWidget_cameras");
        // With the next line, the height is fixed at 400 and the width may go up to 450.
        listWidget_cameras->setMinimumSize(QSize(0, 400));
        listWidget_cameras->setMaximumSize(QSize(450, 400));
        QFont listFont;
        listFont.setFamilies({heiti});
        listFont.setWeight(QFont::Normal);
        listFont.setItalic(false);
        listWidget_cameras->setFont(listFont);
        // fromUtf8 is needed because the font rule embeds the same family bytes as heiti. Each row
        // gets a grey underline that turns dark blue on hover, and a full 3-pixel border when
        // selected.
        listWidget_cameras->setStyleSheet(QString::fromUtf8(
            "QListWidget{background: #FFFFFF; border-top-left-radius:0px; "
            "border-top-right-radius:0px; border-bottom-left-radius:6px; "
            "border-bottom-right-radius:6px; font:16px \"\xe9\xbb\x91\xe4\xbd\x93\";}\n"
            "QListWidget::item{color: #575757; border-bottom: 2px solid #E3E3E3; font: 16px; "
            "padding: 5px;}\n"
            "QListWidget::item:hover{background: #E8EBEC; color: #004B6A; "
            "border-bottom: 2px solid #004B6A;}\n"
            "QListWidget::item:selected{background: #E8EBEC; color: #004B6A; "
            "border: 3px solid #004B6A;}"));
        horizontalLayout_4->addWidget(listWidget_cameras);
        verticalLayout_2->addLayout(horizontalLayout_4);
        // Row 1 of the body grid: the caption above the list with no spacing between them.
        gridLayout_2->addLayout(verticalLayout_2, 1, 0, 1, 1);

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setSpacing(0);
        horizontalLayout_2->setObjectName("horizontalLayout_2");
        // An expanding spacer on the left pushes both buttons to the right end of the row.
        horizontalSpacer_left = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer_left);

        QFont buttonFont;
        buttonFont.setFamilies({heiti});
        buttonFont.setWeight(QFont::Normal);

        pb_close = new QPushButton(frame_2);
        pb_close->setObjectName("pb_close");
        // Only a minimum is set, so the button may grow wider. Its border-radius of 25 is half the
        // 50-pixel minimum height, which gives round ends at that height.
        pb_close->setMinimumSize(QSize(150, 50));
        pb_close->setFont(buttonFont);
        pb_close->setStyleSheet(
            "QPushButton#pb_close{background-color: rgb(255, 255, 255); border-radius:25px; "
            "color: #004B6A; opacity: 1; font: 20px ; border: 3px solid #004B6A;}\n"
            "QPushButton#pb_close:hover{background-color: #2C65801F;}\n"
            "QPushButton#pb_close:pressed{color: #004B6A;}");
        horizontalLayout_2->addWidget(pb_close);

        // A fixed 40-pixel gap between Close and Open.
        horizontalSpacer_middle = new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer_middle);

        pb_open = new QPushButton(frame_2);
        pb_open->setObjectName("pb_open");
        pb_open->setMinimumSize(QSize(150, 50));
        pb_open->setFont(buttonFont);
        pb_open->setStyleSheet(
            "QPushButton#pb_open{border-radius:25px; background: #004B6A; "
            "color: rgb(255, 255, 255); opacity: 1; font: 20px ;}\n"
            "QPushButton#pb_open:hover{background: #2C6580}\n"
            "QPushButton#pb_open:pressed{background: #2C6580}");
        horizontalLayout_2->addWidget(pb_open);
        // Row 2 of the body grid.
        gridLayout_2->addLayout(horizontalLayout_2, 2, 0, 1, 1);

        // Row 3: a fixed 5-pixel strip below the buttons.
        verticalSpacer_bottom = new QSpacerItem(10, 5, QSizePolicy::Minimum, QSizePolicy::Fixed);
        gridLayout_2->addItem(verticalSpacer_bottom, 3, 0, 1, 1);

        // The body joins the title bar here, and then the whole layout tree is hung on the frame
        // and the dialog. Until these adds, the parentless layouts have no owner.
        verticalLayout->addWidget(frame_2);
        gridLayout_4->addLayout(verticalLayout, 0, 0, 1, 1);
        gridLayout_3->addWidget(frame, 0, 0, 1, 1);

        // Texts are kept apart from the structure, so retranslateUi can be called again to refresh
        // them after a language change.
        retranslateUi(dialog);
        // Hooks up dialog slots named on_<object>_<signal>. This makes the object names above part
        // of the interface: renaming pb_open, for example, unhooks any on_pb_open_clicked slot.
        QMetaObject::connectSlotsByName(dialog);
    }

    // Every text goes through the CamerasList translation context. The close button's text is
    // emptied so only its style-sheet image shows.
    void retranslateUi(QDialog* dialog) {
        dialog->setWindowTitle(QCoreApplication::translate("CamerasList", "CamerasList", nullptr));
        label->setText(QCoreApplication::translate("CamerasList", "Open a camera", nullptr));
        pb_win_close->setText(QString());
        le_search_camera_serial->setPlaceholderText(
            QCoreApplication::translate("CamerasList", "Search camera...", nullptr));
        label_2->setText(QCoreApplication::translate("CamerasList", "Camera List", nullptr));
        pb_close->setText(QCoreApplication::translate("CamerasList", "Close", nullptr));
        pb_open->setText(QCoreApplication::translate("CamerasList", "Open", nullptr));
    }
};

}  // namespace Ui
